// The outlines a move or resize shows while it runs: XOR rectangles and point
// lists over the screen (drawn twice they disappear), and the grid that
// positions snap to.
#pragma once
#include <cstdint>

namespace qe {

// One record of an outline point list: kind 1 a line to this point, 2 a
// rectangle from the previous point to this one; a first record of kind 64
// is a header with the reference point.
struct outline_point {
  uint8_t kind;
  uint8_t pad[3];
  int32_t x, y;
};
static_assert(sizeof(outline_point) == 12);
inline constexpr uint8_t kOutlineLine = 1, kOutlineRect = 2, kOutlineHeader = 64;
inline constexpr int32_t kRubberBandErase = -99;

// Snapping step (below 2: none) and the origin snapping is relative to.
extern int32_t grid_size;
extern int32_t grid_origin_x, grid_origin_y;
// Toggled by every drawing of the rubber band.
extern int32_t rubber_band_shown;
// Set once mode -99 drew the last outline again; blocks further drawing
// until the move ends (forget_rubber_band).
extern int32_t rubber_band_restored;

// The nearest multiple of grid_size; the value itself below a grid of 2.
int32_t snap_to_grid(int32_t value);
// XOR dotted rectangles on the screen (server coordinates, y up): as many
// nested rings as the design's focus width. 1 drawn, 0 nothing drawn.
int32_t focus_outline(int32_t x, int32_t y, int32_t width, int32_t height);
// Mode -99 draws the saved outline once more (erasing it); any other mode
// saves its arguments and draws the point list shifted back by the offsets,
// or `rings` nested rectangles of new_window_rect.
void draw_rubber_band(int32_t mode, int32_t offset_x, int32_t offset_y, const outline_point* points, int32_t count,
                      int32_t rings);
// The resize outline of new_window_rect for a frame part.
void size_outline(int32_t part, int32_t rings);
// Ends a move's outline: the saved outline, the restored mark and the shown
// toggle are cleared.
void forget_rubber_band();

}  // namespace qe
