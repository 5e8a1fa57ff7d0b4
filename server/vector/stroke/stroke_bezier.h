// The two offset chains of one smooth-curve segment of a wide line.
#pragma once
#include <cstdint>
#include <vector>

#include "server/vector/geometry.h"
#include "server/vector/path_point.h"

namespace qe {

// Control points as for flatten_bezier (quadratic when two of them coincide); h the half
// width. Without the end flag each chain keeps only its smooth middle run.
void stroke_bezier(const GeoPoint c[4], int32_t h, std::vector<path_point>* left, std::vector<path_point>* right,
                   int end_flag);

}  // namespace qe
