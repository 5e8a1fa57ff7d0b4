// Ellipses and arcs fitted into a half-open box.
//
// The filled ellipse is the set of pixels whose centres lie inside the
// ellipse through the box's outer pixel edges (semi-axes w/2 and h/2 about the
// box's middle), widened so that the middle row(s) and column(s) reach the
// box's sides: then the outline touches all four sides even for flat boxes.
// The outline is the filled pixels with a 4-neighbour outside, which makes it
// an 8-connected closed curve; the interior is the rest. One quadrant (top-
// left) is computed, one row at a time, and mirrored, so both are symmetric
// about the centre lines and a box of +-2^30 costs what its visible rows cost.
//
// Dash patterns run counter-clockwise from the rightmost point, one position
// per outline pixel of a quadrant path. Boxes of more than 2^16 rows count
// rows plus columns instead (their paths are never walked whole). An arc uses
// the ellipse's positions: its pattern is anchored at the rightmost point,
// not at the arc's start.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "platform/gfx/raster.h"

namespace qe::platform::gfx {
namespace {

constexpr int64_t kWalkedRows = int64_t{1} << 16;

struct Ellipse {
  explicit Ellipse(const Rect& box)
      : l(box.left), t(box.top), r(box.right), b(box.bottom),
        xm(l + (r - l - 1) / 2), ym(t + (b - t - 1) / 2),
        cx((double(l) + double(r) - 1) / 2), cy((double(t) + double(b) - 1) / 2),
        a((double(r) - double(l)) / 2), bb((double(b) - double(t)) / 2) {}

  int64_t mirror_x(int64_t x) const { return l + r - 1 - x; }
  int64_t mirror_y(int64_t y) const { return t + b - 1 - y; }

  // First filled column of quadrant row y (t <= y <= ym).
  int64_t left(int64_t y) const {
    if (y >= ym) return l;
    const double v = (double(y) - cy) / bb;
    const double x = std::ceil(cx - a * std::sqrt(std::max(0.0, 1 - v * v)));
    return std::clamp(int64_t(x), l, xm);
  }
  // Last outline column of quadrant row y: the run reaches the row above.
  int64_t run_end(int64_t y, int64_t left_y) const {
    return y == t ? xm : std::max(left_y, left(y - 1) - 1);
  }

