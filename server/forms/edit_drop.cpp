// Editing modes: objects moved or resized with the pointer, and where they
// land. Within their window the move is asked for with -47 (a resize with
// -48) carrying old and new geometry; dropped on another window that takes
// drops, the destination values name that window and the object under the
// drop point.
#include <algorithm>

#include "library/core/heap.h"
#include "server/core/event_queue.h"
#include "server/core/focus_rules.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_paths.h"
#include "server/forms/diff_draw.h"
#include "server/forms/draw_env.h"
#include "server/forms/edit_detail.h"
#include "server/forms/edit_marking.h"
#include "server/forms/form_redraw.h"
#include "server/forms/frame_events.h"
#include "server/forms/move_box.h"
#include "server/forms/object_event.h"
#include "server/forms/splitters.h"
#include "server/forms/standin_moving.h"
#include "server/forms/standin_pressing.h"
#include "server/win32/pointer_confine.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/render/hit_object.h"
#include "server/render/object_geometry.h"

namespace qe {
namespace edit_detail {
namespace {

constexpr uint32_t kAttrNoLayout = 0x2000;
constexpr int32_t kLineThicknessMask = 0xf;
constexpr int32_t kKeepThickness = 0x1000;  // move_box takes a thin line's size as it is
constexpr int32_t kEventMoveRequestStart = -47;

bool is_line(const obj_rec* o) { return o->typ == QE_H_LINE || o->typ == QE_V_LINE; }
bool tree_ok(const obj_rec* t) { return t && _qe_addr_check(reinterpret_cast<intptr_t>(t)); }
// The window stack's placeholders for windows without a tree of their own
// that take drops all the same.
bool special_tree(const obj_rec* t) {
  const auto v = reinterpret_cast<uintptr_t>(t);
  return v == 3 || v == 4;
}

// The window under the drop point: the platform's answer, or without one
// the highest window of the current task whose box holds the point.
int32_t drop_window(int32_t x, int32_t y) {
  const int32_t at = window_index_at_point(x, y);
  if (at >= 0) return at;
  const auto& stack = window_stack();
  for (int32_t i = int32_t(stack.size()) - 1; i >= 1; --i) {
    const window_rec& w = stack[size_t(i)];
    if (w.task == current_task() && point_in_box(QeRect{w.x, w.y, w.w, w.h}, x, y)) return i;
  }
  return -1;
}

// Whether the window at `index` takes the drop. A single object may go to
// the focus window in mode 3 only; a marked group never.
bool drop_target(int32_t index, int32_t mode, bool group) {
  const auto& stack = window_stack();
  if (index < 1 || index >= int32_t(stack.size())) return false;
  const window_rec& t = stack[size_t(index)];
  const window_rec* focus = find_focus_window();
  if (group ? focus == &t : mode != 3 && (!focus || focus == &t)) return false;
  if (special_tree(t.tree)) return true;
  if (!tree_ok(t.tree)) return false;
  const bool topmost = t.tree == stack.back().tree;
  if (t.task == current_task() && ((!group && mode == 3) || !topmost)) return true;
  return t.tree->event_mode == mode;
}

// The destination values of a drop on the window at `index`.
Dest target_dest(int32_t index, int32_t x, int32_t y) {
  window_rec& t = window_stack()[size_t(index)];
  Dest d;
  if (special_tree(t.tree)) {
    d.name = t.window;
    return d;
  }
  d.task = t.task, d.rsc = t.resource, d.tree = t.tree->name;
  (void)object_at(&t, x, y, kHitAny, &d.name, &d.h);
  return d;
}

void hand_over(const Dest& d) {
  DropDestination& out = drop_destination();
  out.task = d.task, out.rsc = d.rsc, out.tree = d.tree, out.name = d.name, out.h = d.h;
}

// The drop point relative to the target's client area (its upper edge: y
// grows upwards).
void client_relative(const window_rec& t, int32_t x, int32_t y, int32_t* rx, int32_t* ry) {
  *rx = x, *ry = y;
  if (!t.area_record) return;
  const QeRect& c = static_cast<const area_rec*>(t.area_record)->rect[kAreaClient];
  *rx = x - c.x, *ry = y - (c.y + c.h);
}

bool overlap(const QeRect& a, const QeRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Whether the new rectangle (server coordinates) still meets the window.
bool in_own_window(const Press& p, const QeRect& r) {
  const window_rec* w = find_window_by_handle(p.window);
  if (!w || !w->area_record) return true;
  const QeRect& c = static_cast<const area_rec*>(w->area_record)->rect[kAreaClient];
  return overlap({r.x, r.y, std::max(r.w, 1), std::max(r.h, 1)}, c);
}

// What a move or resize of one object drags: its rectangle in the
// coordinates move_box works in, and the correction of a line's result
// back to its own rectangle.
struct Dragged {
  QeRect rect;      // as dragged
  int32_t dx, dy;   // added to a result to give the object's own position
  int32_t sx, sy;   // screen offset of rect
};

Dragged dragged(const Press& p, const obj_rec* o, bool live_line) {
  Dragged g{{o->x, o->y, o->width, o->height}, 0, 0, p.ox, p.oy};
  if (live_line) g.sx = g.sy = 0;  // the live splitter move works in the window's coordinates
  if (!is_line(o)) return g;
  const QeRect outer = object_outer_rect(o);
  const int32_t thickness = (o->design & kLineThicknessMask) + kKeepThickness;
  g.rect = outer;
  if (o->typ == QE_H_LINE) g.rect.h = thickness;
  else g.rect.w = thickness;
  g.dx = o->x - outer.x, g.dy = o->y - outer.y;
  return g;
}

// A marked object dragged by one of its handles (2 bottom-left, then
// counter-clockwise to 9 left-middle) is sized from the matching frame part.
int32_t size_object(const Press& p, obj_rec* o, const Dragged& g, QeRect* r) {
  constexpr int32_t kPartOfHandle[8] = {6, 5, 4, 3, 2, 1, 0, 7};
  int32_t min_w = 0, min_h = 0;
  (void)min_obj_size(o, &min_w, &min_h);
  const uint32_t part = uint32_t(kPartOfHandle[p.hit - 2]);
  return size_box(part, g.sx + g.rect.x, g.sy + g.rect.y, g.rect.w, g.rect.h, min_w, min_h, &r->x, &r->y, &r->w,
                  &r->h, 0, o);
}

// A drop on another window: its destination values, and for a window with
// a tree in mode 1 the move asked for there.
int32_t drop_on(const Press& p, int32_t index, int32_t number, const QeRect& old) {
  DispatchState& d = dispatch_state();
  const PointerPosition at = pointer_position();
  const Dest dest = target_dest(index, at.x, at.y);
  hand_over(dest);
  const window_rec& t = window_stack()[size_t(index)];
  if (special_tree(t.tree)) {
    d.clicked = 0;
    return number;
  }
  if (p.mode == 1) {
    int32_t rx = 0, ry = 0;
    client_relative(t, at.x, at.y, &rx, &ry);
    post(p, kEventMoveRequestStart, number, old.x, old.y, rx, ry, dest);
  }
  return number;
}

// The move or resize of one object and where it landed.
int32_t move_object(Press& p) {
  DispatchState& d = dispatch_state();
  obj_rec* o = p.object;
  const int32_t number = o->name;
  const bool left = pointer_button_word() & kButtonLeft;
  const bool live_line = is_line(o) && left && !(p.tree->attr & kAttrNoLayout);
  const Dragged g = dragged(p, o, live_line);
  const QeRect old{o->x, o->y, o->width, o->height};
  int32_t x1 = 0, y1 = 0;
  press_point(p, &x1, &y1);
  event_position().x1 = x1, event_position().y1 = y1;
  if (p.mode == 3 && !d.redraw_once) {
    (void)form_redraw(-1);
    d.redraw_once = 1;
    if (!find_window_by_handle(p.window)) return -1;
  }
  QeRect r{-1, -1, -1, -1};
  int32_t done = 0;
  bool sized = false;
  if (p.hit == kHitBody) {
    r.w = g.rect.w & ~kKeepThickness, r.h = g.rect.h & ~kKeepThickness;
    // The move counts from the press, also when the pointer left it already.
    set_cursor_pos(p.x, p.y);
    done = move_box(g.sx + g.rect.x, g.sy + g.rect.y, g.rect.w, g.rect.h, 0, 0, 0, 0, &r.x, &r.y, o, nullptr, 0);
  } else {
    const bool sizable = marked(o) && p.tree->structur != 2 && o->typ != QE_ICON && left;
    if (!sizable) return -1;
    done = size_object(p, o, g, &r);
    sized = true;
  }
  new_window_rect = {-1, -1, -1, -1};
  const bool changed = r.x - g.sx != g.rect.x || r.y - g.sy != g.rect.y ||
                       (sized && (r.w != g.rect.w || r.h != g.rect.h));
  if (done != 1 || !changed || !find_window_by_handle(p.window)) return -1;
  const PointerPosition at = pointer_position();
  const int32_t index = drop_window(at.x, at.y);
  if (drop_target(index, p.mode, false)) return drop_on(p, index, number, old);
  if (p.mode == 1 && (live_line || in_own_window(p, {r.x, r.y, r.w, r.h}))) {
    // Positions relative to the window's client origin, a line's own.
    const int32_t nx = r.x - (live_line ? 0 : p.ox) + g.dx, ny = r.y - (live_line ? 0 : p.oy) + g.dy;
    const int32_t nw = is_line(o) && o->typ == QE_V_LINE ? old.w + r.w - (g.rect.w & ~kKeepThickness) : r.w;
    const int32_t nh = is_line(o) && o->typ == QE_H_LINE ? old.h + r.h - (g.rect.h & ~kKeepThickness) : r.h;
    Dest dest;
    if (!sized) (void)object_at(find_window_by_handle(p.window), at.x, at.y, number, &dest.name, &dest.h);
    post(p, sized ? kEventSizeRequest : kEventMoveRequestStart, number, pack_geometry(old.x, nx),
         pack_geometry(old.y, ny), pack_geometry(old.w, nw), pack_geometry(old.h, nh), dest);
  }
  d.current_key = 0;
  return -1;
}

// The rectangle around every marked object, window coordinates.
QeRect marked_bounds(obj_rec* tree) {
  QeRect b{0, 0, -1, -1};
  for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (!marked(o)) continue;
    if (b.w < 0) {
      b = {o->x, o->y, o->width, o->height};
      continue;
    }
    const int32_t right = std::max(b.x + b.w, o->x + o->width), top = std::max(b.y + b.h, o->y + o->height);
    b.x = std::min(b.x, o->x), b.y = std::min(b.y, o->y);
    b.w = right - b.x, b.h = top - b.y;
  }
  return b;
}

}  // namespace

int32_t group_press(Press& p, bool after_band) {
  DispatchState& d = dispatch_state();
  const QeRect b = marked_bounds(p.tree);
  const int32_t input = pointer_mode();
  int32_t nx = p.ox + b.x, ny = p.oy + b.y;
  int32_t moved = 0;
  if (input == kPointerMouse || input == kPointerTouch) {
    // After a band the group moves on only while a button is still held.
    if (!after_band || (pointer_button_word() & kButtonLeft)) {
      if (!after_band) set_cursor_pos(p.x, p.y);
      moved = move_box(p.ox + b.x, p.oy + b.y, b.w, b.h, 0, 0, 0, 0, &nx, &ny, p.object, nullptr, 0);
      new_window_rect = {-1, -1, -1, -1};
    }
  } else if (peek_input_code() != -1) {
    // From the input fifo: its next record ends the move where the pointer is.
    d.current_key = read_input_record();
    moved = 1;
  }
  if (!find_window_by_handle(p.window)) return -1;
  Dest dest;
  if (moved == 1) {
    const PointerPosition at = pointer_position();
    const int32_t index = drop_window(at.x, at.y);
    if (drop_target(index, p.mode, true)) {
      const window_rec& t = window_stack()[size_t(index)];
      dest.name = t.window;
      if (!special_tree(t.tree)) {
        const Dest under = target_dest(index, at.x, at.y);
        dest.task = under.task, dest.rsc = under.rsc, dest.tree = under.tree, dest.h = under.name;
      }
      hand_over(dest);
    }
    if (tree_ok(p.tree) && p.tree->event_mode == 1)
      post(p, kEventMoveRequestStart, kEventMarkedObj, pack_geometry(b.x, nx - p.ox), pack_geometry(b.y, ny - p.oy),
           pack_geometry(b.w, b.w), pack_geometry(b.h, b.h), dest);
  } else if (dest.name == -1) {
    (void)diff_draw(-1, current_task());
  }
  d.current_key = 0;
  return -1;
}

int32_t object_press(Press& p) {
  DispatchState& d = dispatch_state();
  obj_rec* o = p.object;
  if (released_on_the_spot(p)) {
    d.clicked = 1;
    return o->name;
  }
  const int32_t kind = p.tree->structur;
  if (kind != 0 && kind != 2) return -1;
  if (kind == 0 && o->typ == QE_L_BOX && TextListEventProc(o, p.x, p.y, d.current_key) == -27) return -1;
  if (!(pointer_button_word() & kButtonLeft)) {
    if (count_marked_objs(p.tree) > 1 && !d.marked_now) (void)clear_marks(p.tree, o);
    return o->name;
  }
  if (p.hit == kHitBody && marked(o) && p.mode == 1) return group_press(p, false);
  return move_object(p);
}

}  // namespace edit_detail
}  // namespace qe
