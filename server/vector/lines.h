// Thin lines of software surfaces: one-pixel lines in the display's colour and dash style,
// the phase of the dash pattern carried across the segments of a polyline.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"

namespace qe {

// The 30 dash patterns of 16 steps, step 0 in the top bit. Styles above 29 draw solid.
extern const uint16_t line_styles[30];
// Whether step `step` (mod 16) of `style` is drawn.
bool line_style_on(int style, int step);

// Server-wide dash state: the segment of the polyline being drawn (-1 outside one) and
// the 4-bit phase; the colour of the off steps (255 = left untouched).
extern int32_t segment_counter;
extern int32_t dash_phase;
extern int32_t dash_gap_colour;

// A point of a line's point list, x and y in pixels.
struct line_point {
  int32_t x, y, spare_a, spare_b;
};

// The end point (x1, y1) is not drawn. Returns 0.
int surface_line(display_rec* d, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Lines of other slopes than 0, 90 and 45 degrees, from the carried dash phase.
void surface_slope_line(display_rec* d, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// A point list as a one-pixel line, or as 2 x 2 blocks for line width 2 and more.
void plot_line_points(display_rec* d, const line_point* points, int32_t count, uint32_t colour);

}  // namespace qe
