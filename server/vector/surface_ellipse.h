// Ellipses, arcs and pie segments in a box of a software surface.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"

namespace qe {

// Draws into the box (x, y, w, h) in whole pixels (a negative size extends left or up);
// angles in 1/1000 degree, sweep 0 = whole ellipse. Fill -1 = none; pen -1 = no outline
// when a fill is given; with neither, the outline takes the surface's colour.
// 1 when drawn, 0 for an empty box.
int surface_ellipse(display_rec* d, int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep,
                    int32_t fill, int32_t pen);

// The outline pixels of the circle in the box (0, 0)..(d - 1, d - 1), d = 0..31.
struct circle_pixels {
  int32_t count;
  int8_t xy[84][2];
};
extern const circle_pixels circle_pixel_table[32];

}  // namespace qe
