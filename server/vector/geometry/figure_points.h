// Point transforms applied to a figure before it is drawn.
#pragma once
#include <cstdint>

#include "server/vector/path_point.h"
#include "server/vector/standin_raster.h"

namespace qe {

inline constexpr uint32_t kFigureBoxOutline = 0x60000;  // the figure is drawn as its box
inline constexpr int32_t kEllipseType = 14;

// Heap copy (free with mem_free) of the figure's points with 255 in byte 12, or with the
// box flags the eight-point closed box: corners, and side midpoints of sides 20 or longer.
path_point* figure_points(const path_point* points, int32_t count, uint32_t flags, int32_t type, int32_t* count_out);

// x (or y) of points [first, end) times num / den.
void stretch_points_x(int32_t num, int32_t den, path_point* first, path_point* end);
void stretch_points_y(int32_t num, int32_t den, path_point* first, path_point* end);

// The group transform of the element: x and y times the element factors when their bits
// are set, the element offset added, then turned about the element centre by its angle
// (which each point's aux word gains).
void element_transform_points(const figure_style* state, path_point* points, int32_t count);
// View offset taken off (unless the state is bounded) and the view zoom applied (its
// denominator times 256 for 1/256-pixel coordinates); a coordinate whose product would
// not fit is held at the largest that does. Returns whether the state is bounded.
int zoom_points(const figure_style* state, path_point* points, int32_t count);

}  // namespace qe
