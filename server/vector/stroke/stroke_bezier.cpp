#include "server/vector/stroke/stroke_bezier.h"

#include <algorithm>
#include <cstdlib>

#include "server/vector/geometry/curves.h"
#include "server/vector/geometry/path_walk.h"

namespace qe {

namespace {

inline constexpr int32_t kSentinel = 12345678;
inline constexpr int64_t kSub = 64;  // finest refinement: 64 sub-steps per step

struct Sample {
  GeoPoint p;
  int32_t a;
};

Sample eval(const GeoPoint* c, int order, int64_t num, int64_t den) {
  int64_t x[4], y[4];
  for (int k = 0; k <= order; ++k) x[k] = c[k].x, y[k] = c[k].y;
  int64_t dx = 0, dy = 0;
  for (int level = order; level > 0; --level) {
    if (level == 1) dx = x[1] - x[0], dy = y[1] - y[0];
    for (int k = 0; k < level; ++k) x[k] += (x[k + 1] - x[k]) * num / den, y[k] += (y[k + 1] - y[k]) * num / den;
  }
  while (std::llabs(dx) > INT32_MAX || std::llabs(dy) > INT32_MAX) dx /= 2, dy /= 2;
  return {{int32_t(x[0]), int32_t(y[0])}, vector_angle(int32_t(dx), int32_t(dy))};
}

int64_t manhattan(const GeoPoint& a, const GeoPoint& b) {
  return std::llabs(int64_t(a.x) - b.x) + std::llabs(int64_t(a.y) - b.y);
}

GeoPoint offset(const Sample& s, int32_t h, int sign) {
  int32_t ox, oy;
  polar_point(h, s.a - 90000, &ox, &oy);
  return {int32_t(s.p.x + int64_t(sign) * ox), int32_t(s.p.y + int64_t(sign) * oy)};
}

// Keeps a new chain point, or lets it replace the last when it turns back or is too near.
void keep(std::vector<path_point>& chain, const GeoPoint& q, uint8_t mark, bool force) {
  path_point p{q.x, q.y};
  p.subpath_flags = mark;
  const size_t n = chain.size();
  if (n == 0 || force) return chain.push_back(p);
  bool ok = manhattan(geo(chain[n - 1]), q) > 256;
  if (ok && n >= 2) {
    const int32_t was = direction64(int64_t(chain[n - 1].x) - chain[n - 2].x, int64_t(chain[n - 1].y) - chain[n - 2].y);
    ok = angle_difference(was, direction64(int64_t(q.x) - chain[n - 1].x, int64_t(q.y) - chain[n - 1].y)) < 90000;
  }
  if (ok) chain.push_back(p);
  else chain[n - 1] = p;
}

void trim_to_middle(std::vector<path_point>& chain) {
  int32_t start = 0;
  const int32_t n = straight_middle(chain.data(), int32_t(chain.size()), &start);
  if (n < 2) return;
  chain.erase(chain.begin() + start + n, chain.end());
  chain.erase(chain.begin(), chain.begin() + start);
}

}  // namespace

void stroke_bezier(const GeoPoint c0[4], int32_t h, std::vector<path_point>* left, std::vector<path_point>* right,
                   int end_flag) {
  if (!left || !right) return;
  left->clear(), right->clear();
  GeoPoint c[4] = {c0[0], c0[1], c0[2], c0[3]};
  int order = 3;
  auto same = [](const GeoPoint& a, const GeoPoint& b) { return a.x == b.x && a.y == b.y; };
  if (same(c[0], c[1])) c[1] = c[2], c[2] = c[3], order = 2;
  else if (same(c[1], c[2]) || same(c[2], c[3])) c[2] = c[3], order = 2;
  int64_t g = 0;
  for (int k = 0; k < order; ++k)
    g = std::max<int64_t>({g, std::llabs(int64_t(c[k + 1].x) - c[k].x), std::llabs(int64_t(c[k + 1].y) - c[k].y)});
  const int64_t steps = std::clamp<int64_t>(g < 2816 ? g / 256 : g / 1024, 4, 65536);
  const int64_t den = steps * kSub;
  Sample prev = eval(c, order, 0, den);
  GeoPoint pl = offset(prev, h, 1), pr = offset(prev, h, -1);
  keep(*left, pl, 4, true), keep(*right, pr, 8, true);
  int64_t pos = 0, step = kSub;
  int remembered = 0;  // side with the larger step at the first refinement: 1 left, 2 right
  while (pos < den) {
    const int64_t next = std::min(den, pos + step);
    const Sample s = eval(c, order, next, den);
    const GeoPoint nl = offset(s, h, 1), nr = offset(s, h, -1);
    const int64_t ml = manhattan(pl, nl), mr = manhattan(pr, nr);
    const bool bent = angle_difference(prev.a, s.a) > 45000;
    if ((ml > 2000 || mr > 2000 || bent) && step > 1) {
      if (!remembered) remembered = ml >= mr ? 1 : 2;
      step /= 2;
      continue;
    }
    const bool last = next == den;
    if (!(s.p.x == kSentinel && s.p.y == kSentinel)) {
      keep(*left, nl, 4, last && end_flag), keep(*right, nr, 8, last && end_flag);
    }
    prev = s, pl = nl, pr = nr, pos = next;
    // Back to the coarser step once the bend is passed.
    if (step < kSub && pos % (2 * step) == 0 && (remembered == 1 ? ml : mr) < 1000) step *= 2;
  }
  if (!end_flag) trim_to_middle(*left), trim_to_middle(*right);
}

}  // namespace qe
