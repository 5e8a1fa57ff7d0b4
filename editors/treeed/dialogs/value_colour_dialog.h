// The low and high colour of a COLOR or TEXT_COLOR link and the share of
// the value at which the colour toggles (255: no toggle), with a preview.
#pragma once
#include <cstdint>

namespace qe::treeed {

inline constexpr int kValueColourTree = 24;
inline constexpr int32_t kNoToggle = 255;

// The dialog's values. The share put back when "no toggle" is switched off
// starts at 50 and then follows the selector.
struct ValueColours {
  int32_t low = 0, high = 0, percentage = kNoToggle, remembered = 50;
  void take_position(int32_t position);
  void set_no_toggle(bool on);
};

// Edits the three values next to `control` of the dialog tree in the current
// resource; they are written back only after OK with a change. 1 then.
int value_colour_dialog(int tree, int control, int32_t* low, int32_t* high, int32_t* percentage);

}  // namespace qe::treeed
