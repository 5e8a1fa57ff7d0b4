#include "server/win32/window_placement.h"

#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

constexpr int32_t kMinimized = -19;
constexpr int32_t kMaximized = -9;
constexpr int32_t kNormalized = -29;

}  // namespace

int32_t get_window_placement(const window_rec& w, QeRect* out) {
  const ScreenState& s = screen_state();
  const auto st = s.display ? s.display->state(platform::WindowId(w.window)) : std::nullopt;
  if (!st) {
    *out = {w.x, w.y, w.w, w.h};
    return kNormalized;
  }
  const platform::Rect& n = st->normal;
  const int32_t screen_h = s.height_1 + 1;
  out->x = n.left;
  out->y = screen_h - n.bottom;
  out->w = int32_t(n.width());
  out->h = int32_t(n.height());
  // A desktop that starts at the top: the part below it (a panel) is not ours.
  if (s.desktop_rect.y == 0 && s.desktop_rect.h > 0) out->y += s.desktop_rect.h - screen_h;
  return st->minimized ? kMinimized : st->maximized ? kMaximized : kNormalized;
}

}  // namespace qe
