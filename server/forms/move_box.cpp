#include "server/core/window_queries.h"
#include "server/forms/move_box.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/display.h"
#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/server_proto.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/drag_image.h"
#include "server/forms/frame_ops.h"
#include "server/objects/image_setters.h"
#include "server/forms/standin_focus.h"
#include "server/render/hit_object.h"
#include "server/render/standin_hit_lists.h"
#include "server/text/font_cache.h"
#include "server/text/text_output.h"
#include "server/text/caret.h"
#include "server/forms/frame_events.h"
#include "server/forms/pointer_track.h"
#include "server/forms/rubber_band.h"
#include "server/forms/splitters.h"
#include "server/forms/temp_move.h"
#include "server/forms/window_records.h"
#include "server/core/standin_stack_paths.h"
#include "server/forms/standin_moving.h"
#include "server/win32/cursors.h"
#include "server/objects/object.h"
#include "server/render/draw_state.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"

namespace qe {
namespace {

constexpr int kFlagNoMove = 163, kFlagMoving = 66;
constexpr int kFlagsSetDuring[] = {156, 1, 175};
constexpr int kFlagClearedDuring = 32;
constexpr int kFlagNoDropCursor = 54;
constexpr uint8_t kStatMarked = 0x10;
constexpr int32_t kCursorMove = 5, kCursorNoDrop = 18, kCursorOwnForm = 20;
constexpr int32_t kDragThreshold = 3;
constexpr int32_t kXorMode = 1;
constexpr uint32_t kAttrNoLayout = 0x2000;
constexpr int kFlagGeometryUpdate = 209;
constexpr uint32_t kWindowDragImage = 0x8000000;
constexpr int32_t kImageWindowSmall = 64, kImageMargin = 32, kLabelMargin = 16;
constexpr uint32_t kCaretBackMs = 1000;
constexpr int32_t kDropMark = 1, kDropClear = 0, kDropScroll = 2;

// The limits of a move: a pair whose maximum is not above its minimum
// limits nothing on that axis.
struct Limits {
  int32_t min_x, min_y, max_right, max_top;
  bool x_on() const { return max_right > min_x; }
  bool y_on() const { return max_top > min_y; }
};

// What one move keeps from start to end.
struct Move {
  QeRect start{};
  Limits limits{};
  obj_rec* object = nullptr;
  const outline_point* points = nullptr;
  int32_t count = 0;
  int32_t rings = 1;
  int32_t ox = 0, oy = 0;  // the last offsets (start minus now)
  bool shown = false;
  bool drag_drop = false;
  int32_t copy_window = 0;  // the copy that follows a dragged window, 0 none
  int32_t copy_x = 0, copy_y = 0;  // its tree's position at the start
  obj_rec* line = nullptr;  // a splitter line moved live
  int32_t line_start = 0;   // its x (vertical) or y (horizontal) at the start
  int32_t ref_x = 0, ref_y = 0;        // a point list's reference point
  int32_t centre_x = 0, centre_y = 0;  // its centre offset
  bool use_image = false;   // the drag image follows the pointer
  bool no_drop = false;     // it ended where nothing may be dropped
  int32_t drop_window = 0, drop_object = -1;  // the list marked as drop target
};

// Minimum x carries the grid in its high 16 bits; a plain 16-bit value, or
// a negative one above -65536, carries none.
void decode_grid(int32_t min_x_word, int32_t* min_x) {
  const uint32_t high = uint32_t(min_x_word) >> 16;
  if (high == 0 || high == 0xffff) {
    grid_size = 0;
    *min_x = min_x_word;
  } else {
    grid_size = int32_t(high);
    *min_x = int16_t(min_x_word & 0xffff);
  }
}

int32_t fit_size(int32_t v) {
  if (v == 0 || v == 1) v = 2;
  if (v > 0) v &= ~0x1000;
  return v;
}

window_rec* top_window() {
  return topmost_window([](const window_rec& w) { return w.tree != nullptr; });
}

// Step 2: the platform moves the top window itself.
int32_t system_move() {
  if (server_protocol_on()) write_protocol_line("\x0cSendMessage(WM_SYSCOMMAND,SC_MOVE+2)");
  platform::Display* d = screen_state().display.get();
  if (window_rec* w = top_window(); w && d) (void)d->begin_interactive_move(platform::WindowId(w->window));
  if (server_protocol_on()) write_protocol_line("\x9d" "done");
  return 0;
}

// A window tree is dragged only once the pointer left the press point by
// more than 3 pixels; false when the button came up first.
bool drag_started(PointerTrack& t) {
  const int32_t x0 = t.x, y0 = t.y;
  while (!t.done) {
    (void)track_step(t);
    if (std::abs(t.x - x0) > kDragThreshold || std::abs(t.y - y0) > kDragThreshold) return !t.cancelled;
    track_wait(t);
  }
  return false;
}

void read_point_header(Move& m) {
  if (!m.points || m.count <= 0) return;
  m.ref_x = m.points[0].x, m.ref_y = m.points[0].y;
  if (m.points[0].kind != kOutlineHeader) return;
  if (m.count > 1 && m.points[1].kind == kOutlineRect) {
    m.centre_x = m.points[1].x - m.ref_x;
    m.centre_y = m.points[1].y - m.ref_y;
  }
  ++m.points, --m.count;
}

// A live line move: the line and its neighbours follow the pointer, and the
// design follows the line.
void move_line_to(Move& m, int32_t position) {
  const int32_t now = m.line->typ == QE_V_LINE ? m.line->x : m.line->y;
  if (position == now) return;
  (void)move_splitter(m.line, position);
  save_reference_geometry(m.line);
}

// The copy window follows the pointer.
void move_copy(Move& m) {
  window_rec* w = find_window_by_handle(m.copy_window);
  if (!w || !w->tree) return;
  const int32_t x = m.copy_x - m.ox, y = m.copy_y - m.oy;
  if (x == w->tree->x && y == w->tree->y) return;
  char line[64];
  std::snprintf(line, sizeof line, "\x0c" "ChangeWindowPos(%d,%d)", int(x), int(y));
  if (server_protocol_on()) write_protocol_line(line);
  w->tree->x = x, w->tree->y = y;
  const int was = test_state_flag(kFlagGeometryUpdate);
  set_state_flag(kFlagGeometryUpdate);
  (void)update_window_geometry(w->tree);
  if (!was) clear_state_flag(kFlagGeometryUpdate);
  if (server_protocol_on()) write_protocol_line("\x9d" "ChangeWindowPos() done");
}

void draw_outline(Move& m) {
  if (m.copy_window) {
    move_copy(m);
    return;
  }
  if (m.line) {
    move_line_to(m, m.line_start - (m.line->typ == QE_V_LINE ? m.ox : m.oy));
    return;
  }
  new_window_rect = {m.start.x - m.ox, m.start.y - m.oy, m.start.w, m.start.h};
  draw_rubber_band(0, m.ox, m.oy, m.points, m.count, m.rings);
  m.shown = !m.shown;
}

// The offsets for the pointer's travel (start minus now), snapped and kept
// within the limits.
void place(Move& m, int32_t dx, int32_t dy) {
  int32_t x = m.start.x - dx, y = m.start.y - dy;
  if (!m.points) {
    x = snap_to_grid(m.start.x - grid_origin_x - dx) + grid_origin_x;
    y = snap_to_grid(m.start.y - grid_origin_y - dy) + grid_origin_y;
  }
  const Limits& l = m.limits;
  if (l.x_on()) x = std::max(std::min(x, l.max_right - m.start.w), l.min_x);
  if (l.y_on()) y = std::max(std::min(y, l.max_top - m.start.h), l.min_y);
  m.ox = m.start.x - x, m.oy = m.start.y - y;
  if (m.points) m.ox = snap_to_grid(m.ox), m.oy = snap_to_grid(m.oy);
}

void unmark_drop_target(Move& m) {
  if (m.drop_window) (void)show_drop_target(m.drop_window, m.drop_object, -1, kDropClear);
  m.drop_window = 0, m.drop_object = -1;
}

// The list element under the pointer in window w becomes the drop target.
void mark_drop_target(Move& m, window_rec* w, const PointerTrack& t) {
  draw_env* env = alloc_env();
  int32_t object = -1, element = -1;
  if (select_window_area(w->tree, 0) == 0) {
    // hit_object tests the press position: the pointer stands in for it.
    PressPosition& press = last_press_position();
    const PressPosition saved = press;
    press = {t.x - drawing_state().origin_x, t.y - drawing_state().origin_y};
    (void)hit_object(w, &object, &element, kHitAny);
    press = saved;
  }
  free_env(env);
  const int32_t window = w->window;
  if (m.drop_window == window && m.drop_object == object) {
    if (object >= 0) (void)show_drop_target(window, object, element, element >= 0 ? kDropMark : kDropClear);
    return;
  }
  unmark_drop_target(m);
  if (object < 0 || element < 0) return;
  if (show_drop_target(window, object, element, kDropMark) >= 0) m.drop_window = window, m.drop_object = object;
}

// Over a window of ours other than the source, a drop is allowed and a list
// there shows where it lands; over the desktop too; over another program's
// window it is not (cursor 18).
void show_drop_place(Move& m, const PointerTrack& t) {
  platform::Display* d = screen_state().display.get();
  if (!d) return;
  const platform::WindowHit hit = d->window_at({t.x, screen_state().height_1 - t.y});
  const window_rec* source = m.object ? find_window_of_obj(m.object) : nullptr;
  window_rec* over = hit.kind == platform::HitKind::Own ? find_window_by_handle(int32_t(hit.window)) : nullptr;
  const bool own_copy = over && m.copy_window && over->window == m.copy_window;
  if (hit.kind == platform::HitKind::Own && !own_copy && (!source || int32_t(hit.window) != source->window) &&
      over && over->tree) {
    m.no_drop = test_state_flag(kFlagNoDropCursor);
    set_cursor_form(m.no_drop ? kCursorNoDrop : kCursorOwnForm);
    mark_drop_target(m, over, t);
    return;
  }
  unmark_drop_target(m);
  m.no_drop = hit.kind != platform::HitKind::Own && hit.kind != platform::HitKind::Desktop;
  switch (hit.kind) {
    case platform::HitKind::Own: set_cursor_form(kCursorMove); break;
    case platform::HitKind::Desktop: set_cursor_form(kCursorMove); break;
    default: set_cursor_form(kCursorNoDrop); break;
  }
}

// Offsets count from the press point, also when a drag began only once the
// pointer had left it.
void follow(Move& m, PointerTrack& t, int32_t x0, int32_t y0) {
  place(m, x0 - t.x, y0 - t.y);
  draw_outline(m);
  // A drag begun only once the pointer had left the press is over a place already.
  if (m.drag_drop) show_drop_place(m, t);
  while (!t.done) {
    // The place where the move ended counts too, unless it was cancelled.
    if (track_step(t) && !t.cancelled) {
      if (m.shown) draw_outline(m);
      if (m.drag_drop) show_drop_place(m, t);
      place(m, x0 - t.x, y0 - t.y);
      draw_outline(m);
    }
    // A list under the pointer scrolls while the pointer rests at its edge.
    if (m.drop_window && !t.done) (void)show_drop_target(m.drop_window, m.drop_object, -1, kDropScroll);
    track_wait(t);
  }
  if (m.shown) draw_rubber_band(kRubberBandErase, 0, 0, nullptr, 0, 0);
}

// What a move changes of the state flags, restored at its end.
class FlagScope {
 public:
  FlagScope() {
    for (size_t k = 0; k < std::size(kFlagsSetDuring); ++k) {
      was_[k] = test_state_flag(kFlagsSetDuring[k]);
      set_state_flag(kFlagsSetDuring[k]);
    }
    was_cleared_ = test_state_flag(kFlagClearedDuring);
    clear_state_flag(kFlagClearedDuring);
  }
  ~FlagScope() {
    for (size_t k = 0; k < std::size(kFlagsSetDuring); ++k)
      if (!was_[k]) clear_state_flag(kFlagsSetDuring[k]);
    if (was_cleared_) set_state_flag(kFlagClearedDuring);
  }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  int was_[std::size(kFlagsSetDuring)] = {};
  int was_cleared_ = 0;
};

// The drawing state of a move: XOR on the whole screen from origin 0, the
// pointer captured by the top window; all put back at the end.
class MoveDrawing {
 public:
  MoveDrawing() : env_(alloc_env()), mode_(server_draw_mode), form_(current_cursor()), style_(line_state().style) {
    DrawingState& ds = drawing_state();
    ds.origin_x = ds.origin_y = 0;
    ds.clip_on = 0;
    (void)set_draw_mode(kXorMode);
    (void)set_line_style(0);
    platform::Display* d = screen_state().display.get();
    window_rec* w = top_window();
    if (d && w && d->capture() == platform::kNoWindow) captured_ = d->capture_pointer(platform::WindowId(w->window));
  }
  ~MoveDrawing() {
    (void)set_draw_mode(mode_);
    (void)set_line_style(style_);
    set_cursor_form(form_);
    if (captured_) (void)screen_state().display->release_capture();
    free_env(env_);
  }
  MoveDrawing(const MoveDrawing&) = delete;
  MoveDrawing& operator=(const MoveDrawing&) = delete;

