#include "server/vector/arc_path.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "server/core/memory.h"

namespace qe {
namespace {

inline constexpr int64_t kMaxRadius = 256000000;
inline constexpr int32_t kTurn = 360000;

int64_t manhattan(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return std::llabs(ax - bx) + std::llabs(ay - by); }

// The octant from (0, r) to the diagonal, one entry per pixel along x. r is halved (and the
// step with it) while r * r would not fit 31 bits; entries are scaled back afterwards.
std::vector<GeoPoint> circle_octant(int64_t r) {
  int shift = 0;
  int64_t rh = r, g = 256;
  while (rh > 46340) {
    rh >>= 1;
    ++shift;
    if (g > 1) g >>= 1;
  }
  const int64_t scale = int64_t(1) << shift;
  std::vector<GeoPoint> oct{{0, int32_t(r)}};
  for (int64_t k = 1;; ++k) {
    const int64_t xh = k * g;
    if (xh > rh) break;
    const int64_t x = xh * scale, y = int64_t(int_sqrt(rh * rh - xh * xh)) * scale;
    if (x >= y) {
      if (x > y) break;  // past the diagonal: dropped, the diagonal point follows
      oct.push_back({int32_t(x), int32_t(y)});
      return oct;
    }
    oct.push_back({int32_t(x), int32_t(y)});
  }
  const int32_t diag = r >= 2000000 ? int32_t(double(r) * 0.70711) + 1 : int32_t(r * 1000 / 1414 + 1);
  if (oct.back().x != diag || oct.back().y != diag) oct.push_back({diag, diag});
  return oct;
}

}  // namespace

ellipse_entry* ellipse_table(int32_t width, int32_t height, int32_t* count) {
  if (count) *count = 0;
  int64_t rx = (int64_t(width) - 256) / 2, ry = (int64_t(height) - 256) / 2;
  int64_t r = std::max(rx, ry);
  if (rx < 0 || ry < 0 || r > kMaxRadius) return nullptr;
  if (r == 0) r = rx = ry = 128;  // a one-pixel box
  const std::vector<GeoPoint> oct = circle_octant(r);
  // Octant, its mirror up to (r, 0), then the lower quarter.
  std::vector<GeoPoint> quarter(oct);
  const bool diag_shared = oct.back().x == oct.back().y;
  for (size_t i = oct.size() - (diag_shared ? 1 : 0); i-- > 0;) quarter.push_back({oct[i].y, oct[i].x});
  const size_t q = quarter.size();
  const size_t n = q * 2 - 1;
  auto* t = static_cast<ellipse_entry*>(mem_alloc(long(n * sizeof(ellipse_entry))));
  if (!t) return nullptr;
  auto scaled = [r](int64_t v, int64_t radius) { return int32_t(radius == r ? v : v * radius / r); };
  for (size_t i = 0; i < q; ++i) {
    t[i].x = scaled(quarter[i].x, rx);
    t[i].y = scaled(quarter[i].y, ry);
    t[n - 1 - i].x = t[i].x;
    t[n - 1 - i].y = -t[i].y;
  }
  for (size_t i = 0; i < n; ++i)
    if (t[i].b8 == 0 && t[i].b10 == 0) t[i].b10 = 0x70;
  t[0].b8 = 255;
  t[0].owner = 1;
  if (count) *count = int32_t(n);
  return t;
}

void release_ellipse_table(ellipse_entry* table) {
  if (table && table[0].owner == 1) mem_free(table);
}

int cut_path_end(const arc_work* work, const GeoPoint* direction, path_point* path, int32_t previous,
                 int32_t end) {
  if (!work || !direction || !path) return 0;
  const GeoPoint a1{path[previous].x, path[previous].y}, a2{path[end].x, path[end].y};
  const GeoPoint c{work->cx, work->cy};
  const GeoPoint ray{work->cx + direction->x, work->cy + direction->y};
  GeoPoint hit;
  if (a1.x == a2.x && a1.y == a2.y) {
    path[end].x = ray.x, path[end].y = ray.y;
    return 1;
  }
  if (!line_intersection(a1, a2, c, ray, &hit)) return 0;
  path[end].x = hit.x, path[end].y = hit.y;
  return 1;
}

namespace {

// The outline as one ring of 2n points: the table's entries, then the left half back.
struct Ring {
  const ellipse_entry* t;
  int32_t n, cx, cy;
  int32_t size() const { return 2 * n; }
  GeoPoint at(int32_t i) const {
    i = ((i % size()) + size()) % size();
    if (i < n) return {cx + t[i].x, cy + t[i].y};
    const ellipse_entry& e = t[2 * n - 1 - i];
    return {cx - e.x, cy + e.y};
  }
  bool middle(int32_t i) const { return i == n / 2 || i == 2 * n - 1 - n / 2; }
  // The walk direction at i as the chord of its neighbours; at a half's ends 0 and 180,000.
  int32_t tangent(int32_t i, bool* too_close) const {
    *too_close = false;
    if (i == 0 || i == 2 * n - 1) return 0;
    if (i == n - 1 || i == n) return 180000;
    const GeoPoint a = at(i - 1), b = at(i + 1);
    if (manhattan(a.x, a.y, b.x, b.y) < 10) *too_close = true;
    return vector_angle(b.x - a.x, b.y - a.y);
  }
  // The ring index of the entry nearest to the direction's point on the ellipse.
  int32_t index_of(int32_t angle, int32_t rx, int32_t ry) const {
    GeoPoint p;
    polar_offset(angle, &p, rx, ry);
    const bool left = p.x < 0 || (p.x == 0 && (angle % kTurn + kTurn) % kTurn > 90000 &&
                                  (angle % kTurn + kTurn) % kTurn < 270000);
    int32_t best = 0;
    int64_t best_d = INT64_MAX;
    for (int32_t j = 0; j < n; ++j) {
      const int64_t d = manhattan(left ? -t[j].x : t[j].x, t[j].y, p.x, p.y);
      if (d < best_d) best_d = d, best = j;
    }
    return left ? 2 * n - 1 - best : best;
  }
};

int32_t spacing_for(int tangent_mode, int32_t n) {
  if (tangent_mode == 1) return 2560;
  if (n <= 16) return 64;
  if (n <= 32) return 256;
  if (n <= 100) return 512;
  return 1024;
}

int32_t angle_diff(int32_t a, int32_t b) {
  int32_t d = std::abs(a - b) % kTurn;
  return d > kTurn / 2 ? kTurn - d : d;
}

int32_t reduce_start(int32_t s) {
  s %= kTurn;
  if (s < 0) s += kTurn;
  return s >= 270000 ? s - kTurn : s;
}

}  // namespace

int32_t arc_path(const int32_t box[4], int32_t start, int32_t sweep, path_point* out, int tangent_mode,
                 arc_work* work) {
  if (!box || !out) return 0;
  int64_t x = box[0], y = box[1], w = box[2], h = box[3];
  if (w < 0) x = x + w + 1, w = -w;
  if (h < 0) y = y + h + 1, h = -h;
  if (w < 256 || h < 256) {
    out[0] = path_point{int32_t(x), int32_t(y), 0, 0, 0, 0, 0};
    out[1] = path_point{int32_t(x + std::max<int64_t>(w, 256)), int32_t(y + std::max<int64_t>(h, 256)), 0, 0, 0, 0, 0};
    return 2;
  }
  if (w > INT32_MAX || h > INT32_MAX) return 0;
  int32_t n = 0;
  ellipse_entry* table = ellipse_table(int32_t(w), int32_t(h), &n);
  if (!table) return 0;
  arc_work local{};
  arc_work& wk = work ? *work : local;
  wk = {int32_t(x + w / 2), int32_t(y + h / 2), int32_t((w - 256) / 2), int32_t((h - 256) / 2)};
  const Ring ring{table, n, wk.cx, wk.cy};

  // The walk: ring indexes from `first`, `steps` of them, in direction `dir`.
  int32_t first = 0, steps = ring.size(), dir = 1;
  const bool arc = sweep != 0 && std::abs(sweep) < kTurn;
  int32_t a0 = 0, a1 = 0;
  if (arc) {
    a0 = reduce_start(start);
    a1 = a0 + sweep;
    // Angles grow against the ring's order.
    dir = sweep > 0 ? -1 : 1;
    first = ring.index_of(a0, wk.rx, wk.ry);
    int32_t last = ring.index_of(a1, wk.rx, wk.ry);
    if (first == last) last = std::abs(sweep) < 10000 ? first + dir : first + dir * (ring.size() - 1);
    steps = (((last - first) * dir) % ring.size() + ring.size()) % ring.size() + 1;
  }
  const int32_t spacing = spacing_for(tangent_mode, n);
  int32_t count = 0;
  int32_t last_tangent = 0;
  for (int32_t k = 0; k < steps; ++k) {
    const int32_t i = first + k * dir;
    const int32_t ri = ((i % ring.size()) + ring.size()) % ring.size();
    const GeoPoint p = ring.at(ri);
    bool too_close = false;
    int32_t tangent = tangent_mode ? ring.tangent(ri, &too_close) : 0;
    if (dir < 0 && tangent_mode) tangent = (tangent + kTurn / 2) % kTurn;
    const bool end = k == 0 || (arc && k == steps - 1);
    if (!end && tangent_mode && too_close) continue;
    if (!end && !ring.middle(ri) && count > 0) {
      const path_point& lp = out[count - 1];
      const bool far = manhattan(p.x, p.y, lp.x, lp.y) > spacing;
      const bool turned = tangent_mode && angle_diff(tangent, last_tangent) > 7500;
      if (!far && !turned) continue;
    }
    if (count > 0 && out[count - 1].x == p.x && out[count - 1].y == p.y && !end) continue;
    out[count++] = path_point{p.x, p.y, tangent, 0, 0, 0, 0};
    last_tangent = tangent;
  }
  if (!arc) {
    if (out[count - 1].x != out[0].x || out[count - 1].y != out[0].y) out[count++] = out[0];
  } else if (count >= 2) {
    GeoPoint d0, d1;
    polar_offset(a0, &d0, wk.rx, wk.ry);
    polar_offset(a1, &d1, wk.rx, wk.ry);
    cut_path_end(&wk, &d0, out, 1, 0);
    cut_path_end(&wk, &d1, out, count - 2, count - 1);
  }
  release_ellipse_table(table);
  return count;
}

}  // namespace qe
