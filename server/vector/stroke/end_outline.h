// The shapes at the ends of wide lines: caps, arrow heads, end circles and diamonds.
#pragma once
#include <cstdint>
#include <vector>

#include "server/vector/geometry.h"
#include "server/vector/path_point.h"

namespace qe {

// Setback (along the line) and size of an end digit for a line w units wide (1/256 pixel).
void end_size(int end, int32_t w, int32_t* setback, int32_t* size);

// The points of end shape `end` at `tip` (the neighbour gives the line's direction, or
// without one the left and right ends do): with kSideLeft or kSideRight the half that
// starts at that side and runs to the shape's far point, else the whole shape from the
// left end round to the right end. w is the line width less its anti-aliased pixel.
// `edges` (or null) holds the points before the left and the right end on their chains:
// square ends point along the chains' mean direction. A square end with kSideOnly gives
// each asked chain end and a point half a width out past it.
int32_t end_outline(int end, uint32_t side, const GeoPoint& tip, const GeoPoint* neighbour, const GeoPoint& left,
                    const GeoPoint& right, int32_t w, std::vector<path_point>* out,
                    const GeoPoint* edges = nullptr);

}  // namespace qe
