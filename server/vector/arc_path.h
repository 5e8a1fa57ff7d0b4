// Ellipse and arc outlines: the half-ellipse table and the thinned outline points drawn
// from it, in 1/256 pixel with angles in 1/1000 degree.
#pragma once
#include <cstdint>

#include "server/vector/geometry.h"
#include "server/vector/path_point.h"

namespace qe {

// One entry of a half-ellipse table, relative to the centre. Byte 11 of the first entry
// is 1 when the table came from the heap and is to be freed after use.
struct ellipse_entry {
  int32_t x, y;
  uint8_t b8, b9, b10, owner;
};

// The right half of the ellipse of a box of width x height (each including one pixel of
// line): from (0, +ry) over (+rx, 0) to (0, -ry). Null when a radius exceeds 256,000,000
// or the table cannot be had.
ellipse_entry* ellipse_table(int32_t width, int32_t height, int32_t* count);
void release_ellipse_table(ellipse_entry* table);

// What an outline walk shares with its end corrections: the ellipse's centre and radii.
struct arc_work {
  int32_t cx, cy, rx, ry;
};

// Moves path[end] along the segment from path[previous] to where that line meets the ray
// from the centre through `direction`. 1 when moved; 0 when the lines are parallel.
int cut_path_end(const arc_work* work, const GeoPoint* direction, path_point* path, int32_t previous,
                 int32_t end);

// The outline of the ellipse in `box` {x, y, w, h}, or of its arc from `start` over `sweep`
// (0 = whole). Tangent mode 0: no angles; 1: angles and coarse spacing; other: angles.
// `out` holds the table's length times two plus four points. Returns the points written.
int32_t arc_path(const int32_t box[4], int32_t start, int32_t sweep, path_point* out, int tangent_mode,
                 arc_work* work);

}  // namespace qe
