// Touch events of XInput 2.2 as the window model takes them.
#pragma once
#include <optional>

#include "platform/display.h"

// X's headers come last: they define macros with common names.
#include <X11/extensions/XInput2.h>

namespace qe::platform {

struct TouchInput {
  uint32_t id = 0;
  int stage = 0;  // 0 begins a contact, 1 moves it, 2 ends it
  Point screen;
};

// None for events that are no touch, and for touches owned by another
// client's grab that we only see pending (XITouchPendingEnd).
std::optional<TouchInput> touch_from_xi2(const XIDeviceEvent& e);

}  // namespace qe::platform
