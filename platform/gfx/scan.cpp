// Polygon and disc scan conversion: pixel centres inside the shape, the
// top-left rule on its edges. An edge covers the rows whose centre y lies in
// [top, bottom) of the edge; on a row, the pixels from the first centre at or
// right of one crossing up to the last centre left of the next are inside.
// Crossings are computed exactly (128-bit), so vertices on pixel centres
// decide ties by the rule and not by rounding.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gfx/raster.h"

namespace qe::platform::gfx {
namespace {
struct Edge {
  int64_t row0, row1;  // rows covered, inclusive
  // The first pixel column at or right of the crossing on the current row is
  // ceil(num / den); num grows by `step` per row. Kept as x = q, remainder r:
  // num = q * den - r with 0 <= r < den.
  int64_t den;
  int64_t step_q, step_r;  // step = step_q * den + step_r, 0 <= step_r < den
  int64_t q, r;
  // Coordinates kept to start the edge on any row.
  int64_t x0, y0, dx;
  int64_t dy;  // den / kSubpixel
};

void start_edge(Edge& e, int64_t row) {
  // num(row) = x0 * dy + (row * S - y0) * dx, in units of 1/(dy S) pixel.
  const i128 num = i128{e.x0} * e.dy + (i128{row} * kSubpixel - e.y0) * e.dx;
  const i128 q = ceil_div(num, e.den);
  e.q = int64_t(q);
  e.r = int64_t(q * e.den - num);
}

void next_row(Edge& e) {
  // num += step: q' = q + step_q + ceil((step_r - r) / den).
  e.q += e.step_q;
  const int64_t t = e.step_r - e.r;
  if (t > 0) {
    ++e.q;
    e.r = e.den - t;
  } else {
    e.r = -t;
  }
}

}  // namespace

void fill_polygon(std::span<const FixedPoint> points, Coverage& out) {
  const Rect& bounds = out.bounds();
  if (points.size() < 3 || bounds.empty()) return;
  std::vector<Edge> edges;
  edges.reserve(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    FixedPoint a = points[i], b = points[(i + 1) % points.size()];
    if (a.y == b.y) continue;  // horizontal edges cross no row centre
    if (a.y > b.y) std::swap(a, b);
    Edge e{};
    e.row0 = int64_t(ceil_div(a.y, kSubpixel));
    e.row1 = int64_t(ceil_div(b.y, kSubpixel)) - 1;
    e.row0 = std::max<int64_t>(e.row0, bounds.top);
    e.row1 = std::min<int64_t>(e.row1, int64_t{bounds.bottom} - 1);
    if (e.row0 > e.row1) continue;
    e.x0 = a.x;
    e.y0 = a.y;
    e.dx = b.x - a.x;
    e.dy = b.y - a.y;
    e.den = e.dy * kSubpixel;
    const i128 step = i128{kSubpixel} * e.dx;
    e.step_q = int64_t(floor_div(step, e.den));
    e.step_r = int64_t(step - i128{e.step_q} * e.den);
    edges.push_back(e);
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.row0 < b.row0; });

  std::vector<Edge*> active;
  std::vector<int64_t> xs;
  size_t next = 0;
  int64_t row = edges.front().row0;
  while (next < edges.size() || !active.empty()) {
    if (active.empty()) row = std::max(row, edges[next].row0);
    while (next < edges.size() && edges[next].row0 <= row) {
      start_edge(edges[next], row);
      active.push_back(&edges[next]);
      ++next;
    }
    xs.clear();
    for (Edge* e : active) xs.push_back(e->q);
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) out.add(row, xs[i], xs[i + 1]);

    // Retire finished edges, step the others.
    size_t keep = 0;
    for (Edge* e : active) {
      if (e->row1 > row) {
        next_row(*e);
        active[keep++] = e;
      }
    }
    active.resize(keep);
    ++row;
  }
}

void fill_polygon(std::span<const Point> points, Coverage& out) {
  std::vector<FixedPoint> fixed(points.size());
  for (size_t i = 0; i < points.size(); ++i)
    fixed[i] = {int64_t{points[i].x} * kSubpixel, int64_t{points[i].y} * kSubpixel};
  fill_polygon(fixed, out);
}

void fill_disc(int64_t cx, int64_t cy, int64_t width, Coverage& out) {
  if (width <= 0) return;
  const Rect& bounds = out.bounds();
  // Rows: -w/2 <= dy < w/2.
  int64_t dy0 = -(width / 2), dy1 = (width + 1) / 2 - 1;
  dy0 = std::max(dy0, int64_t{bounds.top} - cy);
  dy1 = std::min(dy1, int64_t{bounds.bottom} - 1 - cy);
  for (int64_t dy = dy0; dy <= dy1; ++dy) {
    // Half chord c = sqrt(q) / 2; pixels -c <= dx < c.
    const int64_t q = width * width - 4 * dy * dy;
    if (q <= 0) continue;
    int64_t s = int64_t(std::sqrt(double(q)));
    while (s * s > q) --s;
    while ((s + 1) * (s + 1) <= q) ++s;
    const int64_t floor_c = s / 2;
    const int64_t ceil_c = s * s == q ? (s + 1) / 2 : s / 2 + 1;
    out.add(cy + dy, cx - floor_c, cx + ceil_c);
  }
}

}  // namespace qe::platform::gfx
