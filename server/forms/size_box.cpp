// size_box and the live resize of a window it drives.
#include <algorithm>

#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/server_proto.h"
#include "server/core/window_buffers.h"
#include "server/core/window_queries.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/draw_env.h"
#include "server/forms/frame_events.h"
#include "server/forms/frame_hit.h"
#include "server/forms/move_box.h"
#include "server/forms/pointer_track.h"
#include "server/forms/resize_layout.h"
#include "server/forms/rubber_band.h"
#include "server/forms/size_transfer.h"
#include "server/forms/icon_select.h"
#include "server/objects/image_setters.h"
#include "server/forms/temp_move.h"
#include "server/render/hit_object.h"
#include "server/render/object_geometry.h"
#include "server/forms/frame_ops.h"
#include "server/forms/standin_form_open.h"
#include "server/core/standin_stack_paths.h"
#include "server/forms/standin_moving.h"
#include "server/win32/cursors.h"
#include "server/forms/standin_pressing.h"
#include "server/win32/pointer_confine.h"
#include "server/forms/window_records.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/render/draw_state.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/web/web_display.h"

namespace qe {
namespace {

constexpr int kFlagMoving = 66;
constexpr uint32_t kAttrOwnDrawn = 0x800;
constexpr int32_t kMinimumSize = 4;
constexpr int32_t kXorMode = 1;
constexpr int32_t kCursorWholeWindow = 1, kCursorKeyboard = 0, kCursorOther = 5;
constexpr uint32_t kWindowResizesChild = 0x10000;
constexpr uint32_t kAttrNoLayout = 0x2000;
constexpr uint8_t kStatMarked = 0x10;
constexpr int16_t kScrollsVertically = 0x100, kScrollsHorizontally = 0x800;
constexpr int32_t kIconListStep = 32;
constexpr int kFlagRefitChild = 251;

int32_t g_resizing = 0;  // size_box calls running, nested ones counted

// Marks a size_box run for as long as it lasts.
struct Resizing {
  Resizing() { ++g_resizing; }
  ~Resizing() { --g_resizing; }
  Resizing(const Resizing&) = delete;
  Resizing& operator=(const Resizing&) = delete;
};

// Which edges follow the pointer.
struct Edges {
  bool left = false, right = false, top = false, bottom = false;
};

Edges edges_of(int32_t part) {
  Edges e;
  e.left = part == 0 || part == 6 || part == 7;
  e.right = part == 2 || part == 3 || part == 4 || part == kSizeWholeWindow;
  e.top = part == 0 || part == 1 || part == 2;
  e.bottom = part == 4 || part == 5 || part == 6 || part == kSizeWholeWindow;
  return e;
}

int32_t cursor_of(int32_t part, bool keyboard) {
  // Frame parts 0..7 from the top-left corner clockwise.
  constexpr int32_t kForms[8] = {9, 13, 10, 14, 11, 15, 12, 16};
  if (part >= 0 && part < 8) return kForms[part];
  if (part == kSizeWholeWindow) return keyboard ? kCursorKeyboard : kCursorWholeWindow;
  return kCursorOther;
}

window_rec* top_window() {
  return topmost_window([](const window_rec& w) { return w.tree != nullptr; });
}

// What one resize keeps.
struct Resize {
  int32_t part = 0;
  Edges edges;
  QeRect start{};
  int32_t min_w = kMinimumSize, min_h = kMinimumSize;
  bool from_pointer = false;  // the rectangle is spanned from its corner by the pointer
  bool band = false;          // spanned from a press point, not a window's corner
  window_rec* live = nullptr;  // the window resized live, else an outline
  int32_t copy_window = 0;     // a copy resized live in its place
  obj_rec* icon_list = nullptr;  // scrolled when the pointer leaves its view
  bool shown = false;
  QeRect rect{};
};

void show(Resize& r) {
  new_window_rect = r.rect;
  if (r.copy_window) {
    if (window_rec* w = find_window_by_handle(r.copy_window)) (void)apply_window_resize(w, nullptr);
    return;
  }
  if (r.live) {
    (void)apply_window_resize(r.live, nullptr);
    return;
  }
  size_outline(r.part, 1);
  r.shown = !r.shown;
}

// The rectangle for the pointer at (x, y): the moving edges follow it, kept
// at least the minimum size from the fixed ones; the moving left and bottom
// edges snap the size to the grid.
QeRect size_for(const Resize& r, int32_t x, int32_t y) {
  int32_t left = r.start.x, right = r.start.x + r.start.w;
  int32_t bottom = r.start.y, top = r.start.y + r.start.h;
  if (r.from_pointer) {
    // A band's corner is the press point itself: its 1 x 1 start would
    // make it a line higher dragged down than dragged up.
    if (r.band) top = r.start.y;
    right = x, bottom = y;
    if (right < left) std::swap(left, right);
    if (top < bottom) std::swap(top, bottom);
  }
  if (r.edges.left && !r.from_pointer) left = std::min(x, right - r.min_w);
  if (r.edges.right && !r.from_pointer) right = std::max(x, left + r.min_w);
  if (r.edges.bottom && !r.from_pointer) bottom = std::min(y, top - r.min_h);
  if (r.edges.top && !r.from_pointer) top = std::max(y, bottom + r.min_h);
  const ScreenState& s = screen_state();
  int32_t w = right - left, h = top - bottom;
  if (!r.icon_list) w = std::min(w, s.width_1 + 2), h = std::min(h, s.height_1 + 2);
  if (r.edges.left && grid_size >= 2) {
    w = std::max(snap_to_grid(w), r.min_w);
    left = right - w;
  }
  if (r.edges.bottom && grid_size >= 2) {
    h = std::max(snap_to_grid(h), r.min_h);
    bottom = top - h;
  }
  if (r.from_pointer) w = std::max(w, r.min_w), h = std::max(h, r.min_h);
  return {left, bottom, w, h};
}

// Puts the pointer on the grabbed edge or corner.
void grab_edge(const Resize& r, PointerTrack& t) {
  int32_t x = t.x, y = t.y;
  if (r.edges.left) x = r.start.x;
  if (r.edges.right) x = r.start.x + r.start.w;
  if (r.edges.bottom) y = r.start.y;
  if (r.edges.top) y = r.start.y + r.start.h;
  if (x == t.x && y == t.y) return;
  set_cursor_pos(x, y);
  t.x = x, t.y = y;
}

// The pointer outside the icon list's view scrolls the list by a step; the
// rectangle's fixed edges move with the list's contents.
void scroll_list(Resize& r, const PointerTrack& t) {
  obj_rec* o = r.icon_list;
  draw_env* env = alloc_env();
  const bool placed = select_window_area(o, 0) == 0;
  const QeRect v{drawing_state().origin_x + o->x, drawing_state().origin_y + o->y, o->width, o->height};
  free_env(env);
  if (!placed) return;
  int32_t dx = 0, dy = 0;
  if (o->elements & kScrollsVertically) dy = t.y >= v.y + v.h ? -kIconListStep : t.y < v.y ? kIconListStep : 0;
  if (o->elements & kScrollsHorizontally) dx = t.x < v.x ? -kIconListStep : t.x >= v.x + v.w ? kIconListStep : 0;
  if ((dx || dy) && scroll_icon_list(o, dx, dy)) {
    // Contents scrolled down show what lay above: they move up the screen.
    r.start.x -= dx, r.start.y += dy;
  }
}

void follow(Resize& r, PointerTrack& t) {
  // A band from a press point may have grown before the resize began.
  r.rect = r.from_pointer ? size_for(r, t.x, t.y) : r.start;
  show(r);
  while (!t.done) {
    const bool moved = track_step(t) && !t.cancelled;
    if (r.icon_list && !t.done) scroll_list(r, t);
    if (moved || (r.icon_list && !t.done)) {
      const QeRect next = size_for(r, t.x, t.y);
      if (moved || next.x != r.rect.x || next.y != r.rect.y || next.w != r.rect.w || next.h != r.rect.h) {
        if (r.shown) show(r);
        r.rect = next;
        // The list's items are redrawn while the outline is off the screen.
        if (r.icon_list && r.from_pointer) {
          new_window_rect = next;
          icon_list_rubber_select(r.icon_list);
        }
        show(r);
      }
    }
    track_wait(t);
  }
  if (r.shown) show(r);
}

window_rec* live_window(int32_t kind) {
  if (kind != kSizeTopWindow) return nullptr;
  window_rec* w = top_window();
  if (!w) return nullptr;
  const bool own_buffer = get_window_buffer_mode(w->tree) || (w->tree->attr & kAttrOwnDrawn);
  return own_buffer && test_state_flag(kFlagMoving) ? w : nullptr;
}

// The window's icon list or graphic box that has the input: a copy sized
// for it stays inside it.
obj_rec* input_view(int32_t kind) {
  window_rec* w = kind == kSizeTopWindow ? top_window() : nullptr;
  obj_rec* o = w ? w->active_input : nullptr;
  return o && (o->typ == QE_I_BOX || o->typ == QE_G_BOX) ? o : nullptr;
}

// Deeper than 8 bits a copy of the object is sized live instead of an
// outline; its window resizes its one child with it.
void start_copy(Resize& r, obj_rec* object, bool list_mode, int32_t kind) {
  if (kind != kSizeTopWindow || r.live || screen_state().bits <= 8) return;
  QeRect limit{};
  const QeRect* limit_place = nullptr;
  if (obj_rec* view = list_mode ? input_view(kind) : nullptr) {
    draw_env* env = alloc_env();
    if (select_window_area(view, 0) == 0)
      limit = {drawing_state().origin_x + view->x, drawing_state().origin_y + view->y, view->width, view->height},
      limit_place = &limit;
    free_env(env);
  }
  int32_t rsc = -1;
  const int32_t window = CreateTransparentCopy(object, &rsc, r.start, limit_place, 0, nullptr);
  window_rec* w = window > 0 ? find_window_by_handle(window) : nullptr;
  if (!w || !w->tree) return;
  w->flags |= kWindowResizesChild;
  for (obj_rec* c = w->tree + 1; c->typ != QE_END_OF_TREE; ++c) {
    if (c->typ == QE_REGISTER && window_event_mode > 0) c->attr |= kAttrNoLayout;
    if (c->typ == QE_TEXT || c->typ == QE_GROUP_BOX) c->stat |= kStatMarked;
  }
  r.copy_window = window;
}

obj_rec* scrolled_icon_list(bool list_mode, int32_t kind) {
  obj_rec* o = list_mode ? input_view(kind) : nullptr;
  if (!o) {
    window_rec* w = list_mode ? top_window() : nullptr;
    o = w ? w->active_input : nullptr;
  }
  return o && o->typ == QE_I_BOX ? o : nullptr;
}

// The drawing state of a resize: XOR from origin 0, put back at the end.
class SizeDrawing {
 public:
  SizeDrawing() : env_(alloc_env()), mode_(server_draw_mode), form_(current_cursor()) {
    DrawingState& ds = drawing_state();
    ds.origin_x = ds.origin_y = 0;
    ds.clip_on = 0;
    (void)set_draw_mode(kXorMode);
  }
  ~SizeDrawing() {
    (void)set_draw_mode(mode_);
    set_cursor_form(form_);
    free_env(env_);
  }
  SizeDrawing(const SizeDrawing&) = delete;
  SizeDrawing& operator=(const SizeDrawing&) = delete;