 private:
  draw_env* env_;
  int32_t mode_, form_, style_;
  bool captured_ = false;
};

// A dragged window is shown by a copy that follows the pointer; without one
// the rubber band shows the move.
void start_copy(Move& m) {
  int32_t rsc = -1;
  const int32_t window = CreateTransparentCopy(m.object, &rsc, m.start, nullptr, 0, nullptr);
  const window_rec* w = window > 0 ? find_window_by_handle(window) : nullptr;
  if (!w || !w->tree) return;
  m.copy_window = window;
  m.copy_x = w->tree->x, m.copy_y = w->tree->y;
}

// The window of the drag image: around the picture, wide enough for the
// label, centred on the pointer (under touch vertically as well).
QeRect image_window_rect(const PointerTrack& t) {
  const DragImage& d = drag_image();
  const int32_t line = std::max(font_state().height, 1);
  int32_t w = 0, h = 0;
  if (d.pixels.empty()) {
    h = 2 * line;
  } else {
    w = h = d.size <= 32 ? kImageWindowSmall : d.size + kImageMargin;
  }
  if (!d.label.empty()) {
    const int32_t label = measure_text(d.label.c_str(), -1, 0);
    const int32_t image = d.pixels.empty() ? 0 : d.size;
    if (label > image + kLabelMargin) w = std::max(w, label + kLabelMargin);
  }
  w = std::max(w, 2 * line);
  const int32_t y = pointer_mode() == kPointerTouch ? t.y - h / 2 : t.y - h;
  return {t.x - w / 2, y, w, h};
}

void start_image(Move& m, const PointerTrack& t) {
  int32_t rsc = -1;
  const QeRect r = image_window_rect(t);
  const int32_t window = CreateTransparentCopy(nullptr, &rsc, r, nullptr, 0, nullptr);
  window_rec* w = window > 0 ? find_window_by_handle(window) : nullptr;
  if (!w || !w->tree) return;
  w->flags |= kWindowDragImage;
  m.copy_window = window;
  m.copy_x = w->tree->x, m.copy_y = w->tree->y;
}

// The caret of a moved tree goes off at once rather than at its next blink.
void caret_off(const obj_rec* object) {
  const window_rec* w = object ? find_window_of_obj(object) : nullptr;
  CaretRecord& c = caret_record();
  if (!w || !c.owner || c.owner != w->tree || !caret_is_shown()) return;
  c.last_tick -= kCaretBackMs;
  cursor_blink(nullptr, kCaretTick);
}

int32_t finish(Move& m, const PointerTrack& t, int32_t* x_place, int32_t* y_place) {
  if (t.cancelled) m.ox = m.oy = 0;
  if (t.cancelled && m.line) move_line_to(m, m.line_start);
  if (m.points) new_window_rect = {m.ref_x - m.ox, m.ref_y - m.oy, 1, 1};
  else new_window_rect = {m.start.x - m.ox, m.start.y - m.oy, m.start.w, m.start.h};
  const bool moved = (m.ox || m.oy) && !t.cancelled;
  if (moved) {
    event_position().x1 = m.start.x - m.ox;
    event_position().y1 = m.start.y - m.oy;
  }
  const int32_t rx = m.points ? t.x + m.centre_x : new_window_rect.x;
  const int32_t ry = m.points ? t.y + m.centre_y : new_window_rect.y;
  if (x_place) *x_place = rx;
  if (y_place) *y_place = ry;
  return moved && !m.no_drop ? 1 : 0;
}

int32_t run_move(Move& m, int32_t* x_place, int32_t* y_place) {
  FlagScope flags;
  PointerTrack t = start_track();
  t.bottom = std::max(t.bottom, t.bottom + m.centre_y);
  MoveDrawing drawing;
  set_cursor_form(kCursorMove);
  new_window_rect = {-1, -1, -1, -1};
  const int32_t x0 = t.x, y0 = t.y;
  const bool window_drag = m.object && m.object->typ == QE_FIRSTOBJECT && t.pressed;
  if (window_drag && !drag_started(t)) {
    t.cancelled = true;
    return finish(m, t, x_place, y_place);
  }
  if (window_drag) start_copy(m);
  else if (m.use_image) start_image(m, t);
  follow(m, t, x0, y0);
  // Judged before the copy goes: closing it may set the pointer's shape.
  // The place the pointer was last over judged it already.
  m.no_drop = m.no_drop || current_cursor() == kCursorNoDrop;
  unmark_drop_target(m);
  reset_drop_scrolling();
  if (m.copy_window) {
    end_temp_move(m.copy_window);
    m.copy_window = 0;
  }
  const int32_t result = finish(m, t, x_place, y_place);
  return result;
}

}  // namespace

int32_t move_box(int32_t x, int32_t y, int32_t width, int32_t height, int32_t min_x, int32_t min_y,
                 int32_t max_right, int32_t max_top, int32_t* x_place, int32_t* y_place, obj_rec* object,
                 const outline_point* points, int32_t count) {
  if (test_state_flag(kFlagNoMove)) return 0;
  rubber_band_restored = 0;
  if (server_protocol_on()) write_protocol_line("move_box()");
  const int was_moving = test_state_flag(kFlagMoving);
  set_state_flag(kFlagMoving);
  if (width == -1 && height == -1 && !object) {
    const int32_t r = system_move();
    if (!was_moving) clear_state_flag(kFlagMoving);
    return r;
  }
  Move m;
  decode_grid(min_x, &m.limits.min_x);
  m.limits.min_y = min_y, m.limits.max_right = max_right, m.limits.max_top = max_top;
  // A marked object stands for its whole tree.
  if (object && (object->stat & kStatMarked)) object = tree_head(object);
  m.object = object;
  m.start = {x, y, fit_size(width), fit_size(height)};
  m.points = points && count > 0 ? points : nullptr;
  m.count = m.points ? count : 0;
  read_point_header(m);
  m.rings = !m.points && m.start.w > 4 && m.start.h > 4 ? 3 : 1;
  if (object && (object->typ == QE_H_LINE || object->typ == QE_V_LINE)) {
    const obj_rec* tree = tree_head(object);
    if (tree && !(tree->attr & kAttrNoLayout)) {
      m.line = object;
      m.line_start = object->typ == QE_V_LINE ? object->x : object->y;
    }
  }
  const obj_rec* tree = object ? tree_head(object) : nullptr;
  m.drag_drop = window_event_mode > 0 || (tree && tree->event_mode > 0);
  // A tree in an editing mode moves its objects without the drag image.
  m.use_image = drag_image().present() && !(tree && tree->event_mode) && !m.line;
  int32_t result = 0;
  if (void* work = mem_alloc(kMoveWorkBytes)) {
    proto_obj_event("\x0cMoveEventProc()", object, 0);
    caret_off(object);
    result = run_move(m, x_place, y_place);
    (void)mem_free(work);
    proto_obj_event("\x9dMoveEventProc() = %ld", object, result);
  } else {
    error_word = kAllocErrorWord;
  }
  grid_origin_x = grid_origin_y = 0;
  forget_rubber_band();
  clear_drag_image();
  if (!was_moving) clear_state_flag(kFlagMoving);
  return result;
}

int32_t move_box(obj_rec* line, int32_t lo, int32_t hi) {
  if (!line || (line->typ != QE_H_LINE && line->typ != QE_V_LINE)) return 0;
  const bool vertical = line->typ == QE_V_LINE;
  const int32_t w = std::max(line->width, 1), h = std::max(line->height, 1);
  // Only the line's own axis is limited: the other pair limits nothing.
  if (vertical) return move_box(line->x, line->y, w, h, lo, 0, hi + w, 0, nullptr, nullptr, line, nullptr, 0);
  return move_box(line->x, line->y, w, h, 0, lo, 0, hi + h, nullptr, nullptr, line, nullptr, 0);
}

bool in_interaction_rect(int32_t x, int32_t y) {
  const QeRect& r = new_window_rect;
  return r.w > 0 && r.h > 0 && x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

}  // namespace qe
