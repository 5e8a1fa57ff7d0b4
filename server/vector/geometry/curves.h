// Smooth-curve polygons: the handles of a segment, Bezier flattening and the flattened copy
// of a whole path.
#pragma once
#include <cstdint>

#include "server/vector/geometry.h"
#include "server/vector/path_point.h"

namespace qe {

inline constexpr uint8_t kCurvePoint = 0x20;  // byte 14: a smooth-curve point
inline constexpr uint32_t kPathCurves = 0x20; // path flag: the points are smooth-curve points
inline constexpr int kFlagPathStart = 224;    // state flag: the first flattened point is always kept

// Handles of the segment from point i to i + 1 (wrapping): bit 0 when the start handle is
// pulled out, bit 1 the end handle; 0 for a straight segment.
int curve_handles(const path_point* points, int32_t count, int32_t index, GeoPoint* start_handle,
                  GeoPoint* end_handle);

// Steps of the curve through the control points: A from the largest coordinate difference.
int32_t bezier_steps(const GeoPoint c[4]);
// Writes the flattened curve after `previous` (the point before out[0], or null) and returns
// the count; out holds bezier_steps + 1 points.
int32_t flatten_bezier(const GeoPoint& start, const GeoPoint& start_handle, const GeoPoint& end_handle,
                       const GeoPoint& end, path_point* out, const path_point* previous);

// A heap copy of the path (with its closing segment when closed) whose smooth-curve
// segments are flattened; null (reported) when memory runs out. Free with mem_free.
path_point* flatten_path(const path_point* points, int32_t count, int closed, uint32_t flags, int32_t* count_out);

// The run around the middle point whose segment directions change by at most 45 degrees
// from one segment to the next: returns its length in points, its first index in *start.
int32_t straight_middle(const path_point* points, int32_t count, int32_t* start);

}  // namespace qe
