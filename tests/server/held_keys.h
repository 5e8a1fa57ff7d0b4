// Holds Shift and Ctrl on the display in memory, where the server reads the
// selection modifier; a display in memory is opened when there is none.
#pragma once
#include <cstdint>

#include "platform/display.h"
#include "platform/input.h"
#include "server/win32/display_open.h"

namespace qe::test {

inline void hold_keys(bool shift, bool ctrl) {
  auto& d = screen_state().display;
  if (!d) d = platform::display_open_memory();
  platform::Injector in(*d);
  in.key(platform::vk::kShift, 42, shift);
  in.key(platform::vk::kControl, 29, ctrl);
}

// The modifier get_select_modifier answers: 1 plain, 2 Shift, 3 Ctrl.
inline void hold_select_modifier(int32_t modifier) { hold_keys(modifier == 2, modifier == 3); }

}  // namespace qe::test
