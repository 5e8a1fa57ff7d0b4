// Editing modes: what a press in an edited window asks for once it is
// marked: a click on the work area, a rubber band that marks objects or
// asks for a size, and objects moved or resized, reported as -47 and -48
// with old and new geometry.
#include <algorithm>
#include <cstdlib>

#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/standin_pointing.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/edit_marking.h"
#include "server/forms/frame_events.h"
#include "server/forms/move_box.h"
#include "server/forms/object_event.h"
#include "server/core/poll_input.h"
#include "server/forms/splitters.h"
#include "server/forms/standin_frames.h"
#include "server/forms/standin_moving.h"
#include "server/forms/standin_pressing.h"
#include "server/forms/window_records.h"
#include "server/objects/object.h"
#include "server/win32/pointer_proc.h"

namespace qe {
namespace {

constexpr int32_t kEventWorkArea = -20, kEventMarkedObj = -22;
constexpr int32_t kEventMoveRequest = -47, kEventSizeRequest = -48;
constexpr uint8_t kStatMarked = 0x10;
constexpr int32_t kHitBody = 1;
constexpr int32_t kModifierPlain = 1, kModifierCtrl = 3;
constexpr int32_t kBandSlack = 4;
constexpr int32_t kSideDrag = 99;

// What a press keeps. The window is held by its id: a drag may add windows
// to the stack and move its records.
struct Press {
  obj_rec* tree;
  obj_rec* object;
  int32_t window;
  int32_t hit;
  int32_t mode;  // the editing mode
  int32_t x, y;  // the press, server coordinates
  int32_t ox, oy;  // the window's drawing origin
  bool side_drag;  // a middle- or right-button drag began already
};

bool released_on_the_spot(Press& p) {
  int32_t x = p.x, y = p.y;
  const int32_t input = pointer_mode();
  if (p.side_drag || p.hit != kHitBody || (input != kPointerMouse && input != kPointerTouch)) return false;
  (void)wait_pointer_release(&x, &y, 0);
  const int32_t tol = point_tolerance();
  return !(pointer_button_word() & (kButtonLeft | kButtonRight)) && std::abs(x - p.x) <= tol &&
         std::abs(y - p.y) <= tol;
}

void post(const Press& p, int32_t code, int32_t f, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  EventPosition& ep = event_position();
  ep.x1 = x1, ep.y1 = y1, ep.x2 = x2, ep.y2 = y2;
  const window_rec* w = find_window_by_handle(p.window);
  if (!w) return;
  (void)post_task_event(w->task, p.tree->name, code, dispatch_state().current_key, -1, -1, -1, -1, -1, f, -1);
  ep.x2 = ep.y2 = -1;
}

bool clear_marks(obj_rec* tree) {
  bool any = false;
  for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o)
    if (o->stat & kStatMarked) o->stat &= uint8_t(~kStatMarked), any = true;
  if (any) redraw_window_objects(tree, 0);
  return any;
}

// Every object wholly inside the band is marked (Ctrl: a marked one unmarked).
void mark_inside(const Press& p, const QeRect& band) {
  const bool ctrl = get_select_modifier() == kModifierCtrl;
  for (obj_rec* o = p.tree + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (o->width < 2 || o->height < 2) continue;
    const int32_t x = p.ox + o->x, y = p.oy + o->y;
    if (x < band.x || y < band.y || x + o->width > band.x + band.w || y + o->height > band.y + band.h) continue;
    if (ctrl && (o->stat & kStatMarked)) o->stat &= uint8_t(~kStatMarked);
    else o->stat |= kStatMarked;
    if (o->stat & kStatMarked) draw_focus_frame(o);
  }
}

// A press on the work area: a click, or a rubber band.
int32_t window_press(Press& p) {
  DispatchState& d = dispatch_state();
  const bool cleared = count_marked_objs(p.tree) > 0 && p.object == p.tree &&
                       get_select_modifier() == kModifierPlain && clear_marks(p.tree);
  if (released_on_the_spot(p)) {
    d.clicked = 1;
    return p.mode == 1 ? kEventWorkArea : p.tree->name;
  }
  const uint32_t buttons = pointer_button_word();
  if (p.mode == 3 || !(buttons & (kButtonLeft | kButtonRight))) {
    return count_marked_objs(p.tree) > 0 && (buttons & kButtonRight) ? kEventMarkedObj : -1;
  }
  const uint32_t part = p.tree->event_mode == 5 ? 0x8000000au : 0x80000004u;
  QeRect band{-1, -1, -1, -1};
  const int32_t changed = size_box(part, p.x, p.y, 1, 1, 0, 0, &band.x, &band.y, &band.w, &band.h, 0, nullptr);
  const bool far = std::abs(pointer_position().x - p.x) > kBandSlack || std::abs(pointer_position().y - p.y) > kBandSlack;
  if (!changed || band.w <= 0 || band.h <= 0 || !((buttons & kButtonLeft) || far || cleared)) return -1;
  if (p.mode == 4 || p.mode == 5) {
    post(p, kEventSizeRequest, kEventWorkArea, band.x - p.ox, band.y - p.oy, band.w, band.h);
    return -1;
  }
  mark_inside(p, band);
  return -1;
}

// The rectangle around every marked object, window coordinates.
QeRect marked_bounds(obj_rec* tree) {
  QeRect b{0, 0, -1, -1};
  for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (!(o->stat & kStatMarked)) continue;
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

// A left press on a marked object in mode 1 drags the whole marked group;
// the move is asked for with -47 and value f -22.
int32_t group_press(Press& p) {
  const QeRect b = marked_bounds(p.tree);
  int32_t nx = 0, ny = 0;
  set_cursor_pos(p.x, p.y);
  if (move_box(p.ox + b.x, p.oy + b.y, b.w, b.h, 0, 0, 0, 0, &nx, &ny, p.object, nullptr, 0) != 1) return -1;
  if (p.tree->event_mode == 1)
    post(p, kEventMoveRequest, kEventMarkedObj, pack_geometry(b.x, nx - p.ox), pack_geometry(b.y, ny - p.oy),
         pack_geometry(b.w, b.w), pack_geometry(b.h, b.h));
  dispatch_state().current_key = 0;
  return -1;
}

// A marked object dragged by one of its handles (2 bottom-left, then
// counter-clockwise to 9 left-middle) is sized from the matching frame part;
// the size is asked for with -48.
int32_t resize_press(Press& p) {
  constexpr int32_t kPartOfHandle[8] = {6, 5, 4, 3, 2, 1, 0, 7};
  obj_rec* o = p.object;
  int32_t min_w = 0, min_h = 0;
  (void)min_obj_size(o, &min_w, &min_h);
  const QeRect old{o->x, o->y, o->width, o->height};
  QeRect r{-1, -1, -1, -1};
  const uint32_t part = uint32_t(kPartOfHandle[p.hit - 2]);
  if (size_box(part, p.ox + o->x, p.oy + o->y, o->width, o->height, min_w, min_h, &r.x, &r.y, &r.w, &r.h, 0, o) == 0)
    return -1;
  const int32_t under = window_at_point(pointer_position().x, pointer_position().y);
  if (under != 0 && under != p.window) return o->name;
  if (p.mode == 1) {
    post(p, kEventSizeRequest, o->name, pack_geometry(old.x, r.x - p.ox), pack_geometry(old.y, r.y - p.oy),
         pack_geometry(old.w, r.w), pack_geometry(old.h, r.h));
  }
  dispatch_state().current_key = 0;
  return -1;
}

// A press on an object: a click, or a move reported as -47.
int32_t object_press(Press& p) {
  DispatchState& d = dispatch_state();
  obj_rec* o = p.object;
  if (released_on_the_spot(p)) {
    d.clicked = 1;
    return o->name;
  }
  if (p.tree->structur != 0 && p.tree->structur != 2) return -1;
  if (!(pointer_button_word() & kButtonLeft)) return o->name;
  if (p.hit >= 2 && p.hit <= 9) {
    const bool sizable = (o->stat & kStatMarked) && p.tree->structur != 2 && o->typ != QE_ICON;
    return sizable ? resize_press(p) : -1;
  }
  if (p.hit != kHitBody) return -1;
  if ((o->stat & kStatMarked) && p.mode == 1) return group_press(p);
  const QeRect old{o->x, o->y, o->width, o->height};
  int32_t nx = 0, ny = 0;
  // The move counts from the press, also when the pointer left it already.
  set_cursor_pos(p.x, p.y);
  const int32_t moved = move_box(p.ox + o->x, p.oy + o->y, o->width, o->height, 0, 0, 0, 0, &nx, &ny, o, nullptr, 0);
  if (moved != 1) return -1;
  const int32_t under = window_at_point(pointer_position().x, pointer_position().y);
  if (under != 0 && under != p.window) return o->name;  // dropped on another window
  if (p.mode == 1) {
    post(p, kEventMoveRequest, o->name, pack_geometry(old.x, nx - p.ox), pack_geometry(old.y, ny - p.oy), pack_geometry(old.w, old.w),
         pack_geometry(old.h, old.h));
  }
  d.current_key = 0;
  return -1;
}

}  // namespace

int32_t pack_geometry(int32_t old_value, int32_t new_value) {
  const auto half = [](int32_t v) { return uint32_t(uint16_t(int16_t(std::clamp(v, -32768, 32767)))); };
  return int32_t((half(old_value) << 16) | half(new_value));
}

int32_t handle_edit_press(obj_rec* tree, obj_rec* object, int32_t hit, int32_t side_result) {
  window_rec* w = tree ? find_window_of_obj(tree) : nullptr;
  if (!w || !object) return -1;
  Press p{tree, object, w->window, hit, dispatch_state().editing_mode, pointer_position().x, pointer_position().y,
          drawing_state().origin_x, drawing_state().origin_y, side_result == kSideDrag};
  const bool right = pointer_button_word() & kButtonRight;
  const bool on_window = object == tree || object->typ == QE_END_OF_TREE;
  if (on_window) p.object = tree;
  const int32_t key = dispatch_state().current_key;
  if ((on_window && key != 0) || (!on_window && right)) return window_press(p);
  if (key != 0) return object_press(p);
  return -1;
}

}  // namespace qe