 private:
  draw_env* env_;
  int32_t mode_, form_;
};

void write_places(const QeRect& r, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  if (x) *x = r.x;
  if (y) *y = r.y;
  if (w) *w = r.w;
  if (h) *h = r.h;
}

}  // namespace

bool interactive_resize_running() { return g_resizing > 0; }

int32_t size_box(uint32_t part_word, int32_t x, int32_t y, int32_t width, int32_t height, int32_t min_width,
                 int32_t min_height, int32_t* x_place, int32_t* y_place, int32_t* w_place, int32_t* h_place,
                 int32_t kind, obj_rec* object) {
  proto_obj_event("\x0cResizeEventProc()", object, 0);
  const Resizing running;
  PointerTrack t = start_track();
  t.other_buttons_cancel = false;
  // A band may be dragged with the right button too (editing modes).
  if (pointer_button_word() & kButtonRight) t.pressed = true;
  if (part_word & kSizeInArea) {
    // The allowed area comes in the result places.
    if (x_place && y_place && w_place && h_place) {
      t.left = *x_place, t.right = *x_place + *w_place - 1;
      t.bottom = *y_place, t.top = *y_place + *h_place - 1;
    }
  }
  const bool keyboard = part_word & kSizeKeyboard;
  const bool list_mode = part_word & kSizeListScroll;
  Resize r;
  r.part = int32_t(part_word & ~(kSizeInArea | kSizeListScroll | kSizeKeyboard | kSizeLive));
  r.edges = edges_of(r.part);
  r.start = {x, y, width, height};
  // A band from a press point, or the whole window from its corner.
  r.band = width == 1 && height == 1 && t.pressed && !(r.part == kSizeWholeWindow && !keyboard);
  r.from_pointer = (r.part == kSizeWholeWindow && !keyboard) || r.band;
  r.min_w = std::max(min_width, kMinimumSize), r.min_h = std::max(min_height, kMinimumSize);
  r.live = live_window(kind);
  r.icon_list = scrolled_icon_list(list_mode, kind);
  SizeDrawing drawing;
  start_copy(r, object, list_mode, kind);
  set_cursor_form(cursor_of(r.part, keyboard));
  if (!r.from_pointer) grab_edge(r, t);
  const int32_t x0 = r.from_pointer ? r.start.x : t.x, y0 = r.from_pointer ? r.start.y : t.y;
  new_window_rect = {-1, -1, -1, -1};
  follow(r, t);
  const bool moved = t.x != x0 || t.y != y0;
  const QeRect result = t.cancelled || !moved ? QeRect{-1, -1, -1, -1} : r.rect;
  if (t.cancelled && r.live) {
    r.rect = r.start;
    show(r);
  }
  if (r.copy_window) end_temp_move(r.copy_window);
  // A design object sized over another resource's window goes there.
  const obj_rec* tree = object ? tree_head(object) : nullptr;
  if (result.w > 0 && tree && tree->event_mode) (void)transfer_sized_object(object, result, t.x, t.y);
  // The outline went over the design's marks: they are shown again.
  if (tree && tree->event_mode && find_window_of_obj(tree))
    for (obj_rec* o = tree_head(object) + 1; o->typ != QE_END_OF_TREE; ++o)
      if (o->stat & kStatMarked) draw_focus_frame(o);
  new_window_rect = result;
  write_places(result, x_place, y_place, w_place, h_place);
  const QeRect& s = r.start;
  const int32_t changed = !t.cancelled && moved && (result.x != s.x || result.y != s.y || result.w != s.w ||
                                                    result.h != s.h);
  proto_obj_event("\x9dResizeEventProc() = %ld", object, changed);
  rubber_band_shown = 0;
  return changed;
}

namespace {

QeRect intersected(const QeRect& a, const QeRect& b) {
  const int32_t x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  const int32_t right = std::min(a.x + a.w, b.x + b.w), top = std::min(a.y + a.h, b.y + b.h);
  return {x, y, right - x, top - y};
}

// The window's one child takes the new size: a line its outer rectangle, a
// graphic box refits its view.
void resize_child(obj_rec* tree, int32_t width, int32_t height) {
  obj_rec* child = tree + 1;
  if (child->typ == QE_END_OF_TREE || child[1].typ != QE_END_OF_TREE) return;
  if (child->typ == QE_H_LINE || child->typ == QE_V_LINE) {
    const QeRect outer = object_outer_rect(child);
    child->width = child->typ == QE_H_LINE ? width : std::max(outer.w, 1);
    child->height = child->typ == QE_V_LINE ? height : std::max(outer.h, 1);
    child->x = 0, child->y = -child->height;
    return;
  }
  child->x = 0, child->y = -height, child->width = width, child->height = height;
  if (child->typ == QE_G_BOX) {
    const int was = test_state_flag(kFlagRefitChild);
    set_state_flag(kFlagRefitChild);
    gbox_refit_view(child);
    if (!was) clear_state_flag(kFlagRefitChild);
  }
}

}  // namespace

int32_t apply_window_resize(window_rec* w, area_rec* areas) {
  if (!w || !w->tree) return -1;
  obj_rec* tree = w->tree;
  QeRect r = new_window_rect;
  if (const QeRect* limit = transparent_copy_limit(w->window)) r = intersected(r, *limit);
  if (r.w <= 0 || r.h <= 0) return -1;
  area_rec local;
  area_rec* a = areas ? areas : &local;
  maximizing = 1;
  (void)set_window_size(tree, r.x, r.y, r.w, r.h);
  maximizing = 0;
  if (w->flags & kWindowResizesChild) resize_child(tree, tree->width, tree->height);
  if (get_window_buffer_mode(tree)) {
    free_window_buffer(w);
    (void)create_window_buffer(w, r.w, r.h);
  }
  (void)update_window_geometry(tree);
  (void)httpd_msg(w->window, 9, kRefreshAfterResize);
  if (calc_window_areas(tree, a) == 0 && area_present(a->rect[kAreaObject])) new_window_rect = a->rect[kAreaObject];
  return 0;
}

}  // namespace qe
