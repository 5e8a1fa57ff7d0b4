// The halo and line that show a marked polyline of a graphic box.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"
#include "server/vector/path_point.h"
#include "server/vector/standin_raster.h"

namespace qe {

// Draws the points (a block from mem_alloc, freed here) twice: a wide translucent
// halo of twice the marker width, then a thin line over it.
void draw_marked_outline(display_rec* surface, path_point* points, int32_t count, int32_t marker_width,
                         const figure_style* vs);

}  // namespace qe
