// Angle arithmetic and walks along point lists of the vector renderer (1/256 pixel,
// angles in 1/1000 degree), and the up/down edge marks of the polygon filler.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/vector/geometry.h"
#include "server/vector/path_point.h"

namespace qe {

inline constexpr int32_t kFullTurn = 360000;
inline constexpr uint8_t kEdgeDown = 4, kEdgeUp = 8;

// |a - b| across the 0/360,000 seam.
int32_t angle_difference(int32_t a, int32_t b);
// (r, 0) turned by the angle.
void polar_point(int32_t r, int32_t angle, int32_t* x, int32_t* y);

// The point at straight-line distance |d| from the first point (d > 0) or the last (d < 0),
// on the first segment that leaves that circle. Returns the number of points walked over
// before that segment (negated for d < 0), or the count when no point is that far (the
// near end is then moved |d| towards the far end).
int32_t point_at_distance(const path_point* points, int32_t count, int32_t d, int32_t* x, int32_t* y);
// The point on start-target at `distance` from `from`.
void point_on_segment(const GeoPoint& from, GeoPoint start, const GeoPoint& target, int32_t distance, int32_t* x,
                      int32_t* y);
// Index of the point just after the last-but-one whose distance to the reference (the last
// point when null) reaches `distance`, walking back; at least 1; count - 1 for short lists.
int32_t point_before_distance(const path_point* points, int32_t count, int32_t distance, const GeoPoint* reference);

void reverse_points(path_point* points, int32_t count);
void offset_points(path_point* points, int32_t count, int32_t dx, int32_t dy);
// Bounds in pixels of points in 1/256 pixel (unit 256) or pixels (unit 1), after adding the
// extra offsets (1/256 pixel); width and height at least 1.
void points_bounds(const path_point* points, int32_t count, QeRect* out, int unit, int32_t extra_x, int32_t extra_y);

// Byte 13 of every point of the closed outline: 4 on runs of edges going down, 8 going up.
void mark_edge_directions(path_point* points, int32_t count);

inline GeoPoint geo(const path_point& p) { return {p.x, p.y}; }
// vector_angle of a difference that may not fit 32 bits.
int32_t direction64(int64_t dx, int64_t dy);

}  // namespace qe
