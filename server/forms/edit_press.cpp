// Editing modes: what a press in an edited window asks for once it is
// marked: a click on the work area, a rubber band that marks objects or
// asks for a size, pending side-button clicks, and (edit_drop.cpp) objects
// moved, resized or dropped on other windows.
#include <algorithm>
#include <cstdlib>

#include "library/core/heap.h"
#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/obj_visible.h"
#include "server/core/pointer_hover.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/pointer_trail.h"
#include "server/core/window_commands.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/edit_detail.h"
#include "server/forms/edit_marking.h"
#include "server/forms/move_box.h"
#include "server/forms/object_event.h"
#include "server/core/poll_input.h"
#include "server/forms/standin_moving.h"
#include "server/forms/standin_pressing.h"
#include "server/forms/window_records.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/render/hit_object.h"
#include "server/render/object_geometry.h"
#include "server/render/standin_hit_lists.h"
#include "server/text/lists/list_model.h"
#include "server/win32/pointer_proc.h"

namespace qe {
namespace edit_detail {

constexpr int32_t kBandSlack = 4;
constexpr uint32_t kBandPart = 0x80000004u, kBandPartMode5 = 0x8000000au;

bool released_on_the_spot(Press& p) {
  int32_t x = p.x, y = p.y;
  const int32_t input = pointer_mode();
  if (p.side_drag || p.hit != kHitBody || (input != kPointerMouse && input != kPointerTouch)) return false;
  const int32_t tol = point_tolerance();
  if (wait_pointer_release(&x, &y, 0) != 0) {
    // The double click is known at the second press: its release ends the
    // click, else it would be taken for the start of a drag and the editor
    // would never hear of it.
    while (pointer_button_word() & (kButtonLeft | kButtonRight)) {
      if (pump_pointer_events(&x, &y, input) == 0) break;
      wait_for_event(-1);
    }
    const bool still = std::abs(x - p.x) <= tol && std::abs(y - p.y) <= tol;
    if (still) event_position().doubleclick = 1;
    return still;
  }
  return !(pointer_button_word() & (kButtonLeft | kButtonRight)) && std::abs(x - p.x) <= tol &&
         std::abs(y - p.y) <= tol;
}

void press_point(const Press& p, int32_t* x, int32_t* y) {
  const PointerTrail& t = pointer_trail();
  const bool trail = t.samples && t.count > 0;
  *x = (trail ? t.samples[0].x : p.x) - p.ox;
  *y = (trail ? t.samples[0].y : p.y) - p.oy;
}

int32_t object_at(window_rec* w, int32_t x, int32_t y, int32_t filter, int32_t* object, int32_t* element) {
  if (object) *object = -1;
  if (element) *element = -1;
  if (!w || !w->tree || !_qe_addr_check(reinterpret_cast<intptr_t>(w->tree))) return 0;
  const int32_t rsc = current_rsc();
  if (w->resource >= 0) (void)rs_change(w->resource);
  draw_env* env = alloc_env();
  (void)select_window_area(w->tree, 0);
  const int32_t ox = drawing_state().origin_x, oy = drawing_state().origin_y;
  free_env(env);
  (void)rs_change(rsc);
  PressPosition& at = last_press_position();
  const PressPosition saved = at;
  at = {x - ox, y - oy};
  const int32_t found = hit_object(w, object, element, filter);
  at = saved;
  return found;
}

void post(const Press& p, int32_t code, int32_t f, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const Dest& dest,
          int64_t key) {
  EventPosition& ep = event_position();
  ep.x1 = x1, ep.y1 = y1, ep.x2 = x2, ep.y2 = y2;
  const window_rec* w = find_window_by_handle(p.window);
  if (w) {
    const int32_t k = key == -1 ? dispatch_state().current_key : int32_t(key);
    (void)post_task_event(w->task, p.tree->name, code, k, dest.task, dest.rsc, dest.tree, dest.name, dest.h, f, -1);
  }
  ep.x2 = ep.y2 = -1;
}

namespace {

// Every visible object wholly inside the band is marked (Ctrl: a marked one
// unmarked), unless the group or register holding it is marked itself; a
// line of a splitter group only with its whole group inside. True when one
// was marked.
bool mark_inside(Press& p, const QeRect& band) {
  const bool ctrl = get_select_modifier() == kModifierCtrl;
  // A line is measured by what it draws; it is thin by nature.
  const auto inside = [&](const obj_rec* o) {
    const bool line = o->typ == QE_H_LINE || o->typ == QE_V_LINE;
    const QeRect r = line ? object_outer_rect(o) : QeRect{o->x, o->y, o->width, o->height};
    const int32_t x = p.ox + r.x, y = p.oy + r.y;
    return (line || (r.w >= 2 && r.h >= 2)) && x >= band.x && y >= band.y && x + r.w <= band.x + band.w &&
           y + r.h <= band.y + band.h;
  };
  const auto group_inside = [&](const obj_rec* line) {
    for (const obj_rec* r = p.tree + 1; r->typ != QE_END_OF_TREE; ++r)
      if (grouped_line(r) && r->group == line->group && !inside(r)) return false;
    return true;
  };
  const auto holder_marked = [&](const obj_rec* o) {
    if (o->refer_to_obj < 0) return false;
    for (const obj_rec* r = p.tree + 1; r->typ != QE_END_OF_TREE; ++r)
      if (r != o && r->name == o->refer_to_obj) return marked(r);
    return false;
  };
  bool any = false;
  for (obj_rec* o = p.tree + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (!obj_is_visible(o) || !inside(o) || holder_marked(o)) continue;
    if (grouped_line(o) && !group_inside(o)) continue;
    const bool on = !(ctrl && marked(o));
    if (marked(o) == on) continue;
    set_mark(p.tree, o, on);
    redraw_mark(p.tree, o);
    any = any || on;
  }
  return any;
}

// A band drawn from the press: the rectangle (positive sizes) or none.
bool draw_band(Press& p, bool cleared, QeRect* band) {
  const uint32_t buttons = pointer_button_word();
  const bool held = buttons & (kButtonLeft | kButtonRight);
  if (p.mode == 3 || !held) return false;
  const uint32_t part = p.tree->event_mode == 5 ? kBandPartMode5 : kBandPart;
  QeRect b{-1, -1, -1, -1};
  const int32_t changed = size_box(part, p.x, p.y, 1, 1, 0, 0, &b.x, &b.y, &b.w, &b.h, 0, nullptr);
  const PointerPosition at = pointer_position();
  const bool far = std::abs(at.x - p.x) > kBandSlack || std::abs(at.y - p.y) > kBandSlack;
  const bool valid = changed == 1 && !(b.x == -1 && b.y == -1 && b.w == -1 && b.h == -1);
  if (!valid || !((buttons & kButtonLeft) || far || cleared)) return false;
  if (b.w < 0) b.x += b.w, b.w = -b.w;
  if (b.h < 0) b.y += b.h, b.h = -b.h;
  *band = b;
  return true;
}

// After a band: modes 4 and 5 ask for its rectangle, the others mark what
// lies inside; then the marked group may be dragged on.
int32_t band_press(Press& p, const QeRect& band) {
  if (p.mode == 4 || p.mode == 5) {
    post(p, kEventSizeRequest, kEventWorkArea, band.x - p.ox, band.y - p.oy, band.w, band.h);
    return -1;
  }
  (void)mark_inside(p, band);
  p.band_marked = true;
  process_hover();
  if (p.mode == 1 && count_marked_objs(p.tree) > 0) (void)group_press(p, true);
  return -1;
}

// A press that made no band: the click of modes 4 and 5, the marked
// objects' right press, pending side-button clicks.
int32_t no_band(Press& p) {
  DispatchState& d = dispatch_state();
  const uint32_t buttons = pointer_button_word();
  const int32_t key = d.current_key;
  if ((p.mode == 4 || p.mode == 5) && !(buttons & kButtonLeft) && key == kKeyMouseLeft && p.tree->structur == 0) {
    int32_t x = 0, y = 0;
    press_point(p, &x, &y);
    const uint32_t part = p.tree->event_mode == 5 ? kBandPartMode5 : kBandPart;
    Dest dest;
    dest.name = 0;
    post(p, kEventSizeRequest, kEventWorkArea, x, y, 0, 0, dest, int32_t(part));
    return -1;
  }
  if (count_marked_objs(p.tree) > 0 && (buttons & kButtonRight)) {
    d.marked_number = p.object == p.tree ? -1 : p.object->name;
    return kEventMarkedObj;
  }
  const int32_t pending = key == kKeyMouseMiddle ? -33 : key == kKeyMouseRight ? -34 : 0;
  // The pointer pump posts its release to this task once the buttons are up.
  SyntheticPress& pressed = synthetic_press();
  if (pending != 0 && !p.side_drag && pressed.task < 0) {
    pressed = {current_task(), pending};
    return pending;
  }
  return -1;
}

// A press on the work area (or on an object with the right button): a
// click, a rubber band, or what no_band makes of it.
int32_t window_press(Press& p) {
  DispatchState& d = dispatch_state();
  bool cleared = false;
  if (count_marked_objs(p.tree) > 0 && get_select_modifier() == kModifierPlain) {
    int32_t none = -1;
    if (!object_at(find_window_by_handle(p.window), p.x, p.y, kHitMarkedOnly, &none, nullptr))
      cleared = clear_marks(p.tree);
  }
  if (released_on_the_spot(p)) {
    d.clicked = 1;
    if (p.mode != 1) return p.tree->name;
    int32_t under = -1;
    if (object_at(find_window_by_handle(p.window), p.x, p.y, kHitAny, &under, nullptr) && under >= 0) return under;
    return kEventWorkArea;
  }
  QeRect band{};
  if (draw_band(p, cleared, &band)) return band_press(p, band);
  return no_band(p);
}

}  // namespace
}  // namespace edit_detail

using namespace edit_detail;

int32_t pack_geometry(int32_t old_value, int32_t new_value) {
  const auto half = [](int32_t v) { return uint32_t(uint16_t(int16_t(std::clamp(v, -32768, 32767)))); };
  return int32_t((half(old_value) << 16) | half(new_value));
}

int32_t handle_edit_press(obj_rec* tree, obj_rec* object, int32_t hit, int32_t side_result) {
  window_rec* w = tree ? find_window_of_obj(tree) : nullptr;
  if (!w || !object) return -1;
  DispatchState& d = dispatch_state();
  Press p{tree, object, w->window, hit, d.editing_mode, pointer_position().x, pointer_position().y,
          drawing_state().origin_x, drawing_state().origin_y, side_result == kSideDrag};
  const bool right = pointer_button_word() & kButtonRight;
  const bool on_window = object == tree || object->typ == QE_END_OF_TREE;
  if (on_window) p.object = tree;
  const int32_t key = d.current_key;
  int32_t result;
  if ((on_window && key != 0) || (!on_window && right)) result = window_press(p);
  else if (key != 0) result = object_press(p);
  else return -1;
  // What this press did not mark loses its mark once the button is up.
  if (p.band_marked) return -1;
  if (!find_window_by_handle(p.window)) return result;
  const PointerPosition at = pointer_position();
  const bool over_own = window_at_point(at.x, at.y) == p.window;
  if ((!(pointer_button_word() & kButtonLeft) || over_own) && !d.marked_now)
    (void)clear_marks(p.tree, p.object == p.tree ? nullptr : p.object);
  return result;
}

}  // namespace qe
