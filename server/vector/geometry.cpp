#include "server/vector/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "library/vectors/vector.h"

namespace qe {

namespace {

uint8_t g_sqrt[65536];

struct Tables {
  uint16_t hypot[1001];
  uint16_t atan[1001];
  Tables() {
    for (int i = 0; i <= 1000; ++i) {
      const double q = i / 1000.0;
      hypot[i] = uint16_t(std::floor(std::sqrt(1 + q * q) * 1000 + 1e-9));
      atan[i] = uint16_t(std::floor(std::atan(q) * 1000 + 1e-9));
    }
  }
};
const Tables g_tables;

int64_t ratio(int64_t num, int64_t den) {
  // Large dividends are formed in double precision, as the tables' users expect.
  if (num >= 2147483) return int64_t(double(num) / double(den));
  return num / den;
}

}  // namespace

const uint8_t* sqrt_table = nullptr;
const uint16_t (&hypot_table)[1001] = g_tables.hypot;
const uint16_t (&atan_table)[1001] = g_tables.atan;

void make_sqrt_table() {
  if (sqrt_table) return;
  for (int i = 0, v = 0; i < 256; ++i)
    for (int k = 0; k < 2 * i + 1; ++k) g_sqrt[v++] = uint8_t(i);
  sqrt_table = g_sqrt;
}

int32_t int_sqrt(int64_t v) {
  // A value of 0 or less gives 0 before the table is looked at.
  if (v <= 0) return 0;
  if (v < 65536) {
    make_sqrt_table();
    return sqrt_table[v];
  }
  if (v == 65536) return 256;
  if (v > 0x3FFFFFFF) return int32_t(std::sqrt(double(v)));
  uint64_t bit = 1;
  while (bit < uint64_t(v)) bit <<= 2;
  uint64_t rest = uint64_t(v), root = 0;
  for (; bit; bit >>= 2) {
    if (rest >= root + bit) {
      rest -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
  }
  return int32_t(root);
}

namespace {
int64_t distance64(int64_t dx, int64_t dy) {
  const int64_t a = std::llabs(dx), b = std::llabs(dy);
  if (a == 0) return b;
  if (b == 0) return a;
  if (a == b) return a * 1414 / 1000;
  const int64_t M = std::max(a, b), m = std::min(a, b);
  return M * hypot_table[m * 1000 / M] / 1000;
}
}  // namespace

int32_t point_distance(const GeoPoint* a, const GeoPoint* b) {
  if (!a || !b) return 0;
  return int32_t(std::min<int64_t>(distance64(int64_t(b->x) - a->x, int64_t(b->y) - a->y), INT32_MAX));
}

int32_t vector_angle(int32_t dx, int32_t dy) {
  if (dx == 0) return dy > 0 ? 90000 : dy < 0 ? 270000 : 0;
  if (dy == 0) return dx > 0 ? 0 : 180000;
  if (dx == dy) return dx > 0 ? 45000 : 225000;
  if (int64_t(dx) == -int64_t(dy)) return dx > 0 ? 315000 : 135000;
  const int64_t a = std::llabs(int64_t(dx)), b = std::llabs(int64_t(dy));
  int64_t t = b < a ? atan_table[ratio(b * 1000, a)] : 1570 - atan_table[ratio(a * 1000, b)];
  if (dx > 0) t = dy < 0 ? 6280 - t : t;
  else t = dy < 0 ? 3140 + t : 3140 - t;
  return int32_t(t * 57324 / 1000);
}

void polar_offset(int32_t angle, GeoPoint* out, int32_t rx, int32_t ry) {
  if (!out) return;
  if (angle < 0) angle += 360000;
  else if (angle >= 360000) angle -= 360000;
  const int r = int(int64_t(angle) * 3141 / 180000);
  out->x = int32_t(int64_t(rx) * qe_int_cos(r) / 1000);
  out->y = int32_t(int64_t(ry) * qe_int_sin(r) / 1000);
}

int line_intersection(const GeoPoint& a1, const GeoPoint& a2, const GeoPoint& b1, const GeoPoint& b2,
                      GeoPoint* out) {
  const int64_t adx = int64_t(a2.x) - a1.x, ady = int64_t(a2.y) - a1.y;
  const int64_t bdx = int64_t(b2.x) - b1.x, bdy = int64_t(b2.y) - b1.y;
  const bool av = adx == 0, bv = bdx == 0;
  if (av && bv) return 0;
  if (!av && !bv && ady * 256 / adx == bdy * 256 / bdx) return 0;
  double x, y;
  if (av) {
    x = a1.x;
    y = b1.y + double(bdy) * (x - b1.x) / double(bdx);
  } else if (bv) {
    x = b1.x;
    y = a1.y + double(ady) * (x - a1.x) / double(adx);
  } else {
    const double sa = double(ady) / double(adx), sb = double(bdy) / double(bdx);
    x = (double(b1.y) - a1.y + sa * a1.x - sb * b1.x) / (sa - sb);
    y = bdy == 0 ? double(b1.y) : a1.y + sa * (x - a1.x);
    if (ady == 0) y = a1.y;
  }
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 2e9 || std::fabs(y) > 2e9) return 0;
  if (out) *out = {int32_t(std::lround(x)), int32_t(std::lround(y))};
  return 1;
}

int segments_intersect(const GeoPoint& a1, const GeoPoint& a2, const GeoPoint& b1, const GeoPoint& b2,
                       GeoPoint* out, int32_t tol) {
  struct Box {
    int64_t x0, y0, x1, y1;
  };
  auto widened = [tol](const GeoPoint& p, const GeoPoint& q) {
    Box b{std::min(p.x, q.x) - int64_t(tol), std::min(p.y, q.y) - int64_t(tol), std::max(p.x, q.x) + int64_t(tol),
          std::max(p.y, q.y) + int64_t(tol)};
    if (b.x1 - b.x0 < 1) b.x1 = b.x0 + 1;
    if (b.y1 - b.y0 < 1) b.y1 = b.y0 + 1;
    return b;
  };
  const Box a = widened(a1, a2), b = widened(b1, b2);
  const Box o{std::max(a.x0, b.x0) - tol, std::max(a.y0, b.y0) - tol, std::min(a.x1, b.x1) + tol,
              std::min(a.y1, b.y1) + tol};
  if (std::max(a.x0, b.x0) > std::min(a.x1, b.x1) || std::max(a.y0, b.y0) > std::min(a.y1, b.y1)) return 0;
  GeoPoint p;
  if (!line_intersection(a1, a2, b1, b2, &p)) return 0;
  if (p.x < o.x0 || p.x > o.x1 || p.y < o.y0 || p.y > o.y1) return 0;
  if (out) *out = p;
  return 1;
}

int segment_intersection(const GeoPoint* a, const GeoPoint* b, GeoPoint* out) {
  if (!a || !b) return 0;
  return segments_intersect(a[0], a[1], b[0], b[1], out, 128);
}

int32_t path_nearest_point(const ObjectOrigin* object, const path_point* points, int32_t count, int32_t px,
                           int32_t py, int32_t* distance, int32_t* x_out, int32_t* y_out, int32_t reach,
                           int32_t* found) {
  const int64_t ox = object ? object->x : 0, oy = object ? object->y : 0;
  const GeoPoint p{int32_t(px - ox), int32_t(py - oy)};
  if (found) *found = 0;
  if (!points || count < 2) {
    if (found) *found = 1;
    return 1000;
  }
  int64_t best = 1000000000, result = 0, run = 0;
  GeoPoint nearest{points[0].x, points[0].y};
  bool hit = false;
  for (int32_t i = 0; i + 1 < count; ++i) {
    const GeoPoint s{points[i].x, points[i].y}, e{points[i + 1].x, points[i + 1].y};
    const int64_t len = distance64(int64_t(e.x) - s.x, int64_t(e.y) - s.y);
    if (len != 0) {
      // A cross segment of half-length `reach` through the point, at right angles.
      const int64_t nx = -(int64_t(e.y) - s.y) * reach / len, ny = (int64_t(e.x) - s.x) * reach / len;
      const GeoPoint cross[2] = {{int32_t(p.x - nx), int32_t(p.y - ny)}, {int32_t(p.x + nx), int32_t(p.y + ny)}};
      const GeoPoint seg[2] = {s, e};
      GeoPoint at;
      if (segment_intersection(seg, cross, &at)) {
        const int64_t d = distance64(int64_t(at.x) - p.x, int64_t(at.y) - p.y);
        if (d < best) {
          best = d, nearest = at, hit = true;
          result = run + distance64(int64_t(at.x) - s.x, int64_t(at.y) - s.y);
        }
      }
    }
    run += len;
  }
  if (!hit) {
    run = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (i > 0) run += distance64(int64_t(points[i].x) - points[i - 1].x, int64_t(points[i].y) - points[i - 1].y);
      const int64_t d = distance64(int64_t(points[i].x) - p.x, int64_t(points[i].y) - p.y);
      if (d < best) best = d, nearest = {points[i].x, points[i].y}, result = run;
    }
  }
  if (found) *found = 1;
  if (x_out && y_out) *x_out = int32_t(nearest.x + ox), *y_out = int32_t(nearest.y + oy);
  if (distance) *distance = int32_t(std::min<int64_t>(best, INT32_MAX));
  return int32_t(std::min<int64_t>(result, INT32_MAX));
}

}  // namespace qe
