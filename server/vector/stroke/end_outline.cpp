#include "server/vector/stroke/end_outline.h"

#include <algorithm>
#include <cstdlib>

#include "server/vector/geometry/path_walk.h"
#include "server/vector/geometry/round_arc.h"
#include "server/vector/stroke/line_style.h"
#include "server/vector/wide_lines.h"

namespace qe {

void end_size(int end, int32_t w, int32_t* setback, int32_t* size) {
  int32_t e = 0, d = 0;
  line_end_size(w / 256, end << 12, &e, &d, nullptr);
  if (setback) *setback = std::max(e, 0);
  if (size) *size = std::max(d, 0);
}

namespace {

using Points = std::vector<path_point>;

GeoPoint at(const GeoPoint& p, int32_t r, int32_t angle) {
  int32_t x, y;
  polar_point(r, angle, &x, &y);
  return {int32_t(int64_t(p.x) + x), int32_t(int64_t(p.y) + y)};
}

path_point pp(const GeoPoint& g) { return path_point{g.x, g.y}; }

// The arc from `from` to `to` about the centre that passes `far` (the side away from the line).
Points arc_round(const GeoPoint& c, int32_t r, const GeoPoint& from, const GeoPoint& to, const GeoPoint& far,
                 int exact) {
  Points best;
  int64_t best_d = INT64_MAX;
  for (int turn : {-1, 1}) {
    Points a(size_t(round_arc_room(r)));
    a.resize(size_t(round_arc(a.data(), c, 0, r, &from, &to, turn, exact)));
    if (a.empty()) continue;
    const path_point& m = a[a.size() / 2];
    const int64_t d = std::llabs(int64_t(m.x) - far.x) + std::llabs(int64_t(m.y) - far.y);
    if (d < best_d) best_d = d, best = std::move(a);
  }
  return best;
}

// The direction the square end points: the mean of the chains' last edges, or, when they
// part by more than 45 degrees (or are unknown), the line's own from the neighbour on.
int32_t square_direction(const GeoPoint& tip, const GeoPoint* neighbour, const GeoPoint* edges, const GeoPoint& left,
                         const GeoPoint& right, int32_t u) {
  const int32_t away = u + 180000;
  if (!edges) return away;
  const int32_t a = direction64(int64_t(left.x) - edges[0].x, int64_t(left.y) - edges[0].y);
  const int32_t b = direction64(int64_t(right.x) - edges[1].x, int64_t(right.y) - edges[1].y);
  if (angle_difference(a, b) > 45000 || (neighbour->x == tip.x && neighbour->y == tip.y)) return away;
  int32_t half = (b - a) % 360000;
  if (half > 180000) half -= 360000;
  if (half < -180000) half += 360000;
  return a + half / 2;
}

void halves(const Points& full, uint32_t side, Points* out) {
  if (!(side & (kSideLeft | kSideRight)) || full.empty()) {
    *out = full;
    return;
  }
  const size_t mid = full.size() / 2;
  if (side & kSideLeft) {
    out->assign(full.begin(), full.begin() + long(mid) + 1);
  } else {
    out->assign(full.begin() + long(mid), full.end());
    std::reverse(out->begin(), out->end());
  }
}

}  // namespace

int32_t end_outline(int end, uint32_t side, const GeoPoint& tip, const GeoPoint* neighbour, const GeoPoint& left,
                    const GeoPoint& right, int32_t w, Points* out, const GeoPoint* edges) {
  out->clear();
  const int32_t m = std::max(w + 256, 768);
  int32_t d = 0;
  end_size(end, w, nullptr, &d);
  const int32_t u = neighbour && (neighbour->x != tip.x || neighbour->y != tip.y)
                        ? direction64(int64_t(neighbour->x) - tip.x, int64_t(neighbour->y) - tip.y)
                        : direction64(int64_t(right.x) - left.x, int64_t(right.y) - left.y);
  // Which turn of u leads to the left end (the chains swap sides at the first point).
  const GeoPoint probe = at(tip, 1 << 12, u + 90000);
  const int64_t dl = std::llabs(int64_t(probe.x) - left.x) + std::llabs(int64_t(probe.y) - left.y);
  const int64_t dr = std::llabs(int64_t(probe.x) - right.x) + std::llabs(int64_t(probe.y) - right.y);
  const int32_t s = dl <= dr ? 1 : -1;
  const bool left_side = side & kSideLeft, right_side = side & kSideRight;
  Points full;
  switch (end) {
    case kEndRound: {
      const GeoPoint far = at(tip, w / 2, u + 180000);
      halves(arc_round(tip, w / 2, left, right, far, 1), side, out);
      break;
    }
    case kEndSquare: {
      if (side & kSideOnly) {
        // Only the asked sides: each chain end and a point half a width out past it,
        // square to the line between the two ends.
        const int32_t out_dir = direction64(int64_t(right.x) - left.x, int64_t(right.y) - left.y) - s * 90000;
        if (left_side || !right_side) *out = {pp(left), pp(at(left, w / 2, out_dir))};
        if (right_side || !left_side) out->insert(out->end(), {pp(right), pp(at(right, w / 2, out_dir))});
        break;
      }
      const int32_t b = square_direction(tip, neighbour ? neighbour : &tip, edges, left, right, u);
      const GeoPoint ahead = at(tip, w / 2, b);
      const GeoPoint lc = at(ahead, w / 2, b - s * 90000), rc = at(ahead, w / 2, b + s * 90000);
      if (left_side) out->push_back(pp(lc));
      else if (right_side) out->push_back(pp(rc));
      else *out = {pp(lc), pp(rc)};
      break;
    }
    case kEndCircle: {
      const GeoPoint lp = at(tip, d, u + s * 15000), rp = at(tip, d, u - s * 15000);
      Points full = arc_round(tip, d, lp, rp, at(tip, d, u + 180000), 1);
      // The first point mirrored through the second: the circle's start then reaches across
      // the line's edge, so the chain meets it at a crossing.
      if (full.size() >= 2) {
        full[0].x = int32_t(2 * int64_t(full[1].x) - full[0].x);
        full[0].y = int32_t(2 * int64_t(full[1].y) - full[0].y);
      }
      halves(full, side, out);
      break;
    }
    case kEndArrow: {
      const GeoPoint lb = at(tip, d, u + s * 30000), rb = at(tip, d, u - s * 30000);
      if (left_side) *out = {pp(rb), pp(lb), pp(tip)};
      else if (right_side) *out = {pp(lb), pp(rb), pp(tip)};
      else *out = {pp(lb), pp(tip), pp(rb)};
      break;
    }
    case kEndNotched: {
      const GeoPoint lb = at(tip, d, u + s * 30000), rb = at(tip, d, u - s * 30000), n = at(tip, 3 * m / 2, u);
      if (left_side) *out = {pp(n), pp(lb), pp(tip)};
      else if (right_side) *out = {pp(n), pp(rb), pp(tip)};
      else *out = {pp(n), pp(lb), pp(tip), pp(rb)};
      break;
    }
    case kEndOpenArrow: {
      auto barb = [&](int32_t k) {
        const GeoPoint o = at(tip, d, u + k * 30000), i = at(o, m - 256, u - k * 60000);
        return Points{pp(at(i, 3 * d / 4, u + k * 210000)), pp(i), pp(o), pp(tip)};
      };
      if (left_side) *out = barb(s);
      else if (right_side) *out = barb(-s);
      else {
        *out = barb(s);
        Points r = barb(-s);
        out->insert(out->end(), r.rbegin() + 1, r.rend());
      }
      break;
    }
    case kEndDiamond: {
      const GeoPoint back = at(tip, d, u), lc = at(tip, d, u + s * 90000), front = at(tip, d, u + 180000),
                     rc = at(tip, d, u - s * 90000);
      if (left_side) *out = {pp(back), pp(lc), pp(front)};
      else if (right_side) *out = {pp(back), pp(rc), pp(front)};
      else *out = {pp(back), pp(lc), pp(front), pp(rc)};
      break;
    }
    default: break;
  }
  for (path_point& p : *out) p.subpath_flags = 0, p.flags = 0;
  return int32_t(out->size());
}

}  // namespace qe
