#include "server/objects/standin_fit_monitor.h"

#include "server/win32/display_open.h"

namespace qe {

void fit_to_monitor(int32_t x, int32_t y, QeRect* out) {
  if (!out) return;
  const ScreenState& s = screen_state();
  auto bottom_up = [&](const platform::Rect& r) {
    return QeRect{r.left, s.height_1 - (r.bottom - 1), r.right - r.left, r.bottom - r.top};
  };
  for (const platform::Rect& m : s.monitors) {
    const QeRect b = bottom_up(m);
    if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) {
      *out = b;
      return;
    }
  }
  for (const platform::Rect& m : s.monitors)
    if (x >= m.left && x < m.right) {
      *out = bottom_up(m);
      return;
    }
  *out = {0, 0, s.width_1 + 1, s.height_1 + 1};
}

}  // namespace qe
