#include "server/vector/stroke/stroke_outline.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/vector/gbox/scales.h"
#include "server/vector/geometry/curves.h"
#include "server/vector/geometry/path_walk.h"
#include "server/vector/shape_cache.h"
#include "server/vector/stroke/end_outline.h"
#include "server/vector/stroke/joins.h"
#include "server/vector/stroke/line_style.h"
#include "server/vector/stroke/stroke_bezier.h"

namespace qe {

namespace {

using Chain = std::vector<path_point>;

inline constexpr uint32_t kNoJoin = 0xf00;  // bevel: pieces meet as they are

bool same(const path_point& a, const path_point& b) { return a.x == b.x && a.y == b.y; }
int32_t normal_turn(int64_t t) {
  t %= 360000;
  if (t > 180000) t -= 360000;
  if (t <= -180000) t += 360000;
  return int32_t(t);
}
path_point moved(const path_point& p, int32_t dx, int32_t dy, uint8_t mark) {
  path_point q{int32_t(int64_t(p.x) + dx), int32_t(int64_t(p.y) + dy)};
  q.subpath_flags = mark;
  return q;
}
bool shortened(int e) { return e >= kEndCircle && e <= kEndDiamond; }
bool has_shape(int e) { return e == kEndRound || e == kEndSquare || shortened(e); }

// One side-by-side piece of both chains, with the directions at its ends.
struct Piece {
  Chain left, right;
  int32_t a_start = 0, a_end = 0;
  bool curve = false;
};

struct Stroker {
  int32_t w, h;
  uint32_t join;
  const figure_style* aspect = nullptr;
  Chain L, R;
  bool any = false, prev_curve = false, plain_next = false;
  int32_t prev_a = 0;
  size_t first_left = 0, first_right = 0;
  Piece first;

