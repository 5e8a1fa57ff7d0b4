// The soft keyboard of touch displays: when it comes up, its command line,
// and what editing keeps while it starts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qe {

struct obj_rec;

// The keyboard's look as a task asks for it; -1 (and 0 for the sizes) leaves
// a setting to the keyboard.
struct SoftKeyboardSettings {
  int32_t width = 0, height = 0;
  bool width_percent = false, height_percent = false;
  int32_t font_type = -1, font_height = 0;
  int32_t color = -1, font_color = -1, fkey_color = -1, dead_color = -1;
  bool numpad = false;
};
// The settings of `task`; tasks without their own get the default entry (-1).
SoftKeyboardSettings& soft_keyboard_settings(int32_t task);
void clear_soft_keyboard_settings();

// The field's edit state kept over a start, restored when its editing
// resumes; field null: nothing kept.
struct SoftKeyboardSaved {
  obj_rec* field = nullptr;
  int32_t v_length = 0, v_pos = 0, v_step = 0, h_length = 0, h_pos = 0, h_step = 0;
  int32_t sel_start = -1, sel_end = -1;
};
SoftKeyboardSaved& soft_keyboard_saved();

// What a start leaves behind: the argument vector (program name first), the
// field's rectangle on the screen and its identification
// (tree + 256 x resource) << 16 | object number.
struct SoftKeyboardStart {
  std::vector<std::string> argv;
  int32_t rect[4] = {0, 0, 0, 0};
  int32_t ident = 0;
  uint32_t last_call = 0;  // ticks of the last start_soft_keyboard call
};
SoftKeyboardStart& soft_keyboard_start();

// The keyboard's arguments for `field` at screen rectangle `rect`, without
// the program name; `screen_height` picks the size rule of small displays.
std::vector<std::string> soft_keyboard_arguments(const obj_rec* field, const int32_t rect[4], int32_t screen_height);

// How long a start waits for the keyboard to register.
inline constexpr uint32_t kSoftKeyboardRegisterMs = 5000;

}  // namespace qe
