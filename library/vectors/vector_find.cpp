// The hit test over vector elements: which figure (or which editing handle of a
// selected figure) lies under a point, and the record of what it touched, read
// back by name.
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "library/vectors/vector_internal.h"

namespace {

constexpr int kAnimationWidth = 45;
constexpr int kAttributeBarrier = 49;
constexpr uint32_t kSkipSelectedPass = 1u << 19;
constexpr uint8_t kRelativePoint = 0x08;  // byte 2: the point counts from its group's position
constexpr double kPi = 3.1416;  // the angles of handles use this value of pi

struct Touched {
  int id = -1, x = 0, y = 0, dist = 0, flags = 0, idx = -1, idy = -1, angle = 0, point = 0, point_id = -1;
  int rotate = 0, rotate_x = 0, rotate_y = 0, offset_x = 0, offset_y = 0;
  int group_angle = 0, group_rotate_x = 0, group_rotate_y = 0;
};

Touched& touched() {
  static Touched t;
  return t;
}

struct P {
  double x, y;
};

double dist2(P a, P b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }
int64_t isqrt(double v) { return v <= 0 ? 0 : static_cast<int64_t>(std::sqrt(v)); }
int round_int(double v) { return static_cast<int>(std::lround(std::clamp(v, -2e9, 2e9))); }

// Direction from a to b in 1/1000 degree.
int direction(P a, P b) { return round_int(std::atan2(b.y - a.y, b.x - a.x) * 180000.0 / kPi); }

// How element points reach the drawing: the figure's rotation, then the group.
struct Transform {
  int angle = 0, cx = 0, cy = 0;
  const group_transform* group = nullptr;

  P apply(int x, int y) const {
    if (angle) qe_vector_rotate(cx, cy, angle, &x, &y);
    P p{static_cast<double>(x), static_cast<double>(y)};
    if (!group) return p;
    if (group->flags & QE_GT_SCALED) {
      p.x = (p.x - group->x) * group->scale_x + group->fx / 256.0;
      p.y = (p.y - group->y) * group->scale_y + group->fy / 256.0;
    }
    if (group->fangle) {
      int rx = round_int(p.x * 256), ry = round_int(p.y * 256);
      qe_vector_rotate(group->fcentre_x, group->fcentre_y, group->fangle, &rx, &ry);
      p = {rx / 256.0, ry / 256.0};
    }
    return p;
  }
  // The hit position back in element coordinates (the element's rotation undone).
  P unrotate(P p) const {
    if (!angle) return p;
    int x = round_int(p.x), y = round_int(p.y);
    qe_vector_rotate(cx, cy, -angle, &x, &y);
    return {static_cast<double>(x), static_cast<double>(y)};
  }
};

struct Hit {
  int element = -1;  // element hit (relative index)
  P at{0, 0};
  int dist = 0;
  bool outline = false;
};

// The segment a-b within half the width of the point; fills the hit position.
bool segment_hit(P a, P b, P q, double width, Hit& hit) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const P nearest{a.x + t * dx, a.y + t * dy};
  const double half = width / 2.0;
  if (dist2(nearest, q) > half * half) return false;
  // The hit position lies on the segment at the point's x (flat) or y (steep).
  P at = nearest;
  if (std::abs(dx) >= std::abs(dy) && dx != 0) {
    const double s = std::clamp((q.x - a.x) / dx, 0.0, 1.0);
    at = {a.x + s * dx, a.y + s * dy};
  } else if (dy != 0) {
    const double s = std::clamp((q.y - a.y) / dy, 0.0, 1.0);
    at = {a.x + s * dx, a.y + s * dy};
  }
  hit.at = at;
  hit.dist = static_cast<int>(isqrt(dist2(a, at)));
  hit.outline = true;
  return true;
}

