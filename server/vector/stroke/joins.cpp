#include "server/vector/stroke/joins.h"

#include <algorithm>
#include <cstdlib>

#include "server/vector/geometry/path_walk.h"
#include "server/vector/geometry/round_arc.h"
#include "server/vector/stroke/line_style.h"

namespace qe {

namespace {

using Chain = std::vector<path_point>;

inline constexpr int32_t kNear = 512;
inline constexpr int32_t kRoundGap = 1000;

bool cross(const path_point& a1, const path_point& a2, const path_point& b1, const path_point& b2, GeoPoint* x) {
  return segments_intersect(geo(a1), geo(a2), geo(b1), geo(b2), x, 128) != 0;
}
int32_t dist(const path_point& a, const path_point& b) {
  const GeoPoint p = geo(a), q = geo(b);
  return point_distance(&p, &q);
}
int32_t dist(const GeoPoint& a, const GeoPoint& b) { return point_distance(&a, &b); }
path_point with(const path_point& p, const GeoPoint& g) {
  path_point q = p;
  q.x = g.x, q.y = g.y;
  return q;
}
GeoPoint along(const path_point& from, const path_point& to, int64_t by) {
  const GeoPoint a = geo(from), b = geo(to);
  const int64_t len = dist(a, b);
  if (len == 0) return b;
  auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
  return {clamp32(b.x + (int64_t(b.x) - a.x) * by / len), clamp32(b.y + (int64_t(b.y) - a.y) * by / len)};
}
// Foot of the line through p at right angles to a-b.
GeoPoint foot(const path_point& a, const path_point& b, const path_point& p) {
  const GeoPoint pa = geo(a), pb = geo(b), q = geo(p);
  const GeoPoint q2{q.x - (pb.y - pa.y), q.y + (pb.x - pa.x)};
  GeoPoint out = q;
  line_intersection(pa, pb, q, q2, &out);
  return out;
}

void append(Chain& c, const path_point* p, int32_t from, int32_t n) {
  for (int32_t i = std::max(from, 0); i < n; ++i) c.push_back(p[i]);
}

// Mode 0, inner side: the chain's last edge against the piece's first.
void inner_straight(Chain& c, const path_point* p, int32_t n, int mode) {
  const size_t k = c.size();
  GeoPoint x;
  if (cross(c[k - 2], c[k - 1], p[0], p[1], &x)) {
    c[k - 1] = with(c[k - 1], x);
    append(c, p, 1, n);
    return;
  }
  if (mode & kJoinEndPiece) {
    // An end that misses the last edge is tried against the edges before it.
    c.pop_back();
    if (c.size() < 2) return append(c, p, 0, n);
    const int32_t from = n > 3 ? 0 : n - 2;
    GeoPoint y;
    for (size_t j = c.size() - 1; j >= 1; --j)
      for (int32_t e = from; e + 1 < n; ++e)
        if (cross(c[j - 1], c[j], p[e], p[e + 1], &y)) {
          c.resize(j);
          c.push_back(with(p[e], y));
          return append(c, p, e + 1, n);
        }
    return append(c, p, from, n);
  }
  if (n != 2) return append(c, p, 0, n);
  const int32_t t = dist(c[k - 2], c[k - 1]), u = dist(p[0], p[1]), g = dist(c[k - 1], p[0]);
  if (g < t && g < u && line_intersection(geo(c[k - 2]), geo(c[k - 1]), geo(p[0]), geo(p[1]), &x)) {
    c[k - 1] = with(c[k - 1], x);
    c.push_back(p[1]);
  } else if (t < u) {
    c[k - 2] = with(c[k - 2], foot(p[0], p[1], c[k - 2]));
    c[k - 1] = p[1];
  } else if (t == u) {
    c[k - 2] = with(c[k - 2], {int32_t((int64_t(c[k - 2].x) + p[1].x) / 2), int32_t((int64_t(c[k - 2].y) + p[1].y) / 2)});
    c.pop_back();
  } else {
    c[k - 1] = with(c[k - 1], foot(c[k - 2], c[k - 1], p[1]));
  }
}

// Mode 1: the chain's edges, from its end back, against the piece's first (or second) edge.
bool inner_after_curve(Chain& c, const path_point* p, int32_t n) {
  for (int32_t e = 0; e < 2 && e + 1 < n; ++e) {
    if (e == 1 && n < 3) break;
    GeoPoint x;
    for (size_t j = c.size() - 1; j >= 1; --j)
      if (cross(c[j - 1], c[j], p[e], p[e + 1], &x)) {
        c.resize(j);
        if (dist(geo(c[j - 1]), x) < kNear) c.pop_back();
        c.push_back(with(p[e], x));
        append(c, p, e + 1, n);
        return true;
      }
  }
  return false;
}

// Mode 2: the piece's edges, forwards, against the chain's last edge.
bool inner_before_curve(Chain& c, const path_point* p, int32_t n) {
  const size_t k = c.size();
  GeoPoint x;
  for (int32_t e = 0; e + 1 < n; ++e)
    if (cross(c[k - 2], c[k - 1], p[e], p[e + 1], &x)) {
      c[k - 1] = with(c[k - 1], x);
      append(c, p, dist(geo(p[e + 1]), x) < kNear ? e + 2 : e + 1, n);
      return true;
    }
  return false;
}

void round_join(Chain& c, const path_point* p, int32_t n, int32_t turn) {
  const path_point& end = c.back();
  if (dist(end, p[0]) <= kRoundGap || c.size() < 2 || n < 2) return append(c, p, 0, n);
  // The normals of the two edges through their ends meet at the corner.
  int32_t nx, ny, mx, my;
  const size_t k = c.size();
  polar_point(1000000, direction64(int64_t(c[k - 1].x) - c[k - 2].x, int64_t(c[k - 1].y) - c[k - 2].y) + 90000, &nx, &ny);
  polar_point(1000000, direction64(int64_t(p[1].x) - p[0].x, int64_t(p[1].y) - p[0].y) + 90000, &mx, &my);
  const GeoPoint a = geo(end), b = geo(p[0]);
  GeoPoint centre;
  if (!line_intersection(a, {a.x + nx, a.y + ny}, b, {b.x + mx, b.y + my}, &centre)) return append(c, p, 0, n);
  if (std::abs(dist(centre, a) - dist(centre, b)) > kNear)
    centre = {int32_t((int64_t(a.x) + b.x) / 2), int32_t((int64_t(a.y) + b.y) / 2)};
  const int32_t r = dist(centre, a);
  std::vector<path_point> arc(size_t(round_arc_room(r)));
  const int32_t m = round_arc(arc.data(), centre, 0, r, &a, &b, turn < 1 ? 1 : -1, 1);
  // The arc starts on the chain's end and ends on the piece's start.
  for (int32_t i = 1; i + 1 < m; ++i) c.push_back(arc[size_t(i)]);
  append(c, p, 0, n);
}

void mitre_limited(Chain& c, const path_point* p, int32_t n, int32_t width) {
  const size_t k = c.size();
  if (k < 2 || n < 2) return append(c, p, 0, n);
  const int64_t reach = 4 * int64_t(width);
  const GeoPoint ce = along(c[k - 2], c[k - 1], reach), ps = along(p[1], p[0], reach);
  GeoPoint x;
  if (segments_intersect(geo(c[k - 2]), ce, ps, geo(p[1]), &x, 128)) {
    c[k - 1] = with(c[k - 1], x);
    return append(c, p, 1, n);
  }
  c.push_back(with(c[k - 1], ce));
  c.push_back(with(p[0], ps));
  append(c, p, 1, n);
}

// Arrow and diamond pieces: cut in where one of their edges crosses the chain near its end.
void cut_in(Chain& c, const path_point* p, int32_t n) {
  const int64_t reach = n >= 2 ? 2 * int64_t(dist(p[n - 2], p[n - 1])) : 0;
  const path_point end = c.back();
  for (int32_t e = 0; e + 1 < n; ++e) {
    GeoPoint x;
    for (size_t j = c.size() - 1; j >= 1 && dist(c[j], end) <= reach; --j)
      if (cross(c[j - 1], c[j], p[e], p[e + 1], &x)) {
        c.resize(j + 1);
        c[j] = with(c[j], x);
        return append(c, p, e + 1, n);
      }
  }
  append(c, p, 0, n);
}

}  // namespace

void merge_piece(Chain& c, const path_point* p, int32_t n, int mode) {
  if (n <= 0) return;
  if (c.empty()) return append(c, p, 0, n);
  if (dist(c.back(), p[0]) <= kNear) return append(c, p, 1, n);
  const size_t k = c.size();
  if (k < 2 || n < 2) return append(c, p, 0, n);
  const GeoPoint a1 = geo(c[k - 2]), a2 = geo(c[k - 1]), b1 = geo(p[0]), b2 = geo(p[1]);
  GeoPoint x;
  if (line_intersection(a1, a2, b1, b2, &x)) {
    const int32_t back = direction64(int64_t(a1.x) - a2.x, int64_t(a1.y) - a2.y), fwd = direction64(int64_t(b2.x) - b1.x, int64_t(b2.y) - b1.y);
    const bool ahead = (x.x != a2.x || x.y != a2.y) && angle_difference(direction64(int64_t(x.x) - a2.x, int64_t(x.y) - a2.y), back) > 90000;
    const bool behind = (x.x != b1.x || x.y != b1.y) && angle_difference(direction64(int64_t(x.x) - b1.x, int64_t(x.y) - b1.y), fwd) > 90000;
    const int32_t gap = dist(a2, b1);
    if (ahead && behind && dist(x, a2) < gap && dist(x, b1) < gap) {
      c[k - 1] = with(c[k - 1], x);
      return append(c, p, 1, n);
    }
    if (ahead && !behind) {
      const GeoPoint far = along(c[k - 2], c[k - 1], 99 * int64_t(dist(a1, a2)));
      for (int32_t e = 0; e + 1 < n; ++e)
        if (segments_intersect(a1, far, geo(p[e]), geo(p[e + 1]), &x, 128)) {
          c[k - 1] = with(c[k - 1], x);
          return append(c, p, e + 1, n);
        }
    } else if (behind && !ahead) {
      const GeoPoint far = along(p[1], p[0], 99 * int64_t(dist(b1, b2)));
      for (size_t j = k - 1; j >= 1; --j)
        if (segments_intersect(geo(c[j - 1]), geo(c[j]), far, b2, &x, 128)) {
          c.resize(j + 1);
          c[j] = with(c[j], x);
          return append(c, p, 1, n);
        }
    }
  }
  // The crossing nearest the joint, walking out along the sides the mode allows.
  const bool walk_chain = (mode & 3) != 2, walk_piece = (mode & 3) != 1;
  const size_t chain_edges = walk_chain ? k - 1 : 1;
  const int32_t piece_edges = walk_piece ? n - 1 : 1;
  for (size_t step = 0; step < chain_edges + size_t(piece_edges); ++step)
    for (size_t i = 0; i <= step && i < chain_edges; ++i) {
      const size_t e = step - i;
      if (e >= size_t(piece_edges)) continue;
      const size_t j = k - 1 - i;
      if (cross(c[j - 1], c[j], p[e], p[e + 1], &x)) {
        c.resize(j + 1);
        c[j] = with(c[j], x);
        c[j].flags = 0, c[j].spare = 0;
        return append(c, p, int32_t(e) + 1, n);
      }
    }
  append(c, p, 0, n);
}

int32_t join_piece(Chain& c, const path_point* p, int32_t n, int mode, uint32_t join, int32_t turn, uint32_t side,
                   int32_t width) {
  const int64_t before = int64_t(c.size());
  if (!p || n <= 0) return 0;
  if (c.empty()) {
    append(c, p, 0, n);
    return int32_t(int64_t(c.size()) - before);
  }
  if (c.back().x == p[0].x && c.back().y == p[0].y) ++p, --n;
  if (n <= 1 || c.size() < 2) {
    append(c, p, 0, n);
    return int32_t(int64_t(c.size()) - before);
  }
  const int m = mode & 3;
  const bool inner = (side == kSideLeft && turn <= 0) || (side == kSideRight && turn >= 0);
  if (side != kSideLeft && side != kSideRight) {
    cut_in(c, p, n);
  } else if (inner) {
    if (m == 0) inner_straight(c, p, n, mode);
    else if (m == 1) {
      if (!inner_after_curve(c, p, n)) append(c, p, 0, n);
    } else if (m == 2) {
      if (!inner_before_curve(c, p, n)) append(c, p, 0, n);
    } else {
      merge_piece(c, p, n, mode);
    }
  } else if (m == 3 && dist(c.back(), p[0]) > kRoundGap) {
    round_join(c, p, n, turn);
  } else if (join == kJoinRound) {
    round_join(c, p, n, turn);
  } else if (join == kJoinMitreLimited) {
    mitre_limited(c, p, n, width);
  } else if (join == kJoinMitre) {
    merge_piece(c, p, n, mode);
  } else {
    append(c, p, 0, n);
  }
  return int32_t(int64_t(c.size()) - before);
}

}  // namespace qe
