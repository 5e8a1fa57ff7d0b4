// Moving and resizing with the pointer: move_box drags a rectangle, an
// outline of points or a window tree's outline; size_box drags an edge or
// corner. Both follow pointer and keys until the move ends and leave the
// result in new_window_rect and in their result places.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct window_rec;
struct area_rec;
struct outline_point;

// size_box frame parts beyond frame_hit_test's 0..7, and its flag bits.
inline constexpr int32_t kSizeWholeWindow = 10;
inline constexpr uint32_t kSizeKeyboard = 0x80000000u;  // started from the keyboard
inline constexpr uint32_t kSizeLive = 0x40000000u;      // the object argument is ignored
inline constexpr uint32_t kSizeInArea = 0x100;          // the result places hold the allowed area
inline constexpr uint32_t kSizeListScroll = 0x200;      // an icon list under the pointer scrolls
inline constexpr int32_t kSizeTopWindow = 3;            // kind: the top window is sized
inline constexpr int32_t kMoveWorkBytes = 8000;

// Moves the rectangle {x, y, width, height} (server coordinates) or the
// point list with the pointer. min_x carries the grid size in its high 16
// bits; a limit pair whose maximum is not above its minimum limits nothing.
// Width and height -1 without an object: the top window is moved by the
// platform. A drag image present (and no tree in an editing mode) is shown
// in a window that follows the pointer; in a drag and drop the list under
// the pointer shows the drop position. 1 when something moved and landed
// on an allowed place (not another program's window), else 0.
int32_t move_box(int32_t x, int32_t y, int32_t width, int32_t height, int32_t min_x, int32_t min_y,
                 int32_t max_right, int32_t max_top, int32_t* x_place, int32_t* y_place, obj_rec* object,
                 const outline_point* points, int32_t count);

// A splitter line dragged from its press: it moves live with its neighbours
// between lo and hi (its x, or y for a horizontal line). 1 when it moved.
int32_t move_box(obj_rec* line, int32_t lo, int32_t hi);

// Sizes the rectangle by the frame part's edges. With kSizeInArea the four
// result places hold the allowed area on entry. Non-zero when the rectangle
// changed; the places get the new rectangle (all -1 when none was made).
int32_t size_box(uint32_t part, int32_t x, int32_t y, int32_t width, int32_t height, int32_t min_width,
                 int32_t min_height, int32_t* x_place, int32_t* y_place, int32_t* w_place, int32_t* h_place,
                 int32_t kind, obj_rec* object);

// Whether size_box runs now: an interactive resize or a rubber band.
bool interactive_resize_running();

// Lays the window out to new_window_rect during a live resize and leaves
// the window's new frame rectangle there. 0; -1 for a window without a tree.
int32_t apply_window_resize(window_rec* w, area_rec* areas);

// Whether a move or resize has left its rectangle in new_window_rect (the
// interaction rectangle, server coordinates) and (x, y) lies in it.
bool in_interaction_rect(int32_t x, int32_t y);

}  // namespace qe
