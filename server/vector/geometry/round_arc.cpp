#include "server/vector/geometry/round_arc.h"

#include <algorithm>
#include <cstdlib>

#include "server/vector/geometry/path_walk.h"

namespace qe {

int32_t circle_index_for_angle(const ellipse_entry* table, int32_t count, int32_t dx, int32_t dy) {
  if (!table || count <= 0) return 0;
  if (dx == 0) return dy < 1 ? count - 1 : 0;
  const int32_t want = vector_angle(std::abs(dx), dy);
  int32_t best = 0, best_diff = INT32_MAX;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t d = angle_difference(vector_angle(table[i].x, table[i].y), want);
    if (d < best_diff) best_diff = d, best = i;
  }
  return best;
}

int64_t round_arc_room(int32_t radius) { return 2 * (std::max<int64_t>(radius / 64, 100) + 10) + 4; }

namespace {

int32_t side_index(const ellipse_entry* t, int32_t n, const GeoPoint& v) {
  // The left half holds the right half's entries negated: (-a, b) is entry (a, -b) plus n.
  if (v.x < 0) return n + circle_index_for_angle(t, n, v.x, -v.y);
  return circle_index_for_angle(t, n, v.x, v.y);
}

// Span walked from a to b: turn -1 with growing angles, else against them; a full turn for equal angles.
int32_t span_of(int32_t a, int32_t b, int turn) {
  int32_t s = turn == -1 ? b - a : a - b;
  s %= kFullTurn;
  if (s < 0) s += kFullTurn;
  return s == 0 ? kFullTurn : s;
}

}  // namespace

int32_t round_arc(path_point* out, const GeoPoint& centre, int check, int32_t radius, const GeoPoint* from,
                  const GeoPoint* to, int turn, int exact_ends) {
  if (!out || !from || !to || radius < 0) return 0;
  const int64_t side = 2 * int64_t(radius) + 256;
  if (side > INT32_MAX) return 0;
  int32_t n = 0;
  ellipse_entry* t = ellipse_table(int32_t(side), int32_t(side), &n);
  if (!t || n <= 0) {
    release_ellipse_table(t);
    return 0;
  }
  // Radius vectors halved together until they fit 32 bits: only their directions count.
  int64_t v[4] = {int64_t(from->x) - centre.x, int64_t(from->y) - centre.y, int64_t(to->x) - centre.x,
                  int64_t(to->y) - centre.y};
  while (std::any_of(v, v + 4, [](int64_t k) { return std::llabs(k) > INT32_MAX / 2; }))
    for (int64_t& k : v) k /= 2;
  GeoPoint a{int32_t(v[0]), int32_t(v[1])}, b{int32_t(v[2]), int32_t(v[3])};
  const int32_t aa = vector_angle(a.x, a.y), ab = vector_angle(b.x, b.y);
  if (check && angle_difference(aa, ab) < 2000) {
    const GeoPoint o{0, 0};
    if (point_distance(&o, &a) < point_distance(&o, &b)) a = {-b.x, -b.y};
    else b = {-a.x, -a.y};
  }
  int32_t start = side_index(t, n, a), end = side_index(t, n, b);
  const int32_t ring = 2 * n;
  const bool down = turn == -1;
  // Walking down the index runs towards growing angles; position 2n - 1 is position 0.
  auto step = [&](int32_t i) { return down ? (i == 0 ? ring - 2 : i - 1) : (i + 1 >= ring ? 1 : i + 1); };
  auto same = [&](int32_t i, int32_t j) {
    auto norm = [&](int32_t k) { return k == ring - 1 ? 0 : k; };
    return norm(i) == norm(j);
  };
  // One position back against the walk.
  auto back_step = [&](int32_t i) {
    if (i == ring - 1) i = 0;
    if (down) return i == ring - 2 ? 0 : i + 1;
    return i == 0 ? ring - 2 : i == 1 ? 0 : i - 1;
  };
  if (same(start, end)) {
    if (span_of(vector_angle(a.x, a.y), vector_angle(b.x, b.y), turn) > 300000)
      end = back_step(end);
    else
      start = end;
  }
  auto entry = [&](int32_t i) {
    return i < n ? GeoPoint{t[i].x, t[i].y} : GeoPoint{-t[i - n].x, -t[i - n].y};
  };
  int32_t c = 0;
  for (int32_t i = start, guard = 0; !same(i, end) && guard <= ring; i = step(i), ++guard) {
    const GeoPoint e = entry(i);
    const int32_t x = int32_t(int64_t(centre.x) + e.x), y = int32_t(int64_t(centre.y) + e.y);
    if (c > 0 && out[c - 1].x == x && out[c - 1].y == y) continue;
    out[c] = path_point{x, y};
    ++c;
  }
  release_ellipse_table(t);
  if (exact_ends) {
    if (c == 0) {
      out[0] = path_point{int32_t((int64_t(from->x) + to->x) / 2), int32_t((int64_t(from->y) + to->y) / 2)};
      return 1;
    }
    out[0] = path_point{from->x, from->y};
    out[c - 1] = path_point{to->x, to->y};
    if (c >= 16) {
      std::copy(out + 1, out + c, out);
      --c;
      out[c - 2] = out[c - 1];
      --c;
    }
  }
  return c;
}

}  // namespace qe
