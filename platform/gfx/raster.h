// Shared inside the drawing layer only: the rasterisers behind the line and
// shape primitives. Each writes the pixels a call covers into a Coverage (a
// set of row spans cut to the clip's bounds); the Canvas then paints that set
// once, so a raster operation reaches every pixel once per call.
//
// Geometry is in device pixels; a pixel's centre is its integer coordinate.
// Sampling follows one rule everywhere (polygons, wide lines, discs): a pixel
// belongs to a shape when its centre lies inside, or on a left or top edge
// (the top-left rule), so shapes sharing an edge never share a pixel.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gfx.h"

namespace qe::platform::gfx {

// Exact rounding divisions for the rasterisers' arithmetic (b > 0).
using i128 = __int128;
constexpr i128 floor_div(i128 a, i128 b) {
  const i128 q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
constexpr i128 ceil_div(i128 a, i128 b) { return -floor_div(-a, b); }

struct Span {
  int32_t y;
  int32_t x0, x1;  // [x0, x1)
};

class Coverage {
 public:
  // Pixels outside `bounds` are dropped as they come in.
  explicit Coverage(const Rect& bounds) : bounds_(bounds) {}
  const Rect& bounds() const { return bounds_; }

  // Adds the pixels [x0, x1) of row y (any coordinates; cut to the bounds).
  void add(int64_t y, int64_t x0, int64_t x1);
  void add_pixel(int64_t x, int64_t y) { add(y, x, x + 1); }

  // Sorts the spans by row and column and merges the ones that touch or overlap.
  void normalize();
  // Removes the pixels of `o`; both normalized.
  void subtract(const Coverage& o);
  // Adds the pixels of `o`.
  void unite(const Coverage& o);

  bool empty() const { return spans_.empty(); }
  const std::vector<Span>& spans() const { return spans_; }
  // The box around all spans; normalized only.
  Rect extent() const;

 private:
  Rect bounds_;
  std::vector<Span> spans_;
};

// A cosmetic pen's dash pattern: whether pattern position i (0 <= i < 24) is
// lit. Every period divides 24, so one position counter serves all styles.
inline constexpr uint32_t kPatternPeriod = 24;
// Null for Solid (and for Null, which draws nothing anyway).
const bool* dash_pattern(PenStyle style);

// The cosmetic line from a to b without b: max(|dx|, |dy|) pixels, one per
// step of the major axis, 8-connected. Pixel i lights when `pattern` is null
// or lights position (phase + i) mod 24. Returns the phase after the line.
// Work is bounded by the pixels inside out.bounds(), not the line's length.
uint64_t cosmetic_line(Point a, Point b, const bool* pattern, uint64_t phase, Coverage& out);

// Sub-pixel units of the polygon scan converter.
inline constexpr int64_t kSubpixel = 256;
struct FixedPoint {
  int64_t x, y;  // 1/kSubpixel pixel
};

// The pixels whose centres lie inside the closed figure through `points`
// (even-odd, top-left rule). Work is bounded by the rows inside out.bounds()
// times the edges crossing them, plus a sort of the edges.
void fill_polygon(std::span<const FixedPoint> points, Coverage& out);
// The same for whole-pixel vertices.
void fill_polygon(std::span<const Point> points, Coverage& out);

// A disc of diameter `width` centred on pixel c, sampled like a polygon.
void fill_disc(int64_t cx, int64_t cy, int64_t width, Coverage& out);

// The widest pen drawn; wider ones draw at this width (it covers any surface).
inline constexpr int32_t kMaxPenWidth = 1 << 20;

// The outline of a wide pen (width >= 2) along the path; a closed path joins
// its last point to its first and has no caps.
enum class PathShape : uint8_t { Open, Closed };
void stroke_wide(std::span<const Point> path, PathShape shape, int32_t width, LineCap cap,
                 LineJoin join, Coverage& out);

// The ellipse fitted into `box` (device, in order, not empty). The outline is
// the cosmetic one; `arc` limits it to the part counter-clockwise from the ray
// through arc->start to the one through arc->end (both included; equal rays
// give the whole outline). With `width` >= 2 each outline pixel becomes a disc
// of that diameter.
struct ArcRays {
  Point start, end;
};
void ellipse_outline(const Rect& box, const ArcRays* arc, const bool* pattern, int32_t width,
                     Coverage& out);
// The pixels strictly inside the cosmetic outline.
void ellipse_interior(const Rect& box, Coverage& out);

}  // namespace qe::platform::gfx
