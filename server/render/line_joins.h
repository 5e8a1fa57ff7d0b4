// Vector line objects: a line joined with the partner lines that touch or
// cross it into one polyline, handed to the renderer as a temporary graphic
// box of vector elements.
#pragma once
#include <cstdint>
#include <vector>

#include "library/vectors/vector.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// A point of the polyline, in hundredths of a pixel.
struct line_point {
  int32_t x, y;
  bool operator==(const line_point&) const = default;
};
// The ordering of junction points along a horizontal (x) or vertical (y)
// line, for qe_sort: negative, 0 or positive.
int compare_x(const void* a, const void* b);
int compare_y(const void* a, const void* b);

// The temporary graphic box of a joined line: its element list and the outer
// rectangle of the polyline (window coordinates, whole pixels).
struct line_gbox {
  std::vector<vector_element> elements;
  QeRect outer{};
};
// The element list of the polyline through `points` for line object `o`:
// figure start, pen, the gradient elements, then one point element for every
// further point.
line_gbox build_line_gbox(const obj_rec* o, const line_point* points, int32_t count);
// The polyline of a vector line (styles 48 and above) with its joins.
std::vector<line_point> joined_line_points(obj_rec* o);

}  // namespace qe
