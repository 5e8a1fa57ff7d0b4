#include "server/vector/geometry/path_walk.h"

#include <algorithm>
#include <cstdlib>

#include "library/vectors/vector.h"

namespace qe {

int32_t angle_difference(int32_t a, int32_t b) {
  int32_t d;
  if (a < 90000 && b > 270000) d = a - b + kFullTurn;
  else if (b < 90000 && a > 270000) d = b - a + kFullTurn;
  else d = std::abs(a - b);
  while (d < 0) d += kFullTurn;
  return d;
}

int32_t direction64(int64_t dx, int64_t dy) {
  while (std::llabs(dx) > INT32_MAX || std::llabs(dy) > INT32_MAX) dx /= 2, dy /= 2;
  return vector_angle(int32_t(dx), int32_t(dy));
}

void polar_point(int32_t r, int32_t angle, int32_t* x, int32_t* y) {
  int px = r, py = 0;
  qe_vector_rotate(0, 0, angle + 1000000000, &px, &py);
  if (x) *x = px;
  if (y) *y = py;
}

namespace {

// a * b / c with the operands quartered while they exceed 15 bits, so products stay in 32 bits.
int32_t scaled_ratio(int64_t a, int64_t b, int64_t c) {
  while (std::llabs(b) > 0x7fff || std::llabs(c) > 0x7fff) b /= 4, c /= 4;
  if (c == 0) return 0;
  return int32_t(a * b / c);
}

}  // namespace

void point_on_segment(const GeoPoint& from, GeoPoint start, const GeoPoint& target, int32_t distance, int32_t* x,
                      int32_t* y) {
  const int32_t seg = direction64(int64_t(target.x) - start.x, int64_t(target.y) - start.y);
  if ((start.x != from.x || start.y != from.y) &&
      angle_difference(direction64(int64_t(start.x) - from.x, int64_t(start.y) - from.y), seg) > 90000) {
    // `from` lies beyond start: measure from its foot on the segment's line instead.
    int32_t nx, ny;
    polar_point(1 << 16, seg + 90000, &nx, &ny);
    const GeoPoint far{int32_t(int64_t(from.x) + nx), int32_t(int64_t(from.y) + ny)};
    GeoPoint foot;
    if (line_intersection(start, target, from, far, &foot)) start = foot;
  }
  const int32_t ds = point_distance(&from, &start), dt = point_distance(&from, &target);
  const int64_t span = int64_t(dt) - ds, part = int64_t(distance) - ds;
  *x = start.x + scaled_ratio(int64_t(target.x) - start.x, part, span);
  *y = start.y + scaled_ratio(int64_t(target.y) - start.y, part, span);
}

int32_t point_at_distance(const path_point* p, int32_t count, int32_t d, int32_t* x, int32_t* y) {
  if (!p || count <= 0) return 0;
  const bool back = d < 0;
  const int32_t reach = back ? -d : d;
  auto at = [&](int32_t k) { return geo(p[back ? count - 1 - k : k]); };
  const GeoPoint near = at(0);
  for (int32_t k = 1; k < count; ++k) {
    const GeoPoint q = at(k);
    if (point_distance(&near, &q) > reach) {
      point_on_segment(near, at(k - 1), q, reach, x, y);
      return back ? -k : k;
    }
  }
  const GeoPoint far = at(count - 1);
  int32_t ox = 0, oy = 0;
  if (far.x != near.x || far.y != near.y) polar_point(reach, direction64(int64_t(far.x) - near.x, int64_t(far.y) - near.y), &ox, &oy);
  *x = near.x + ox, *y = near.y + oy;
  return count;
}

int32_t point_before_distance(const path_point* p, int32_t count, int32_t distance, const GeoPoint* reference) {
  if (!p || count <= 2) return count > 0 ? count - 1 : 0;
  const GeoPoint ref = reference ? *reference : geo(p[count - 1]);
  for (int32_t i = count - 2; i >= 1; --i) {
    const GeoPoint q = geo(p[i]);
    if (point_distance(&q, &ref) >= distance) return i + 1;
  }
  return 1;
}

void reverse_points(path_point* p, int32_t count) {
  if (p && count > 1) std::reverse(p, p + count);
}

void offset_points(path_point* p, int32_t count, int32_t dx, int32_t dy) {
  // Wrapping sums: a move there and back returns every point.
  for (int32_t i = 0; p && i < count; ++i)
    p[i].x = int32_t(uint32_t(p[i].x) + uint32_t(dx)), p[i].y = int32_t(uint32_t(p[i].y) + uint32_t(dy));
}

void points_bounds(const path_point* p, int32_t count, QeRect* out, int unit, int32_t extra_x, int32_t extra_y) {
  if (!out) return;
  *out = {0, 0, 1, 1};
  if (!p || count <= 0) return;
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  const int64_t ex = unit == 1 ? extra_x / 256 : extra_x, ey = unit == 1 ? extra_y / 256 : extra_y;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t x = p[i].x + ex, y = p[i].y + ey;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  if (unit != 1) {
    // A maximum past the pixel's middle reaches into the next pixel.
    const int64_t rx = (x1 >> 8) + ((x1 & 0x80) ? 1 : 0), ry = (y1 >> 8) + ((y1 & 0x80) ? 1 : 0);
    x0 >>= 8, y0 >>= 8, x1 = rx, y1 = ry;
  }
  out->x = int32_t(x0), out->y = int32_t(y0);
  out->w = int32_t(std::clamp<int64_t>(x1 - x0, 1, INT32_MAX));
  out->h = int32_t(std::clamp<int64_t>(y1 - y0, 1, INT32_MAX));
}

void mark_edge_directions(path_point* p, int32_t count) {
  if (!p || count <= 0) return;
  auto sign = [](int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
  auto edge = [&](int32_t i, int* sx, int* sy) {
    const path_point& a = p[i];
    const path_point& b = p[(i + 1) % count];
    *sx = sign(int64_t(b.x) - a.x), *sy = sign(int64_t(b.y) - a.y);
  };
  int down = -1, sx, sy;
  for (int32_t i = 0; i < count && down < 0; ++i) {
    edge(i, &sx, &sy);
    if (sy) down = sy > 0;
  }
  if (down < 0) down = 1;
  edge(0, &sx, &sy);
  int run_x = sx;
  for (int32_t i = 0; i < count; ++i) {
    edge(i, &sx, &sy);
    if (sy) {
      if ((sy > 0) != bool(down)) down = !down;
    } else if (sx && run_x && sx != run_x) {
      down = !down;  // a horizontal edge that turns back ends the run too
    }
    if (sx) run_x = sx;
    p[i].subpath_flags = down ? kEdgeDown : kEdgeUp;
  }
}

}  // namespace qe
