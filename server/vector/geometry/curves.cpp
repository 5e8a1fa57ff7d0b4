#include "server/vector/geometry/curves.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/vector/geometry/path_walk.h"
#include "server/vector/shape_cache.h"

namespace qe {

namespace {

inline constexpr int32_t kHandleMin = 512;    // shorter neighbour chords pull no handle
inline constexpr int32_t kStraightMax = 768;  // segments of 3 pixels or less stay straight
inline constexpr int32_t kSpacing = 512;
// Bound on steps, so coordinates near the 32-bit edge cannot ask for millions of points.
inline constexpr int32_t kMaxSteps = 65536;

bool same(const GeoPoint& a, const GeoPoint& b) { return a.x == b.x && a.y == b.y; }
bool same(const path_point& a, const path_point& b) { return a.x == b.x && a.y == b.y; }

GeoPoint pulled(const GeoPoint& p, int64_t vx, int64_t vy, int64_t q, int64_t len, int sign) {
  return {int32_t(p.x + sign * vx * q / len), int32_t(p.y + sign * vy * q / len)};
}

int64_t dist64(int64_t dx, int64_t dy) {
  const GeoPoint o{0, 0};
  // point_distance works on 32-bit points: halve together until both fit.
  int shift = 0;
  while (std::llabs(dx) > INT32_MAX / 2 || std::llabs(dy) > INT32_MAX / 2) dx /= 2, dy /= 2, ++shift;
  const GeoPoint v{int32_t(dx), int32_t(dy)};
  return int64_t(point_distance(&o, &v)) << shift;
}

int64_t lerp(int64_t a, int64_t b, int64_t i, int64_t n) { return a + (b - a) * i / n; }

}  // namespace

int curve_handles(const path_point* p, int32_t count, int32_t i, GeoPoint* sh, GeoPoint* eh) {
  if (!p || count < 2 || i < 0 || i >= count) return 0;
  const int32_t next = (i + 1) % count, prev = (i + count - 1) % count, after = (i + 2) % count;
  const bool cs = p[i].flags & kCurvePoint, ce = p[next].flags & kCurvePoint;
  if (!cs && !ce) return 0;
  if (same(p[prev], p[i]) && same(p[next], p[i])) return 0;
  const int64_t len = dist64(int64_t(p[next].x) - p[i].x, int64_t(p[next].y) - p[i].y);
  if (len <= kStraightMax) return 0;
  const int64_t q = len / 4;
  int bits = 0;
  GeoPoint s = geo(p[i]), e = geo(p[next]);
  const int64_t vx = int64_t(p[next].x) - p[prev].x, vy = int64_t(p[next].y) - p[prev].y, vl = dist64(vx, vy);
  if (cs && vl > kHandleMin) s = pulled(s, vx, vy, q, vl, 1), bits |= 1;
  const int64_t wx = int64_t(p[after].x) - p[i].x, wy = int64_t(p[after].y) - p[i].y, wl = dist64(wx, wy);
  if (ce && wl > kHandleMin) e = pulled(e, wx, wy, q, wl, -1), bits |= 2;
  if (sh) *sh = s;
  if (eh) *eh = e;
  return bits;
}

int32_t bezier_steps(const GeoPoint c[4]) {
  int64_t r = 0;
  for (int k = 0; k < 3; ++k)
    r = std::max<int64_t>({r, std::llabs(int64_t(c[k + 1].x) - c[k].x), std::llabs(int64_t(c[k + 1].y) - c[k].y)});
  int64_t a = r < 2816 ? r / 256 : r / 1024;
  a = a > 3 ? 2 * a : 8;
  return int32_t(std::min<int64_t>(a, kMaxSteps));
}

int32_t flatten_bezier(const GeoPoint& p0, const GeoPoint& h1, const GeoPoint& h2, const GeoPoint& p3,
                       path_point* out, const path_point* previous) {
  if (!out) return 0;
  // A handle on its own end point, or two equal handles, make the curve quadratic.
  GeoPoint c[4] = {p0, h1, h2, p3};
  int order = 3;
  if (same(p0, h1)) c[1] = h2, c[2] = p3, order = 2;
  else if (same(h1, h2) || same(h2, p3)) c[2] = p3, order = 2;
  const int32_t steps = bezier_steps(c);
  const bool keep_first = test_state_flag(kFlagPathStart);
  int32_t n = 0;
  for (int32_t i = 0; i <= steps; ++i) {
    int64_t x[4], y[4];
    for (int k = 0; k <= order; ++k) x[k] = c[k].x, y[k] = c[k].y;
    int64_t dx = 0, dy = 0;
    for (int level = order; level > 0; --level) {
      if (level == 1) dx = x[1] - x[0], dy = y[1] - y[0];
      for (int k = 0; k < level; ++k) x[k] = lerp(x[k], x[k + 1], i, steps), y[k] = lerp(y[k], y[k + 1], i, steps);
    }
    const path_point* last = n > 0 ? &out[n - 1] : previous;
    const bool far = !last || std::llabs(x[0] - last->x) + std::llabs(y[0] - last->y) > kSpacing;
    if (!(far || (i == 0 && keep_first))) continue;
    while (std::llabs(dx) > INT32_MAX || std::llabs(dy) > INT32_MAX) dx /= 2, dy /= 2;
    out[n] = path_point{int32_t(x[0]), int32_t(y[0]), vector_angle(int32_t(dx), int32_t(dy))};
    ++n;
  }
  if (n > 0) {
    // The end where a handle sat on its point keeps no curve mark.
    if (same(p0, h1)) out[0].flags &= uint8_t(~kCurvePoint);
    if (same(h2, p3)) out[n - 1].flags &= uint8_t(~kCurvePoint);
  }
  return n;
}

namespace {

struct Growing {
  path_point* p = nullptr;
  int64_t room = 0, used = 0, threshold = 9000, step = 10000;
  bool ensure(int64_t more) {
    if (used + more <= room && used <= threshold) return true;
    // The threshold keeps 1,000 points of headroom below the room; raised by only 625 per
    // growth it would fall ever further behind and make the growth quadratic.
    int64_t want = room + step;
    threshold += step;
    while (used + more > want) want += step;
    if (want > INT32_MAX / int64_t(sizeof(path_point))) return false;
    auto* q = static_cast<path_point*>(mem_realloc(p, long(room * sizeof(path_point)), long(want * sizeof(path_point))));
    if (!q) return false;
    p = q, room = want;
    return true;
  }
};

}  // namespace

path_point* flatten_path(const path_point* points, int32_t count, int closed, uint32_t flags, int32_t* count_out) {
  if (count_out) *count_out = 0;
  if (!points || count <= 0) return nullptr;
  const bool curves = flags & kPathCurves;
  if (curves) {
    if (shape_entry* e = find_shape(points, count, 1, int32_t(flags), closed)) {
      auto* out = static_cast<path_point*>(mem_alloc_raw(long(e->output_count) * long(sizeof(path_point))));
      if (!out) return nullptr;
      std::memcpy(out, e->output, size_t(e->output_count) * sizeof(path_point));
      offset_points(out, e->output_count, points[0].x, points[0].y);
      if (count_out) *count_out = e->output_count;
      return out;
    }
  }
  Growing g;
  g.p = static_cast<path_point*>(mem_alloc_raw(10000 * long(sizeof(path_point))));
  if (!g.p) return nullptr;
  g.room = 10000;
  g.p[g.used++] = points[0];
  const int32_t segments = closed ? count : count - 1;
  for (int32_t i = 0; i < segments; ++i) {
    const path_point& to = points[(i + 1) % count];
    GeoPoint sh, eh;
    if (curves && curve_handles(points, count, i, &sh, &eh)) {
      const GeoPoint c[4] = {geo(points[i]), sh, eh, geo(to)};
      if (!g.ensure(bezier_steps(c) + 2)) break;
      g.used += flatten_bezier(c[0], sh, eh, c[3], g.p + g.used, &g.p[g.used - 1]);
      // The curve ends on the point itself even where the spacing dropped it.
      if (g.p[g.used - 1].x != to.x || g.p[g.used - 1].y != to.y) g.p[g.used++] = to;
    } else {
      if (!g.ensure(1)) break;
      g.p[g.used++] = to;
    }
  }
  const uint8_t mark = points[0].flags & 1;
  for (int64_t i = 0; i < g.used; ++i) g.p[i].flags = mark;
  if (curves) store_shape(nullptr, points, count, g.p, int32_t(g.used), 0, 1, int32_t(flags), closed);
  if (count_out) *count_out = int32_t(g.used);
  return g.p;
}

int32_t straight_middle(const path_point* p, int32_t count, int32_t* start) {
  if (start) *start = 0;
  if (!p || count < 3) return count < 0 ? 0 : count;
  auto dir = [&](int32_t i) { return direction64(int64_t(p[i + 1].x) - p[i].x, int64_t(p[i + 1].y) - p[i].y); };
  auto smooth = [&](int32_t k) { return angle_difference(dir(k), dir(k + 1)) <= 45000; };
  const int32_t mid = count / 2;
  int32_t last = mid + 1;
  while (last + 1 < count && smooth(last - 1)) ++last;
  int32_t first = mid;
  while (first > 0 && smooth(first - 1)) --first;
  if (start) *start = first;
  return last - first + 1;
}

}  // namespace qe
