// Polylines of software surfaces: the simple route through thin and two-pixel lines, and
// the anti-aliased route that traces the path into edge cells and draws them as coverage
// pixels.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"
#include "server/vector/edge_cells.h"
#include "server/vector/path_point.h"

namespace qe {

// Flags: 0x100 coordinates in 1/256 pixel (else whole pixels); 0x20 the points carry
// curve flags; other bits equal to 0x0E take the anti-aliased route. Returns 0.
int surface_polyline(display_rec* d, path_point* points, int32_t count, uint32_t flags);
// The edge cells of a path, from scratch slot 0 (release it there); null when there are
// none or no memory.
edge_cell* trace_aa_path(display_rec* d, path_point* points, int32_t count, int closed, uint32_t flags,
                         int32_t* out_count);
// Room in edge cells that tracing the path can take.
int32_t estimate_path_pixels(const path_point* points, int32_t count);
// Draws traced cells as coverage pixels in the display's colour.
void draw_aa_pixels(edge_cell* cells, display_rec* d, int32_t count);

}  // namespace qe
