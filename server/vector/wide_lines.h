// Lines in the display's line width, and the sizes of line ends.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"

namespace qe {

// 0 when drawn, 1 when nothing was drawn. The far end pixel is left out.
int surface_wide_line(display_rec* d, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Length along the line and width across it (1/256 pixel) of line end style n (5..9),
// given as n * 0x1000 or n * 0x100000; a shape record shortens styles 6, 7 and 8.
void line_end_size(int32_t width, int32_t style, int32_t* length, int32_t* width_out, const void* shape);

}  // namespace qe
