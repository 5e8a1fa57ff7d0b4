// Wide lines as filled outlines: the two offset chains at half the line width, the joins
// at the corners, the line ends, and the assembly for the polygon filler.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"
#include "server/vector/path_point.h"
#include "server/vector/standin_raster.h"

namespace qe {

inline constexpr int kStrokeCurves = 32;  // curve flag: the points are smooth-curve points

// The outline of the path drawn `width` wide (1/256 pixel) in the display's line style:
// for open paths one loop (*first = the left chain's points), for closed paths two loops
// (bit 0x80 of byte 13 ends each). `ellipse` (any non-null box) marks an ellipse outline
// whose points carry their own direction. When asked, the centre line after the end
// shortening is handed back (free both with mem_free). Null, reported, when memory runs out.
// With `aspect`, directions are measured as its stretch will draw the figure.
path_point* stroke_outline(const display_rec* d, const path_point* points, int32_t count, const int32_t* ellipse,
                           int32_t* first, int32_t* second, int curve_flag, path_point** centre_line,
                           int32_t* centre_count, int32_t width, const figure_style* aspect = nullptr);

}  // namespace qe
