// Ellipses and arcs fitted into a half-open box.
//
// The ellipse is centred on the box's middle with semi-axes (w - 1) / 2 and
// (h - 1) / 2, so its extreme points fall on the centres of the box's outer
// pixels. One quadrant (top-left) is computed and mirrored, which makes the
// outline symmetric about both centre lines. In the quadrant the flat part
// (slope below 1) takes, per column, the row nearest the curve; the steep
// part takes, per row, the nearest column; ties go outwards. Each pixel is
// computed on its own, so a box of +-2^30 costs what its visible rows and
// columns cost.
//
// Dash patterns on an ellipse count one position per row of the steep parts
// and one per column of the flat parts, counter-clockwise from the rightmost
// point; an arc uses the same positions (its pattern is anchored at that
// point, not at the arc's start).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gfx/raster.h"

namespace qe::platform::gfx {
namespace {

struct Ellipse {
  explicit Ellipse(const Rect& box)
      : l(box.left), t(box.top), r(box.right), b(box.bottom),
        xm(l + (r - l - 1) / 2), ym(t + (b - t - 1) / 2),
        cx((double(l) + double(r) - 1) / 2), cy((double(t) + double(b) - 1) / 2),
        a((double(r) - double(l) - 1) / 2), bb((double(b) - double(t) - 1) / 2) {
    if (a == 0) {  // one column: all of it is steep
      xs0 = xm + 1;
      ys0 = t;
    } else if (bb == 0) {  // one row: all of it is flat
      xs0 = l;
      ys0 = ym + 1;
    } else {
      // Where the slope is 1.
      const double root = std::sqrt(a * a + bb * bb);
      xs0 = std::max(l, int64_t(std::ceil(cx - a * a / root)));
      ys0 = std::max(t, int64_t(std::ceil(cy - bb * bb / root)));
      xs0 = std::min(xs0, xm + 1);
      ys0 = std::min(ys0, ym + 1);
    }
    steep_count = ym - ys0 + 1;
    quadrant_length = steep_count + (xm - xs0 + 1);
  }

  int64_t mirror_x(int64_t x) const { return l + r - 1 - x; }
  int64_t mirror_y(int64_t y) const { return t + b - 1 - y; }

  // Row of the outline in a flat column of the quadrant.
  int64_t row_of(int64_t x) const {
    const double u = a == 0 ? 0 : (cx - double(x)) / a;
    const double v = cy - bb * std::sqrt(std::max(0.0, 1 - u * u));
    return std::clamp(int64_t(std::ceil(v - 0.5)), t, ym);
  }
  // Column of the outline in a steep row of the quadrant.
  int64_t column_of(int64_t y) const {
    const double w = bb == 0 ? 0 : (cy - double(y)) / bb;
    const double h = cx - a * std::sqrt(std::max(0.0, 1 - w * w));
    return std::clamp(int64_t(std::ceil(h - 0.5)), l, xm);
  }

  int64_t l, t, r, b;
  int64_t xm, ym;  // last column and row of the quadrant
  double cx, cy, a, bb;
  int64_t xs0 = 0;  // first flat column
  int64_t ys0 = 0;  // first steep row
  int64_t steep_count = 0, quadrant_length = 0;
};

// Calls f(v) for every v in [lo, hi] that lies in [w0, w1) or whose mirror
// (m - v) does: the quadrant coordinates that reach the window.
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

}  // namespace

void ellipse_outline(const Rect& box, const ArcRays* arc, const bool* pattern, int32_t width,
                     Coverage& out) {
  const Rect& bounds = out.bounds();
  if (box.empty() || bounds.empty()) return;
  const Ellipse e(box);
  const bool wide = width >= 2;
  width = std::min(width, kMaxPenWidth);
  const int64_t margin = wide ? width / 2 + 1 : 0;

  double start = 0, sweep = 2 * std::numbers::pi;
  if (arc) {
    start = angle_of(e, arc->start.x, arc->start.y);
    sweep = angle_of(e, arc->end.x, arc->end.y) - start;
    if (sweep < 0) sweep += 2 * std::numbers::pi;
    if (sweep == 0) arc = nullptr;  // one ray: the whole outline
  }
  const uint64_t length = uint64_t(e.quadrant_length);
  auto put = [&](int64_t x, int64_t y, uint64_t position) {
    if (pattern && !pattern[position % kPatternPeriod]) return;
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
  // Quadrant pixel (x, y) at position k from the left end of the middle row
  // to the top: mirrored into the four quadrants, counter-clockwise from the
  // right end of the middle row.
  auto emit = [&](int64_t x, int64_t y, uint64_t k) {
    const int64_t mx = e.mirror_x(x), my = e.mirror_y(y);
    put(mx, y, k);
    put(x, y, 2 * length - 1 - k);
    put(x, my, 2 * length + k);
    put(mx, my, 4 * length - 1 - k);
  };

  const int64_t w_left = int64_t{bounds.left} - margin, w_right = int64_t{bounds.right} + margin;
  const int64_t w_top = int64_t{bounds.top} - margin, w_bottom = int64_t{bounds.bottom} + margin;
  for_each_reaching(e.xs0, e.xm, w_left, w_right, e.l + e.r - 1, [&](int64_t x) {
    emit(x, e.row_of(x), uint64_t(e.steep_count + (x - e.xs0)));
  });
  for_each_reaching(e.ys0, e.ym, w_top, w_bottom, e.t + e.b - 1, [&](int64_t y) {
    emit(e.column_of(y), y, uint64_t(e.ym - y));
  });
}

void ellipse_interior(const Rect& box, Coverage& out) {
  const Rect& bounds = out.bounds();
  if (box.empty() || bounds.empty()) return;
  const Ellipse e(box);
  const int64_t y0 = std::max<int64_t>(e.t, bounds.top), y1 = std::min<int64_t>(e.b, bounds.bottom);
  for (int64_t row = y0; row < y1; ++row) {
    const int64_t y = std::min(row, e.mirror_y(row));
    // The flat columns whose outline is at or below row y form a prefix
    // [xs0, last]; columns right of it are below the outline there.
    int64_t lo = e.xs0, hi = e.xm;  // search for the last x with row_of(x) >= y
    int64_t last = e.xs0 - 1;
    while (lo <= hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (e.row_of(mid) >= y) {
        last = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    int64_t first = last + 1;
    if (y >= e.ys0) first = std::max(first, e.column_of(y) + 1);
    out.add(row, first, e.l + e.r - first);
  }
}

}  // namespace qe::platform::gfx
