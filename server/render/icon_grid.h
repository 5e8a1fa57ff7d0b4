// The desktop icons' grid: pitches from the screen size, the height kept free
// above the icons, and the snapping of a position to its cell. Grid
// positions count y down from the top of the screen.
#pragma once
#include <cstdint>

namespace qe {

struct IconGrid {
  int32_t column_pitch = 0;  // default pitches
  int32_t row_pitch = 0;
  int32_t label_height = 0;
  int32_t cell_width = 0;  // the current pitch, set by icon_grid_cell
  int32_t cell_height = 0;
};
IconGrid& icon_grid();
// Sets the default and the current pitch from the screen size.
void set_icon_grid();
// The height kept free above the icons.
int32_t& icon_top_reserve();

// Snaps (*x, *y) to the top left of its cell and gives the cell's size; any
// pointer may be null.
void icon_grid_cell(int32_t* x, int32_t* y, int32_t* width, int32_t* height);

// The work area with y counted down from the top of the screen.
struct TopDownRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
};
TopDownRect icon_work_area();

}  // namespace qe
