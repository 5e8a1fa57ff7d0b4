// A path drawn one pixel wide as single pixels with coverage: the anti-aliased corners of
// frames are made this way from an arc.
#pragma once
#include <cstdint>

#include "server/vector/coverage_pixels.h"
#include "server/vector/path_point.h"

namespace qe {

// The pixels of the path's edge cells: each cell's pixel with its coverage and, when the
// edge runs between two pixels, the partner pixel with the rest (255 - coverage) right
// after it, each weighted by the edge's length inside the cell (a pixel met twice adds
// up). Pixels of coverage 0 are left out. Heap array (free with mem_free); null, reported, when memory runs out,
// and null with *count 0 for fewer than two points.
coverage_pixel* stroke_path(const path_point* points, int32_t count, int32_t* pixel_count);

}  // namespace qe