// Even-odd rule along the horizontal line through q.
bool polygon_contains(const std::vector<P>& poly, P q) {
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const P a = poly[i], b = poly[j];
    if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// The curve from p1 to p2 (controls c1, c2) as straight pieces, in 1/256 units.
bool curve_hit(P p1, P c1, P c2, P p2, P q, double width, Hit& hit) {
  auto fixed = [](P p) { return P{std::floor(p.x * 256 + 128) / 256, std::floor(p.y * 256 + 128) / 256}; };
  auto same = [](P a, P b) { return a.x == b.x && a.y == b.y; };
  const P ctrl[4] = {p1, c1, c2, p2};
  // The curve lies inside the box of its control points.
  const double half = width / 2 + 1;
  if (q.x < std::min({p1.x, c1.x, c2.x, p2.x}) - half || q.x > std::max({p1.x, c1.x, c2.x, p2.x}) + half ||
      q.y < std::min({p1.y, c1.y, c2.y, p2.y}) - half || q.y > std::max({p1.y, c1.y, c2.y, p2.y}) + half)
    return false;
  double g = 0;
  for (int k = 0; k < 3; ++k)
    g = std::max({g, std::abs(ctrl[k + 1].x - ctrl[k].x), std::abs(ctrl[k + 1].y - ctrl[k].y)});
  const int whole = static_cast<int>(g);
  const int n = whole >= 4 && whole <= 10 ? 2 * whole : whole >= 16 ? 2 * (whole / 4) : 8;
  const bool quadratic = same(c1, p1) || same(c1, c2) || same(c2, p2);
  const P mid = same(c1, p1) ? c2 : c1;
  P previous = fixed(p1);
  int travelled = 0;
  for (int k = 1; k <= n; ++k) {
    const double t = static_cast<double>(k) / n, u = 1 - t;
    P p;
    if (quadratic) {
      p = {u * u * p1.x + 2 * u * t * mid.x + t * t * p2.x, u * u * p1.y + 2 * u * t * mid.y + t * t * p2.y};
    } else {
      p = {u * u * u * p1.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p2.x,
           u * u * u * p1.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p2.y};
    }
    p = fixed(p);
    if (segment_hit(previous, p, q, width, hit)) {
      hit.dist += travelled;
      return true;
    }
    travelled += static_cast<int>(isqrt(dist2(previous, p)));
    previous = p;
  }
  return false;
}

// A vector of length d/4 in the direction from a to b, or none when they are too close.
P quarter_towards(P a, P b, double d) {
  const double len = std::sqrt(dist2(a, b));
  return len > 0 ? P{(b.x - a.x) * d / 4 / len, (b.y - a.y) * d / 4 / len} : P{0, 0};
}

// Outline of a point list with curve points; closed lists include the way back.
bool points_hit(const std::vector<P>& pts, const std::vector<bool>& curve, bool closed, P q, double width,
                Hit& hit, int& segment) {
  const int n = static_cast<int>(pts.size());
  if (n < 2) return false;
  auto at = [&](int i) { return pts[((i % n) + n) % n]; };
  auto curved = [&](int i) { return static_cast<bool>(curve[((i % n) + n) % n]); };
  const int segments = closed ? n : n - 1;
  for (int i = 0; i < segments; ++i) {
    const P a = at(i), b = at(i + 1);
    const double d = static_cast<double>(isqrt(dist2(a, b)));
    bool ok;
    if ((curved(i) || curved(i + 1)) && d > 3) {
      P c1 = a, c2 = b;
      if (curved(i) && isqrt(dist2(at(i - 1), b)) >= 3) {
        const P v = quarter_towards(at(i - 1), b, d);
        c1 = {a.x + v.x, a.y + v.y};
      }
      if (curved(i + 1) && isqrt(dist2(a, at(i + 2))) > 2) {
        const P v = quarter_towards(a, at(i + 2), d);
        c2 = {b.x - v.x, b.y - v.y};
      }
      ok = curve_hit(a, c1, c2, b, q, width, hit);
    } else {
      ok = segment_hit(a, b, q, width, hit);
    }
    if (ok) {
      segment = i;
      return true;
    }
  }
  return false;
}

bool ellipse_hit(P a, P b, P q, double width, bool outline, int start_angle, int opening, bool arc, Hit& hit) {
  const P c{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const double rx = std::abs(b.x - a.x) / 2, ry = std::abs(b.y - a.y) / 2, half = width / 2;
  auto inside = [&](double ex, double ey) {
    if (ex <= 0 || ey <= 0) return false;
    const double u = (q.x - c.x) / ex, v = (q.y - c.y) / ey;
    return u * u + v * v <= 1.0;
  };
  if (!inside(rx + half, ry + half)) return false;
  if (outline && inside(rx - half, ry - half)) return false;
  if (arc && opening != 0) {
    int angle = direction(c, q) - start_angle;
    angle = ((angle % 360000) + 360000) % 360000;
    if (angle > std::abs(opening) && opening < 360000) return false;
  }
  hit.at = q;
  hit.dist = 0;
  hit.outline = outline;
  return true;
}

// The walk over one element array.
class Finder {
 public:
  Finder(const vector_element* e, int base, int count, P q, int tolerance)
      : e_(e), base_(base), count_(count), q_(q), t_(tolerance) {}

  // One pass; true when something was found (a handle ends the pass at once).
  void run(int pass) {
    pass_ = pass;
    int i = 0;
    while (i < count_) {
      const int kind = qe::element_kind(e_[i]);
      if (kind == QE_GGROUP) {
        group_ = qe_vector_group_info_add(e_, i, count_, nullptr, nullptr);
        if (pass_ == 0 && group_ && (e_[i].code & QE_GSELECTED)) group_box(i);
        ++i;
        continue;
      }
      if (kind == QE_GGROUP_END) {
        group_ = qe_vector_group_info_action(QE_GT_POP, nullptr);
        ++i;
        continue;
      }
      if (!qe_vector_starting_point(&e_[i])) {
        ++i;
        continue;
      }
      int end = i + 1;
      while (end < count_ && !qe_vector_starting_point(&e_[end]) && qe::element_kind(e_[end]) != QE_GGROUP &&
             qe::element_kind(e_[end]) != QE_GGROUP_END)
        ++end;
      figure(i, end);
      if (handle_ >= 0) break;
      i = end;
    }
    qe_vector_group_info_action(QE_GT_CLEAR, nullptr);
    group_ = nullptr;
  }

  [[nodiscard]] int handle() const { return handle_; }
  [[nodiscard]] int figure_found() const { return figure_; }

 private:
  // Outline width from the animation entries: the pair {kind 38 with bit 0, an
  // element naming the figure} followed by a kind-45 element.
  int animation_width(int figure) const {
    for (int j = 0; j + 2 < count_; ++j) {
      const int kind = qe::element_kind(e_[j]);
      if (kind != QE_GNAME && kind != QE_GPOS_NAMED && kind != kAnimationWidth) break;
      if (kind == QE_GPOS_NAMED && (e_[j].p2 & 1) && e_[j + 1].value2 == figure + base_ &&
          qe::element_kind(e_[j + 2]) == kAnimationWidth)
        return std::max<int>(1, e_[j + 2].p3);
    }
    return -1;
  }

  void record_figure(int start, int element, const Hit& hit, const Transform& tr) {
    figure_ = start;
    Touched& t = touched();
    t.id = element + base_;
    const P back = tr.unrotate(hit.at);
    t.x = round_int(back.x);
    t.y = round_int(back.y);
    t.dist = hit.dist;
    t.flags = hit.outline ? 1 : 0;
    t.rotate = tr.angle;
    t.rotate_x = tr.cx;
    t.rotate_y = tr.cy;
    if (group_) {
      t.offset_x = group_->offset_x;
      t.offset_y = group_->offset_y;
      t.group_angle = group_->fangle;
      t.group_rotate_x = group_->fcentre_x / 256;
      t.group_rotate_y = group_->fcentre_y / 256;
    }
  }

  bool near(P p) const { return std::abs(p.x - q_.x) <= t_ && std::abs(p.y - q_.y) <= t_; }

  void record_handle(int code, int element, int idx, int idy, P prev, P here, P next, int rotation) {
    handle_ = element;
    Touched& t = touched();
    t.point = code;
    t.point_id = element + base_;
    t.idx = idx + base_;
    t.idy = idy + base_;
    const int a = direction(here, prev), b = direction(here, next);
    t.angle = (a + b) / 2 + rotation + (group_ ? group_->fangle : 0);
  }

  void group_box(int start) {
    const P lo{static_cast<double>(group_->ix), static_cast<double>(group_->iy)};
    if (q_.x >= lo.x && q_.x <= lo.x + group_->iw && q_.y >= lo.y && q_.y <= lo.y + group_->ih) {
      selected_group_ = start;
    }
  }

  // Handles of a selected two-point figure.
  bool box_handles(int start, int shape, int kind, int x1, int y1, int x2, int y2, const Transform& tr) {
    struct H {
      int code, x, y, idx, idy;
    };
    std::vector<H> hs = {{8, x1, y1, start, start}, {4, x2, y2, shape, shape}};
    if (kind != QE_GLINE) {
      hs.push_back({2, x1, y2, start, shape});
      hs.push_back({6, x2, y1, shape, start});
      if (std::abs(x2 - x1) > 3 * t_ + 3) {
        hs.push_back({3, (x1 + x2) / 2, y2, start, shape});
        hs.push_back({7, (x1 + x2) / 2, y1, start, start});
      }
      if (std::abs(y2 - y1) > 3 * t_ + 3) {
        hs.push_back({9, x1, (y1 + y2) / 2, start, start});
        hs.push_back({5, x2, (y1 + y2) / 2, shape, start});
      }
    }
    for (const H& h : hs) {
      const P p = tr.apply(h.x, h.y);
      if (!near(p)) continue;
      const P a = tr.apply(x1, y1), b = tr.apply(x2, y2);
      const P prev = h.code == 8 ? b : a, next = h.code == 4 ? a : b;
      record_handle(h.code, h.code == 8 ? start : shape, h.idx, h.idy, prev, p, next, tr.angle);
      return true;
    }
    return false;
  }

  // Group members in the relative form count from the group's position; the
  // transform expects the points the group was measured with.
  static int offset(int v, int32_t by) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{v} + by, INT32_MIN, INT32_MAX));
  }
  int gx(const vector_element& e, int v) const { return group_ && (e.p2 & kRelativePoint) ? offset(v, group_->x) : v; }
  int gy(const vector_element& e, int v) const { return group_ && (e.p2 & kRelativePoint) ? offset(v, group_->y) : v; }

  void figure(int start, int end) {
    const vector_element& head = e_[start];
    const int start_kind = qe::element_kind(head);
    // Marks are per element: an editor marks a figure's shapes, not its start.
    bool selected = false;
    for (int k = start; k < end && !selected; ++k) selected = e_[k].code & QE_GSELECTED;
    if (pass_ == 0 && !selected) return;

    // Line width and rotation of the figure.
    int width = 1;
    bool barrier = false;
    Transform tr;
    tr.group = group_;
    for (int k = start + 1; k < end; ++k) {
      const vector_element& e = e_[k];
      const int kind = qe::element_kind(e);
      if (kind == kAttributeBarrier) barrier = true;
      if (kind == QE_GLINEATTR && !barrier) width = e.value2 & 0xFFFF;
      if (kind == QE_GROTATE) {
        tr.angle = e.value1;
        const vector_element* centre = k + 1 < end && qe::element_kind(e_[k + 1]) == QE_GROTATE_POS ? &e_[k + 1]
                                       : k - 1 > start && qe::element_kind(e_[k - 1]) == QE_GROTATE_POS
                                           ? &e_[k - 1]
                                           : nullptr;
        if (centre) {
          tr.cx = gx(*centre, centre->value1);
          tr.cy = gy(*centre, centre->value2);
        }
      }
      if (kind == QE_GLINE || kind == QE_GRECT || kind == QE_GFRECT || kind == QE_GELLIPSE ||
          kind == QE_GFELLIPSE)
        barrier = false;
    }
    if (head.p2 & 0x04) {
      const int animated = animation_width(start);
      if (animated > 0) width = animated;
    }
    if (pass_ < 2 && width > 1) --width;
    if (pass_ == 2) width = std::max(width, 5);
    const double thick = width > 2 ? width : t_ + 1;

    if (pass_ == 0) {
      for (int k = start + 1; k < end; ++k)
        if (qe::element_kind(e_[k]) == QE_GROTATE_POS) {
          const P c = tr.group ? Transform{0, 0, 0, group_}.apply(gx(e_[k], e_[k].value1), gy(e_[k], e_[k].value2))
                               : P{static_cast<double>(e_[k].value1), static_cast<double>(e_[k].value2)};
          if (near(c)) {
            record_handle(10, k, k, k, c, c, c, 0);
            return;
          }
        }
    }

    const bool poly = start_kind == QE_GPOS_POLYLINE || start_kind == QE_GPOS_POLYGON;
    if (poly) {
      std::vector<P> pts{tr.apply(gx(head, head.value1), gy(head, head.value2))};
      std::vector<bool> curve{(head.p2 & 0x20) != 0};
      std::vector<int> index{start};
      for (int k = start + 1; k < end; ++k)
        if (qe::element_kind(e_[k]) == QE_GLINE) {
          pts.push_back(tr.apply(gx(e_[k], e_[k].value1), gy(e_[k], e_[k].value2)));
          curve.push_back((e_[k].p2 & 0x20) != 0);
          index.push_back(k);
        }
      if (pass_ == 0) {
        const int n = static_cast<int>(pts.size());
        for (int v = 0; v < n; ++v)
          if (near(pts[v])) {
            record_handle(11, index[v], index[v], index[v], pts[(v + n - 1) % n], pts[v], pts[(v + 1) % n],
                          tr.angle);
            return;
          }
      }
      const bool closed = start_kind == QE_GPOS_POLYGON || (head.p2 & 0x10);
      Hit hit;
      int segment = -1;
      if (points_hit(pts, curve, closed, q_, thick, hit, segment)) {
        record_figure(start, index[static_cast<size_t>(segment + 1) % index.size()], hit, tr);
      } else if (start_kind == QE_GPOS_POLYGON && pts.size() > 2 && polygon_contains(pts, q_)) {
        hit.at = q_;
        record_figure(start, start, hit, tr);
      }
      return;
    }

    for (int k = start + 1; k < end; ++k) {
      const vector_element& e = e_[k];
      const int kind = qe::element_kind(e);
      const int x1 = gx(head, head.value1), y1 = gy(head, head.value2), x2 = gx(e, e.value1), y2 = gy(e, e.value2);
      const P a = tr.apply(x1, y1), b = tr.apply(x2, y2);
      const bool two_point = kind == QE_GLINE || kind == QE_GARROW || kind == QE_GARROW2 || kind == QE_GRECT ||
                             kind == QE_GFRECT || kind == QE_GTEXT_BOX || kind == 34 || kind == QE_GELLIPSE ||
                             kind == QE_GFELLIPSE || kind == QE_GELLIPSE_ARC || kind == QE_GELLIPSE_PIE;
      if (!two_point) continue;
      const bool marked = (head.code & QE_GSELECTED) || (e.code & QE_GSELECTED);
      if (pass_ == 0 && marked && box_handles(start, k, kind, x1, y1, x2, y2, tr)) return;
      Hit hit;
      bool found = false;
      if (kind == QE_GLINE || kind == QE_GARROW || kind == QE_GARROW2) {
        found = segment_hit(a, b, q_, kind == QE_GLINE ? thick : 1, hit);
      } else if (kind == QE_GRECT || kind == QE_GFRECT || kind == QE_GTEXT_BOX || kind == 34) {
        const std::vector<P> path = {a, tr.apply(x2, y1), b, tr.apply(x1, y2), a};
        const bool outline_only = kind == QE_GRECT && !(k + 1 < end && qe::element_kind(e_[k + 1]) == QE_GTEXTW);
        if (kind == QE_GRECT) {
          int segment = -1;
          found = points_hit(path, std::vector<bool>(path.size(), false), false, q_, thick, hit, segment);
        }
        if (!found && !outline_only && polygon_contains({path.begin(), path.end() - 1}, q_)) {
          hit.at = q_;
          found = true;
        }
      } else {
        int angle_start = 0, opening = 0;
        const bool arc = kind == QE_GELLIPSE_ARC || kind == QE_GELLIPSE_PIE;
        if (arc && k + 1 < end && qe::element_kind(e_[k + 1]) == QE_GANGLE) {
          angle_start = e_[k + 1].value1;
          opening = e_[k + 1].value2;
        }
        const bool outline = kind == QE_GELLIPSE || kind == QE_GELLIPSE_ARC;
        found = ellipse_hit(a, b, q_, outline ? thick : 1, outline, angle_start, opening, arc, hit);
      }
      if (found) record_figure(start, k, hit, tr);
    }
  }

  const vector_element* e_;
  int base_, count_;
  P q_;
  int t_;
  int pass_ = 0;
  const group_transform* group_ = nullptr;

 public:
  int handle_ = -1;
  int figure_ = -1;
  int selected_group_ = -1;
};

}  // namespace

