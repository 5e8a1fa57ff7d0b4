#include "server/win32/window_hit_test.h"

#include "library/core/heap.h"
#include "server/core/pointer_hover.h"
#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "server/forms/frame_hit.h"
#include "server/objects/area_rec.h"
#include "server/render/hit_object.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/window_proc.h"
#include "server/win32/window_trace.h"

namespace qe {
namespace {

constexpr uint32_t kHandleDragsWindow = 0x200;
constexpr uint32_t kHandlePlatformSizing = 0x40000;

bool has_tree(const window_rec& w) { return w.tree && _qe_addr_check(reinterpret_cast<intptr_t>(w.tree)); }

}  // namespace

int32_t nc_hit_test(platform::WindowId window, platform::Point screen) {
  ScreenState& s = screen_state();
  if (window_proc_state().popup_capture == window && tooltip_record()) return kHtClient;
  const int32_t x = screen.x, y = s.height_1 - screen.y;
  pointer_position() = {x, y};
  const window_rec* w = find_window_by_handle(int32_t(window));
  if (!w || !w->area_record || !has_tree(*w)) return kHtDefault;
  const area_rec& a = *static_cast<const area_rec*>(w->area_record);
  const uint32_t handle = w->tree->handle;
  // The box lies on the caption: it is looked at first.
  if (area_present(a.rect[kAreaClose]) && point_in_box(a.rect[kAreaClose], x, y)) return kHtSysMenu;
  if (area_present(a.rect[kAreaCaption]) && point_in_box(a.rect[kAreaCaption], x, y))
    return (handle & kHandlePlatformSizing) ? kHtDefault : kHtCaption;
  const bool in_frame = area_present(a.rect[kAreaObject]) && point_in_box(a.rect[kAreaObject], x, y);
  const bool in_menu = area_present(a.rect[kAreaMenu]) && point_in_box(a.rect[kAreaMenu], x, y);
  if (!in_frame && !in_menu) return kHtNowhere;
  if (area_present(a.rect[kAreaClient]) && point_in_box(a.rect[kAreaClient], x, y)) {
    const bool drags = (handle & kHandleDragsWindow) && is_window_drag_area(w->tree, x, y);
    return drags ? kHtCaption : kHtClient;
  }
  if ((handle & kHandleDragsWindow) && w->tree->stat == 0) {
    int32_t object = -1;
    if (!hit_object(const_cast<window_rec*>(w), &object, nullptr, kHitAny)) return kHtCaption;
  }
  return kHtDefault;
}

int32_t press_hit_test(platform::WindowId window, platform::Point screen, bool* moving) {
  if (moving) *moving = false;
  const int32_t code = nc_hit_test(window, screen);
  trace_hit_test(window, screen.x, screen.y, code);
  if (code != kHtCaption || !moving) return code;
  const window_rec* w = find_window_by_handle(int32_t(window));
  const bool follows = w && (!has_tree(*w) || (w->tree->handle & kHandleDragsWindow));
  const bool began = follows && screen_state().display->begin_interactive_move(window);
  if (moving) *moving = began;
  return code;
}

}  // namespace qe