  void join_one(Chain& c, const Chain& p, int mode, uint32_t js, int32_t t, uint32_t side, bool plain) {
    if (p.empty()) return;
    if (plain || c.empty()) c.insert(c.end(), p.begin(), p.end());
    else join_piece(c, p.data(), int32_t(p.size()), mode, js, t, side, w);
  }
  void add(const Piece& p, bool smooth_point, bool skip_l, bool skip_r) {
    if (p.left.empty() && p.right.empty()) return;
    const int mode = (prev_curve ? 1 : 0) | (p.curve ? 2 : 0);
    const int32_t t = normal_turn(int64_t(p.a_start) - prev_a);
    // A mitre of a turn straight back would reach out as a spike: such corners are bevelled.
    const bool reversal = std::abs(t) > 179000 && join != kJoinRound;
    const uint32_t js = smooth_point || reversal ? kNoJoin : join;
    if (!skip_l) join_one(L, p.left, mode, js, t, kSideLeft, !any || plain_next);
    if (!skip_r) join_one(R, p.right, mode, js, t, kSideRight, !any || plain_next);
    if (!any) first = p, first_left = L.size(), first_right = R.size();
    // After a run-back the next piece lies over this one: both chains take it as it is.
    plain_next = skip_l || skip_r;
    any = true, prev_curve = p.curve, prev_a = p.a_end;
  }
};

// A direction measured as the figure will be stretched.
int32_t heading(const GeoPoint& a, const GeoPoint& b, const figure_style* aspect) {
  return scale_angle(int64_t(b.x) - a.x, int64_t(b.y) - a.y, aspect);
}

Piece straight_piece(const path_point& a, const path_point& b, int32_t h, const figure_style* aspect) {
  Piece p;
  if (same(a, b)) return p;
  p.a_start = p.a_end = heading(geo(a), geo(b), aspect);
  int32_t ox, oy;
  polar_point(h, p.a_start - 90000, &ox, &oy);
  const bool one = std::llabs(int64_t(b.x) - a.x) + std::llabs(int64_t(b.y) - a.y) <= 256;
  if (!one) p.left.push_back(moved(a, ox, oy, kEdgeDown)), p.right.push_back(moved(a, -ox, -oy, kEdgeUp));
  p.left.push_back(moved(b, ox, oy, kEdgeDown)), p.right.push_back(moved(b, -ox, -oy, kEdgeUp));
  return p;
}

Piece curve_piece(const GeoPoint c[4], int32_t h, bool end, const figure_style* aspect) {
  Piece p;
  p.curve = true;
  stroke_bezier(c, h, &p.left, &p.right, end);
  auto dir = [aspect](const GeoPoint& a, const GeoPoint& b) { return heading(a, b, aspect); };
  const GeoPoint& s = (c[1].x != c[0].x || c[1].y != c[0].y) ? c[1] : c[2];
  const GeoPoint& e = (c[2].x != c[3].x || c[2].y != c[3].y) ? c[2] : c[1];
  p.a_start = dir(c[0], s), p.a_end = dir(e, c[3]);
  return p;
}

// The pieces of a polyline or smooth-curve path, joined on the two chains.
void stroke_segments(Stroker& s, const Chain& P, bool closed, bool curves) {
  const int32_t n = int32_t(P.size());
  const int32_t segments = closed ? n : n - 1;
  auto seg_len = [&](int32_t i) {
    const GeoPoint a = geo(P[size_t(i)]), b = geo(P[size_t((i + 1) % n)]);
    return point_distance(&a, &b);
  };
  for (int32_t i = 0; i < segments; ++i) {
    const path_point& a = P[size_t(i)];
    const path_point& b = P[size_t((i + 1) % n)];
    GeoPoint sh, eh;
    Piece p;
    if (curves && curve_handles(P.data(), n, i, &sh, &eh)) {
      const GeoPoint c[4] = {geo(a), sh, eh, geo(b)};
      p = curve_piece(c, s.h, !closed && i == segments - 1, s.aspect);
    } else {
      p = straight_piece(a, b, s.h, s.aspect);
    }
    // A next segment running straight back gives this one's outer side nothing: no spike.
    bool skip_l = false, skip_r = false;
    if (!p.curve && !p.left.empty() && (closed || i + 1 < segments)) {
      const path_point& c2 = P[size_t((i + 2) % n)];
      if (!same(b, c2)) {
        const int32_t next = heading(geo(b), geo(c2), s.aspect);
        if (std::abs(std::abs(normal_turn(int64_t(next) - p.a_end)) - 180000) <= 1000 &&
            seg_len((i + 1) % n) >= seg_len(i)) {
          if (normal_turn(p.a_end) < 0) skip_r = true;
          else skip_l = true;
        }
      }
    }
    s.add(p, curves && (a.flags & kCurvePoint), skip_l, skip_r);
  }
}

// Closed paths: the first pieces joined again onto the chain ends; each chain then runs
// from that joint once round.
void close_loops(Stroker& s, Chain* left, Chain* right) {
  auto loop = [&](Chain& c, const Chain& piece, size_t first_len, uint32_t side) {
    const size_t before = c.size();
    const int mode = (s.prev_curve ? 1 : 0) | (s.first.curve ? 2 : 0);
    s.join_one(c, piece, mode, s.join, normal_turn(int64_t(s.first.a_start) - s.prev_a), side, false);
    Chain out;
    if (before == 0 || first_len == 0 || first_len > before) {
      out = c;
    } else {
      out.assign(c.begin() + long(before) - 1, c.end() - 1);
      out.insert(out.end(), c.begin() + long(first_len) - 1, c.begin() + long(before) - 1);
    }
    if (!out.empty()) out.push_back(out.front());
    return out;
  };
  *left = loop(s.L, s.first.left, s.first_left, kSideLeft);
  *right = loop(s.R, s.first.right, s.first_right, kSideRight);
}

// Ellipse outlines: every point offset along its own direction.
void stroke_ellipse(Stroker& s, const Chain& P) {
  for (size_t i = 0; i < P.size(); ++i) {
    int32_t ox, oy;
    polar_point(s.h, P[i].aux - 90000, &ox, &oy);
    const path_point l = moved(P[i], ox, oy, kEdgeDown), r = moved(P[i], -ox, -oy, kEdgeUp);
    const bool far = s.L.empty() ||
                     std::llabs(int64_t(l.x) - s.L.back().x) + std::llabs(int64_t(l.y) - s.L.back().y) > 512;
    if (far) s.L.push_back(l);
    else if (i + 1 == P.size()) s.L.back() = l;
    s.R.push_back(r);
  }
  s.any = !P.empty();
}

struct LineEnd {
  int style;
  GeoPoint tip;
  int32_t setback = 0;
};

// Curves and ellipse outlines bend up to the cut: the chains' last w units are trimmed
// away so the end shape meets them where they still run along the line.
void trim_chain(Chain& c, int32_t w) {
  if (c.size() > 2) c.resize(size_t(point_before_distance(c.data(), int32_t(c.size()), w, nullptr)));
}

void add_end(Stroker& s, const LineEnd& e, const GeoPoint& neighbour, bool curves, bool trim) {
  if (!has_shape(e.style) || s.L.empty() || s.R.empty()) return;
  if (trim && (e.setback > 0 || e.style == kEndCircle)) trim_chain(s.L, s.w), trim_chain(s.R, s.w);
  Chain half;
  const GeoPoint left = geo(s.L.back()), right = geo(s.R.back());
  GeoPoint edges[2] = {left, right};
  if (s.L.size() >= 2 && s.R.size() >= 2) edges[0] = geo(s.L[s.L.size() - 2]), edges[1] = geo(s.R[s.R.size() - 2]);
  const int mode = kJoinEndPiece + ((e.style == kEndRound || e.style == kEndCircle) ? 6 : 0) + (curves ? 1 : 0);
  const bool cut = e.style >= kEndArrow;
  end_outline(e.style, kSideRight, e.tip, &neighbour, left, right, s.w, &half, edges);
  if (!half.empty()) join_piece(s.R, half.data(), int32_t(half.size()), mode, s.join, 0, cut ? 0 : kSideRight, s.w);
  end_outline(e.style, kSideLeft, e.tip, &neighbour, left, right, s.w, &half, edges);
  if (!half.empty()) join_piece(s.L, half.data(), int32_t(half.size()), mode, s.join, 0, cut ? 0 : kSideLeft, s.w);
}

// The path's ends alone, each as its own loop (lines too short for their setbacks).
Chain ends_only(const LineEnd& a, const LineEnd& b, int32_t w, int32_t* first) {
  Chain out;
  *first = 0;
  for (const LineEnd* e : {&a, &b}) {
    const LineEnd& o = e == &a ? b : a;
    if (!has_shape(e->style)) continue;
    int32_t ox, oy;
    polar_point(w / 2, direction64(int64_t(e->tip.x) - o.tip.x, int64_t(e->tip.y) - o.tip.y) - 90000, &ox, &oy);
    const GeoPoint l{e->tip.x + ox, e->tip.y + oy}, r{e->tip.x - ox, e->tip.y - oy};
    Chain shape;
    end_outline(e->style, 0, e->tip, &o.tip, l, r, w, &shape);
    if (shape.size() < 3) continue;
    mark_edge_directions(shape.data(), int32_t(shape.size()));
    shape.back().subpath_flags |= kSubpathEnd;
    out.insert(out.end(), shape.begin(), shape.end());
    if (e == &a) *first = int32_t(out.size());
  }
  return out;
}

int64_t room_estimate(const Chain& P, bool curves, int32_t w, int ends_round, bool round_join, int shortenings) {
  int64_t est = 4 * int64_t(P.size());
  if (curves)
    for (size_t i = 1; i < P.size(); ++i)
      est += (std::llabs(int64_t(P[i].x) - P[i - 1].x) + std::llabs(int64_t(P[i].y) - P[i - 1].y)) / 256;
  est += int64_t(ends_round) * (w / 16);
  if (round_join) est += int64_t(P.size()) * w / 64;
  return std::max<int64_t>(200, est) + int64_t(shortenings) * (w / 64 + 50);
}

// Cuts the centre line where it leaves the circles of the setbacks around its ends.
bool cut_ends(Chain& P, int32_t from_first, int32_t from_last) {
  if (from_first > 0) {
    int32_t x, y;
    const int32_t k = point_at_distance(P.data(), int32_t(P.size()), from_first, &x, &y);
    if (k >= int32_t(P.size())) return false;
    P.erase(P.begin(), P.begin() + k);
    P.insert(P.begin(), path_point{x, y});
  }
  if (from_last > 0) {
    int32_t x, y;
    const int32_t k = -point_at_distance(P.data(), int32_t(P.size()), -from_last, &x, &y);
    if (k >= int32_t(P.size())) return false;
    P.resize(P.size() - size_t(k));
    P.push_back(path_point{x, y});
  }
  return P.size() >= 2;
}

path_point* finish(const Chain& out, int64_t room, const path_point* input, int32_t count, uint32_t style, int curve,
                   int32_t width, int32_t part1, int32_t* first, int32_t* second, bool cacheable) {
  const int64_t n = std::max<int64_t>(room, int64_t(out.size()));
  if (n * int64_t(sizeof(path_point)) >= 0x7ffffff0L) {
    mem_alloc_raw(long(std::min<int64_t>(n * int64_t(sizeof(path_point)), INT64_MAX / 2)));
    return nullptr;
  }
  auto* result = static_cast<path_point*>(mem_alloc_raw(long(n * int64_t(sizeof(path_point)))));
  if (!result) return nullptr;
  if (!out.empty()) std::memcpy(result, out.data(), out.size() * sizeof(path_point));
  if (first) *first = part1;
  if (second) *second = int32_t(out.size()) - part1;
  // Stretched strokes depend on more than the cache's keys.
  if (out.size() >= 4 && cacheable)
    store_shape(nullptr, input, count, out.data(), part1, int32_t(out.size()) - part1, int32_t(style), curve, width);
  return result;
}

}  // namespace

path_point* stroke_outline(const display_rec* d, const path_point* points, int32_t count, const int32_t* ellipse,
                           int32_t* first, int32_t* second, int curve_flag, path_point** centre_line,
                           int32_t* centre_count, int32_t width, const figure_style* aspect) {
  if (first) *first = 0;
  if (second) *second = 0;
  if (centre_line) *centre_line = nullptr;
  if (centre_count) *centre_count = 0;
  if (!points || count < 2) return nullptr;
  const uint32_t style = d ? uint32_t(d->line_style) : 0;
  const bool cacheable = !aspect || !(aspect->transform_flags & (kModeStretchX | kModeStretchY)) ||
                         aspect->stretch_num == aspect->stretch_den;
  shape_entry* hit = cacheable ? find_shape(points, count, int32_t(style), curve_flag, width) : nullptr;
  if (hit) {
    auto* out = static_cast<path_point*>(mem_alloc_raw(long(hit->output_count) * long(sizeof(path_point))));
    if (!out) return nullptr;
    std::memcpy(out, hit->output, size_t(hit->output_count) * sizeof(path_point));
    offset_points(out, hit->output_count, points[0].x, points[0].y);
    for (int32_t i = 0; i < hit->output_count; ++i) out[i].flags = 0, out[i].spare = 0;
    if (first) *first = hit->part1_count;
    if (second) *second = hit->part2_count;
    return out;
  }
  Stroker s;
  s.w = std::max(width - 256, 0);
  s.h = s.w / 2;
  s.join = ellipse ? kNoJoin : (style & kJoinMask);
  s.aspect = aspect;
  int e_last = last_end(style), e_first = first_end(style);
  if (e_last == 0) e_last = kEndPlain;
  if (e_first == 0) e_first = kEndPlain;
  Chain P(points, points + count);
  bool closed = false;
  if (count > 2 && !ellipse) {
    if (P[0].flags & kPathClosed) closed = true;
    else if (same(P.back(), P[0])) closed = true, P.pop_back();
  } else if (ellipse && count > 2 && (P[0].flags & kPathClosed)) {
    closed = true;
  }
  bool curves = (curve_flag & kStrokeCurves) && !ellipse;
  const bool trim_ends = curves || ellipse;
  LineEnd a{closed ? 0 : e_first, geo(P.front())}, b{closed ? 0 : e_last, geo(P.back())};
  auto setback = [&](LineEnd& e) {
    if (shortened(e.style)) end_size(e.style >= kEndArrow && e.style <= kEndOpenArrow ? kEndArrow : e.style, s.w, &e.setback, nullptr);
  };
  setback(a), setback(b);
  const int rounds = (a.style == kEndRound || a.style == kEndCircle) + (b.style == kEndRound || b.style == kEndCircle);
  const int64_t room = room_estimate(P, curves, s.w, rounds, s.join == kJoinRound, (a.setback > 0) + (b.setback > 0));
  // A room past the heap's reach fails here, reported, before any work.
  if (room * int64_t(sizeof(path_point)) >= 0x7ffffff0L) {
    mem_alloc_raw(0x7ffffff0L);
    return nullptr;
  }
  int32_t part1 = 0;
  if (a.setback > 0 || b.setback > 0) {
    const GeoPoint p0 = geo(P.front()), p1 = geo(P.back());
    int32_t n = 0;
    path_point* flat = flatten_path(P.data(), int32_t(P.size()), 0, curves ? kPathCurves : 0, &n);
    if (!flat) return nullptr;
    Chain line(flat, flat + n);
    mem_free(flat);
    curves = false;  // the flattened line carries the curves now
    if ((count == 2 && point_distance(&p0, &p1) < int64_t(a.setback) + b.setback) || !cut_ends(line, a.setback, b.setback))
      return finish(ends_only(a, b, s.w, &part1), room, points, count, style, curve_flag, width, part1, first, second, cacheable);
    P = std::move(line);
  }
  if (centre_line) {
    *centre_line = static_cast<path_point*>(mem_alloc_raw(long(P.size()) * long(sizeof(path_point))));
    if (!*centre_line) return nullptr;
    std::memcpy(*centre_line, P.data(), P.size() * sizeof(path_point));
    if (centre_count) *centre_count = int32_t(P.size());
  }
  if (ellipse) stroke_ellipse(s, P);
  else stroke_segments(s, P, closed, curves);
  Chain out;
  if (closed) {
    Chain l, r;
    if (ellipse) {
      l = s.L, r = s.R;
      if (!l.empty()) l.push_back(l.front());
      if (!r.empty()) r.push_back(r.front());
    } else {
      close_loops(s, &l, &r);
    }
    std::reverse(r.begin(), r.end());
    if (r.size() >= 2 && std::llabs(int64_t(r[0].x) - r[1].x) + std::llabs(int64_t(r[0].y) - r[1].y) < 256)
      r.erase(r.begin());
    for (Chain* c : {&l, &r}) {
      if (c->empty()) continue;
      mark_edge_directions(c->data(), int32_t(c->size()));
      c->back().subpath_flags |= kSubpathEnd;
    }
    out = l;
    part1 = int32_t(l.size());
    out.insert(out.end(), r.begin(), r.end());
  } else {
    reverse_points(s.L.data(), int32_t(s.L.size())), reverse_points(s.R.data(), int32_t(s.R.size()));
    add_end(s, a, geo(P[1]), curves, trim_ends);
    reverse_points(s.L.data(), int32_t(s.L.size())), reverse_points(s.R.data(), int32_t(s.R.size()));
    add_end(s, b, geo(P[P.size() - 2]), curves, trim_ends);
    out = s.L;
    part1 = int32_t(s.L.size());
    out.insert(out.end(), s.R.rbegin(), s.R.rend());
    if (!out.empty()) {
      out.push_back(out.front());
      mark_edge_directions(out.data(), int32_t(out.size()));
      out.back().subpath_flags |= kSubpathEnd;
    }
  }
  for (path_point& p : out) p.flags = 0;
  return finish(out, room, points, count, style, curve_flag, width, part1, first, second, cacheable);
}

}  // namespace qe
