// Integer geometry of the vector engine: square roots, distances, angles in 1/1000
// degree, polar offsets, intersections and the nearest point of a path.
#pragma once
#include <cstdint>

#include "server/vector/path_point.h"

namespace qe {

// Entry v = floor(sqrt(v)) for v below 65,536; made once (at server start, or on first use).
extern const uint8_t* sqrt_table;
void make_sqrt_table();
// floor(sqrt(v)); 0 for v <= 0.
int32_t int_sqrt(int64_t v);

// floor(sqrt(1 + (i / 1000)^2) * 1000) and floor(atan(i / 1000) * 1000), i = 0..1000.
extern const uint16_t (&hypot_table)[1001];
extern const uint16_t (&atan_table)[1001];

struct GeoPoint {
  int32_t x, y;
};

int32_t point_distance(const GeoPoint* a, const GeoPoint* b);
// Direction in 1/1000 degree, 0..359,999 (0 along +x, 90,000 along +y).
int32_t vector_angle(int32_t dx, int32_t dy);
// rx * cos(angle), ry * sin(angle) for an angle in 1/1000 degree.
void polar_offset(int32_t angle, GeoPoint* out, int32_t rx, int32_t ry);

// Crossing of the infinite lines a1-a2 and b1-b2; 0 when parallel or both vertical.
int line_intersection(const GeoPoint& a1, const GeoPoint& a2, const GeoPoint& b1, const GeoPoint& b2,
                      GeoPoint* out);
// 1 when the segments cross within `tolerance` units.
int segments_intersect(const GeoPoint& a1, const GeoPoint& a2, const GeoPoint& b1, const GeoPoint& b2,
                       GeoPoint* out, int32_t tolerance);
// Segments of two points each, with the renderer's tolerance of half a pixel.
int segment_intersection(const GeoPoint* a, const GeoPoint* b, GeoPoint* out);

// The words of a graphic object that path_nearest_point reads: its origin.
struct ObjectOrigin {
  int32_t x, y;
};
// Arc length from the path's start to its point nearest to (px, py).
int32_t path_nearest_point(const ObjectOrigin* object, const path_point* points, int32_t count, int32_t px,
                           int32_t py, int32_t* distance, int32_t* x_out, int32_t* y_out, int32_t reach,
                           int32_t* found);

}  // namespace qe
