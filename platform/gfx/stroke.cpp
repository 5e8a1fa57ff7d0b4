// Wide pens: each segment is a band of the pen's width centred on the line
// between the two pixel centres, ends and joints add their pieces (caps,
// bevel triangles, discs), and all pieces go into one coverage mask, so
// overlaps are painted once.
//
// Band corners are rounded to 1/256 pixel; everything after that is exact.
// With an even width the band's edges fall on pixel centres and the top-left
// rule decides: a horizontal line of width 4 on row y covers rows y-2..y+1.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gfx/raster.h"

namespace qe::platform::gfx {
namespace {

struct Vec {
  double x, y;
};

FixedPoint fixed(double x, double y) {
  return {std::llround(x * double(kSubpixel)), std::llround(y * double(kSubpixel))};
}

void fill_quad(const Vec (&v)[4], Coverage& out) {
  const FixedPoint p[4] = {fixed(v[0].x, v[0].y), fixed(v[1].x, v[1].y), fixed(v[2].x, v[2].y),
                           fixed(v[3].x, v[3].y)};
  fill_polygon(p, out);
}

void fill_triangle(Vec a, Vec b, Vec c, Coverage& out) {
  const FixedPoint p[3] = {fixed(a.x, a.y), fixed(b.x, b.y), fixed(c.x, c.y)};
  fill_polygon(p, out);
}

// A square of side w centred on pixel p (a square cap on a zero-length path).
void fill_square(Point p, int32_t w, Coverage& out) {
  const double h = w / 2.0;
  const Vec q[4] = {{p.x - h, p.y - h}, {p.x + h, p.y - h}, {p.x + h, p.y + h}, {p.x - h, p.y + h}};
  fill_quad(q, out);
}

}  // namespace

void stroke_wide(std::span<const Point> path, PathShape shape, int32_t width, LineCap cap,
                 LineJoin join, Coverage& out) {
  width = std::min(width, kMaxPenWidth);
  // Repeated points add nothing and have no direction.
  std::vector<Point> pts;
  pts.reserve(path.size());
  for (Point p : path)
    if (pts.empty() || !(pts.back() == p)) pts.push_back(p);
  bool closed = shape == PathShape::Closed;
  if (closed && pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
  if (pts.empty()) return;
  if (pts.size() == 1) {
    // A dot: round and square caps show it, flat ones have nothing to show.
    if (cap == LineCap::Round) fill_disc(pts[0].x, pts[0].y, width, out);
    if (cap == LineCap::Square) fill_square(pts[0], width, out);
    return;
  }
  if (pts.size() == 2) closed = false;  // there and back again: an open line

  const double h = width / 2.0;
  const size_t segments = closed ? pts.size() : pts.size() - 1;
  std::vector<Vec> dirs(segments);
  for (size_t i = 0; i < segments; ++i) {
    const Point a = pts[i], b = pts[(i + 1) % pts.size()];
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double len = std::hypot(dx, dy);
    dirs[i] = {dx / len, dy / len};
  }

  for (size_t i = 0; i < segments; ++i) {
    const Point a = pts[i], b = pts[(i + 1) % pts.size()];
    const Vec d = dirs[i], n{-d.y * h, d.x * h};
    Vec pa{double(a.x), double(a.y)}, pb{double(b.x), double(b.y)};
    if (!closed && cap == LineCap::Square) {
      if (i == 0) pa = {pa.x - d.x * h, pa.y - d.y * h};
      if (i + 1 == segments) pb = {pb.x + d.x * h, pb.y + d.y * h};
    }
    const Vec quad[4] = {{pa.x + n.x, pa.y + n.y},
                         {pb.x + n.x, pb.y + n.y},
                         {pb.x - n.x, pb.y - n.y},
                         {pa.x - n.x, pa.y - n.y}};
    fill_quad(quad, out);
  }

  if (!closed && cap == LineCap::Round) {
    fill_disc(pts.front().x, pts.front().y, width, out);
    fill_disc(pts.back().x, pts.back().y, width, out);
  }

  // Joints: every vertex of a closed path, the inner ones of an open path.
  const size_t first = closed ? 0 : 1, last = closed ? pts.size() : pts.size() - 1;
  for (size_t v = first; v < last; ++v) {
    const Point p = pts[v];
    if (join == LineJoin::Round) {
      fill_disc(p.x, p.y, width, out);
      continue;
    }
    const Vec d1 = dirs[(v + segments - 1) % segments], d2 = dirs[v % segments];
    const double cross = d1.x * d2.y - d1.y * d2.x;
    if (cross == 0) continue;  // straight on, or straight back (the flat ends meet)
    // The bevel fills the gap on the outer side of the turn.
    const double side = cross > 0 ? -h : h;
    const Vec c{double(p.x), double(p.y)};
    fill_triangle(c, {c.x - d1.y * side, c.y + d1.x * side}, {c.x - d2.y * side, c.y + d2.x * side},
                  out);
  }
}

}  // namespace qe::platform::gfx
