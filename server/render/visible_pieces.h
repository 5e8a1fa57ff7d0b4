// Visible pieces: every primitive splits its rectangle into the parts of its
// window that nothing covers (windows above it, their shadows, opaque objects
// drawn later in the same tree) and that lie inside the clip, the object area,
// the update rectangles and the top shadow display, then draws piece by piece.
// Also the clip, the drawing origin and the scrolling of a window area.
//
// The clip (`clip_rect`, `clip_on`, `clip_limit`), the drawing origin
// (`draw_origin_x`/`draw_origin_y`), the object area and the index of the
// window drawn (`current_window`) live in DrawingState (server/forms/draw_env.h):
// clip, clip_on, clip_limit/clip_limit_on, origin_x/origin_y,
// object_area/object_area_on and target_window_index.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct window_rec;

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
// Comparator the scrolling sorts its pieces with instead of the one its
// direction picks; null: by direction.
extern int (*scroll_compare)(const void*, const void*);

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

void set_draw_origin(int32_t x, int32_t y);
void reset_draw_origin();

// Stores the window's display state (0 normal, 2 minimised, 7 always shown);
// a non-zero state also makes it its task's last window.
void set_window_state(window_rec* w, int32_t state);
// The window the task's windows last changed state in; 0 none.
int32_t task_last_window(int32_t task);

// Window scrolling: direction codes and the area moved.
inline constexpr int32_t kScrollLeft = -11;   // content moves right
inline constexpr int32_t kScrollRight = -12;  // content moves left
inline constexpr int32_t kScrollUp = -13;     // content moves towards smaller y
inline constexpr int32_t kScrollDown = -14;   // content moves towards larger y
struct ScrollArea {
  int32_t x, y, w, h;  // window coordinates, added to the drawing origin
  int32_t code;        // kScrollLeft .. kScrollDown
  int32_t distance;
};
// Fill colour for the uncovered strip: -1 the window background, kNoScrollFill none.
inline constexpr int32_t kNoScrollFill = -2;
// At most this many scrolled areas are recorded per piece.
inline constexpr int32_t kScrollRecords = 499;
// Scrolls the area of the window of stack index `window` piece by piece; the
// uncovered strips are filled with `fill` and regenerated. The pieces scrolled.
int32_t scroll_window_area(const ScrollArea& area, int32_t window, int32_t fill);
// The scrolled areas of the last piece scrolled (for tests and the refresh).
int32_t scrolled_area_count();

// The width by which an object's frame insets its covering rectangle.
int32_t object_frame_inset(const obj_rec* o);

}  // namespace qe
