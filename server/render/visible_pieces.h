// Visible pieces: every primitive splits its rectangle into the parts of its
// window that nothing covers (windows above it, their shadows, opaque objects
// drawn later in the same tree) and that lie inside the clip, the object area,
// the update rectangles and the top shadow display, then draws piece by piece.
// Also the clip and the drawing origin.
//
// The clip (`clip_rect`, `clip_on`, `clip_limit`), the drawing origin
// (`draw_origin_x`/`draw_origin_y`), the object area and the index of the
// window drawn (`current_window`) live in DrawingState (server/forms/draw_env.h):
// clip, clip_on, clip_limit/clip_limit_on, origin_x/origin_y,
// object_area/object_area_on and target_window_index.
#pragma once
#include <cstdint>

#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"

namespace qe {

struct display_rec;
struct obj_rec;
struct window_rec;

// The clip, origin, object area and window drawn under the names drawing
// code knows them by; each is the DrawingState field, not a copy.
inline QeRect& clip_rect() { return drawing_state().clip; }
inline int32_t& clip_on() { return drawing_state().clip_on; }
// Null while no clip limit applies.
inline const QeRect* clip_limit() {
  const DrawingState& s = drawing_state();
  return s.clip_limit_on ? &s.clip_limit : nullptr;
}
inline int32_t& draw_origin_x() { return drawing_state().origin_x; }
inline int32_t& draw_origin_y() { return drawing_state().origin_y; }
inline QeRect& object_area() { return drawing_state().object_area; }
inline int32_t& object_area_on() { return drawing_state().object_area_on; }
inline int32_t& current_window() { return drawing_state().target_window_index; }

// Result half and work half of the piece buffer.
inline constexpr int32_t kPieceCapacity = 1000;

// 2 x kPieceCapacity rectangles, made on first use: 0..999 the result,
// 1000..1999 the work list of the split.
extern QeRect* visible_pieces;
// Valid rectangles at the start of visible_pieces.
extern int32_t visible_count;
// While set, visible_rects returns the current list unchanged and the
// primitives cut each piece to their own rectangle.
extern int32_t pieces_preset;
// The object being drawn; objects later in its tree cover it. Null: none.
extern obj_rec* current_object;
// 1: windows above the drawn one are subtracted (the normal case).
extern int32_t cover_by_windows;
// Update rectangles every piece is cut to while update_count > 0.
extern const QeRect* update_rects;
extern int32_t update_count;

// Whether an object of the type covers what lies below it (state flags 66,
// 107 and 116 widen the set).
bool cover_types(int32_t type);

// The pieces of {x, y, w, h} (screen coordinates, y upwards) in the window of
// stack index `window`; they are left at the start of visible_pieces.
int32_t visible_rects(int32_t x, int32_t y, int32_t w, int32_t h, int32_t window);
// visible_rects for current_window.
int32_t visible_rects_rec(const QeRect& r);
// The same after adding the drawing origin.
int32_t visible_rects_origin(const QeRect& r);
// A heap copy of the current pieces (null for none; free with mem_free) and
// their count.
QeRect* save_visible_rects(int32_t* count);
// Puts a saved list back as the current pieces (at most kPieceCapacity).
void restore_visible_rects(const QeRect* saved, int32_t count);
// The clip becomes piece n.
void clip_to_visible_rect(int32_t n);

// Sets clip_rect (cut to the clip limit and the object area) and selects it in
// the drawing target; null selects the whole screen. Nothing under state flag 311.
void set_clip(const QeRect* r);
void set_clip_xywh(int32_t x, int32_t y, int32_t w, int32_t h);
// 1: clip_rect applies again, 0: the whole screen. The previous state.
int32_t set_clip_on(int32_t flag);
// Selects the clip state as it is (clip_rect when on, else the whole screen)
// in the drawing target again.
void reselect_clip();
// Whether the drawing target's clip is the clip state as reselect_clip
// selects it and holds all of `box`.
bool clip_in_force_holds(const QeRect& box);

// Puts the software target's own clip back at the end of a scope that sets
// clips piece by piece: reselecting the clip state would open it to the whole
// screen, beyond a shadow display's rectangle.
class KeepDisplayClip {
 public:
  KeepDisplayClip();
  ~KeepDisplayClip();
  KeepDisplayClip(const KeepDisplayClip&) = delete;
  KeepDisplayClip& operator=(const KeepDisplayClip&) = delete;

 private:
  display_rec* display_;
  int32_t on_, x0_, y0_, x1_, y1_;
};

void set_draw_origin(int32_t x, int32_t y);
void reset_draw_origin();

// Stores the window's display state (0 normal, 2 minimised, 7 always shown);
// a non-zero state also makes it its task's last window.
void set_window_state(window_rec* w, int32_t state);
// The window the task's windows last changed state in, or last drawn into;
// 0 none.
int32_t task_last_window(int32_t task);
void note_task_last_window(int32_t task, int32_t window);

// The width by which an object's frame insets its covering rectangle.
int32_t object_frame_inset(const obj_rec* o);

}  // namespace qe
