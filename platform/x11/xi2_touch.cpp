// XInput 2.2 touch events to touch input.
#include "platform/x11/xi2_touch.h"

#include <cmath>

namespace qe::platform {

std::optional<TouchInput> touch_from_xi2(const XIDeviceEvent& e) {
  TouchInput t;
  switch (e.evtype) {
    case XI_TouchBegin: t.stage = 0; break;
    case XI_TouchUpdate: t.stage = 1; break;
    case XI_TouchEnd: t.stage = 2; break;
    default: return std::nullopt;
  }
  if (e.evtype == XI_TouchUpdate && (e.flags & XITouchPendingEnd)) return std::nullopt;
  if (!std::isfinite(e.root_x) || !std::isfinite(e.root_y)) return std::nullopt;
  t.id = uint32_t(e.detail);
  t.screen = {int32_t(std::lround(std::fmax(std::fmin(e.root_x, kMaxSide), -kMaxSide))),
              int32_t(std::lround(std::fmax(std::fmin(e.root_y, kMaxSide), -kMaxSide)))};
  return t;
}

}  // namespace qe::platform