  int64_t l, t, r, b;
  int64_t xm, ym;  // last column and row of the quadrant
  double cx, cy, a, bb;
};

template <class F>
void for_each_reaching(int64_t lo, int64_t hi, int64_t w0, int64_t w1, int64_t m, F&& f) {
  int64_t a0 = std::max(lo, w0), a1 = std::min(hi, w1 - 1);
  int64_t b0 = std::max(lo, m - (w1 - 1)), b1 = std::min(hi, m - w0);
  if (a0 > a1) {
    a0 = b0, a1 = b1;
    b0 = 1, b1 = 0;
  } else if (b0 <= b1) {
    if (b0 < a0) std::swap(a0, b0), std::swap(a1, b1);
    if (b0 <= a1 + 1) {  // overlapping or adjacent: one range
      a1 = std::max(a1, b1);
      b0 = 1, b1 = 0;
    }
  }
  for (int64_t v = a0; v <= a1; ++v) f(v);
  for (int64_t v = b0; v <= b1; ++v) f(v);
}

double angle_of(const Ellipse& e, double x, double y) {
  const double t = std::atan2(e.cy - y, x - e.cx);  // y grows downwards
  return t < 0 ? t + 2 * std::numbers::pi : t;
}

// Outline positions along the quadrant path, from the left end of the
// middle row up to the top: start of each row's run, and the path's length.
struct PathPositions {
  explicit PathPositions(const Ellipse& e) : e(e) {
    const int64_t rows = e.ym - e.t + 1;
    if (rows <= kWalkedRows) {
      start.resize(size_t(rows));
      int64_t p = 0;
      for (int64_t y = e.ym; y >= e.t; --y) {
        const int64_t lx = e.left(y);
        start[size_t(y - e.t)] = p;
        p += e.run_end(y, lx) - lx + 1;
      }
      length = p;
    } else {
      length = (e.ym - e.t) + (e.xm - e.l) + 1;
    }
  }
  int64_t at(int64_t x, int64_t y, int64_t left_y) const {
    if (!start.empty()) return start[size_t(y - e.t)] + (x - left_y);
    return (e.ym - y) + (x - e.l);
  }
  const Ellipse& e;
  std::vector<int64_t> start;
  int64_t length = 0;
};

}  // namespace

void ellipse_outline(const Rect& box, const ArcRays* arc, const bool* pattern, int32_t width,
                     Coverage& out) {
  const Rect& bounds = out.bounds();
  if (box.empty() || bounds.empty()) return;
  const Ellipse e(box);
  const bool wide = width >= 2;
  width = std::min(width, kMaxPenWidth);
  const int64_t margin = wide ? width / 2 + 1 : 0;
  const int64_t w_left = int64_t{bounds.left} - margin, w_right = int64_t{bounds.right} + margin;
  const int64_t w_top = int64_t{bounds.top} - margin, w_bottom = int64_t{bounds.bottom} + margin;

  double start = 0, sweep = 2 * std::numbers::pi;
  if (arc) {
    start = angle_of(e, arc->start.x, arc->start.y);
    sweep = angle_of(e, arc->end.x, arc->end.y) - start;
    if (sweep < 0) sweep += 2 * std::numbers::pi;
    if (sweep == 0) arc = nullptr;  // one ray: the whole outline
  }

  if (!arc && !pattern && !wide) {
    // Whole runs, mirrored.
    for_each_reaching(e.t, e.ym, w_top, w_bottom, e.t + e.b - 1, [&](int64_t y) {
      const int64_t x0 = e.left(y), x1 = e.run_end(y, x0);
      for (int64_t row : {y, e.mirror_y(y)}) {
        out.add(row, x0, x1 + 1);
        out.add(row, e.mirror_x(x1), e.mirror_x(x0) + 1);
      }
    });
    return;
  }

  std::optional<PathPositions> positions;
  if (pattern) positions.emplace(e);
  const int64_t length = positions ? positions->length : 0;
  auto put = [&](int64_t x, int64_t y, int64_t position) {
    if (pattern && !pattern[uint64_t(position) % kPatternPeriod]) return;
    if (x < w_left || x >= w_right || y < w_top || y >= w_bottom) return;
    if (arc) {
      double rel = angle_of(e, double(x), double(y)) - start;
      if (rel < 0) rel += 2 * std::numbers::pi;
      if (rel > sweep) return;
    }
    if (wide)
      fill_disc(x, y, width, out);
    else
      out.add_pixel(x, y);
  };
  // Quadrant pixel (x, y) at path position k, mirrored into the four
  // quadrants, counter-clockwise from the right end of the middle row.
  for_each_reaching(e.t, e.ym, w_top, w_bottom, e.t + e.b - 1, [&](int64_t y) {
    const int64_t x0 = e.left(y), x1 = e.run_end(y, x0);
    const int64_t my = e.mirror_y(y);
    for_each_reaching(x0, x1, w_left, w_right, e.l + e.r - 1, [&](int64_t x) {
      const int64_t k = positions ? positions->at(x, y, x0) : 0;
      const int64_t mx = e.mirror_x(x);
      put(mx, y, k);
      put(x, y, 2 * length - 1 - k);
      put(x, my, 2 * length + k);
      put(mx, my, 4 * length - 1 - k);
    });
  });
}

void ellipse_interior(const Rect& box, Coverage& out) {
  const Rect& bounds = out.bounds();
  if (box.empty() || bounds.empty()) return;
  const Ellipse e(box);
  for_each_reaching(e.t, e.ym, bounds.top, bounds.bottom, e.t + e.b - 1, [&](int64_t y) {
    if (y == e.t) return;
    const int64_t first = std::max(e.left(y - 1), e.left(y) + 1);
    out.add(y, first, e.l + e.r - first);
    if (e.mirror_y(y) != y) out.add(e.mirror_y(y), first, e.l + e.r - first);
  });
}

}  // namespace qe::platform::gfx
