// The soft keyboard of touch displays: when it comes up and its arguments.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qe {

struct obj_rec;

// The keyboard's look; -1 (0 for the sizes) leaves a setting to it.
struct SoftKeyboardSettings {
  int32_t width = 0, height = 0;
  bool width_percent = false, height_percent = false;
  int32_t font_type = -1, font_height = 0;
  int32_t color = -1, font_color = -1, fkey_color = -1, dead_color = -1;
  bool numpad = false;
};
SoftKeyboardSettings& soft_keyboard_settings();

// The field's edit state kept over a start for its editing to resume with.
struct SoftKeyboardSaved {
  obj_rec* field = nullptr;
  int32_t v_length = 0, v_pos = 0, v_step = 0, h_length = 0, h_pos = 0, h_step = 0;
  int32_t sel_start = -1, sel_end = -1;
};
SoftKeyboardSaved& soft_keyboard_saved();

// The last start: arguments (program first), the field's screen rectangle
// and (tree + 256 x resource) << 16 | object number.
struct SoftKeyboardStart {
  std::vector<std::string> argv;
  int32_t rect[4] = {0, 0, 0, 0};
  int32_t ident = 0;
  uint32_t last_call = 0;  // ticks of the last start_soft_keyboard call
};
SoftKeyboardStart& soft_keyboard_start();

// The arguments for `field` at `rect`, without the program; small displays
// get their own size.
std::vector<std::string> soft_keyboard_arguments(const obj_rec* field, const int32_t rect[4], int32_t screen_height);

inline constexpr uint32_t kSoftKeyboardRegisterMs = 5000;

}  // namespace qe