extern "C" {

QE_API int qe_vector_find(const vector_element* elements, int base, int count, int x, int y, int flags) {
  touched() = Touched{};
  if (!elements || count <= 0) return -1;
  const vector_element* e = elements + base;
  const int tolerance = (static_cast<uint32_t>(flags) >> 1) & 0x7FFF;
  Finder finder(e, base, count, P{static_cast<double>(x), static_cast<double>(y)}, tolerance);
  int passes = 0;
  if (!(static_cast<uint32_t>(flags) & kSkipSelectedPass)) {
    finder.run(0);
    ++passes;
    if (finder.handle_ >= 0) return finder.handle_;
    if (finder.selected_group_ >= 0) {
      Touched& t = touched();
      t.point = 1;
      t.point_id = finder.selected_group_ + base;
      return finder.selected_group_;
    }
  }
  if (tolerance == 0 && passes > 0) return finder.figure_;
  finder.figure_ = -1;
  finder.run(1);
  if (finder.figure_ >= 0 || tolerance == 0) return finder.figure_;
  finder.run(2);
  return finder.figure_;
}

QE_API int qe_vector_find_by_name(const vector_element* elements, int count, const char* name) {
  if (!name) return -1;
  constexpr std::string_view kPrefix = "ReDiduredVector";
  const std::string_view full(name);
  if (full.substr(0, kPrefix.size()) == kPrefix) {
    const std::string_view key = full.substr(kPrefix.size());
    const Touched& t = touched();
    const struct {
      std::string_view name;
      int value;
    } values[] = {{"ID", t.id},
                  {"X", t.x},
                  {"Y", t.y},
                  {"Dist", t.dist},
                  {"Flags", t.flags},
                  {"IDX", t.idx},
                  {"IDY", t.idy},
                  {"Angle", t.angle},
                  {"Point", t.point},
                  {"PointID", t.point_id},
                  {"Rotate", t.rotate},
                  {"RotateX", t.rotate_x},
                  {"RotateY", t.rotate_y},
                  {"OffsetX", t.offset_x},
                  {"OffsetY", t.offset_y},
                  {"GroupAngle", t.group_angle},
                  {"GroupRotateX", t.group_rotate_x},
                  {"GroupRotateY", t.group_rotate_y}};
    for (const auto& v : values)
      if (v.name == key) return v.value;
  }
  if (!elements) return -1;
  for (int i = 0; i < count; ++i) {
    if (qe::element_kind(elements[i]) != QE_GNAME) continue;
    const auto* text = static_cast<const char*>(qe_vector_handle_ptr(elements[i].value1));
    if (!text || std::strcmp(text, name) != 0) continue;
    return i > 0 && qe_vector_starting_point(&elements[i - 1]) ? i - 1 : i;
  }
  return -1;
}

}  // extern "C"
