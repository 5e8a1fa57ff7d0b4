#include "editors/vecedit/vecedit_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_figures.h"
#include "library/core/heap.h"

namespace qe::vecedit {
namespace {

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Outlines are listed point by point only up to this radius; beyond it an
// ellipse is tested by its equation, so no damaged list can ask for
// billions of points.
constexpr int kOutlineRadius = 65536;

// What one figure contributes: its attributes, then its shapes.
struct Attributes {
  int width = 1;
  int shadow_offset = 0, shadow_angle = 0;
  bool shadow = false;
  int angle = 0, cx = 0, cy = 0;
  bool centre = false;
};

struct Collector {
  Box box{kBoxMin, kBoxMin, kBoxMax, kBoxMax};
  bool added = false;
  void add(int64_t x, int64_t y) {
    box.x1 = std::min(box.x1, clamp32(x)), box.y1 = std::min(box.y1, clamp32(y));
    box.x2 = std::max(box.x2, clamp32(x)), box.y2 = std::max(box.y2, clamp32(y));
    added = true;
  }
};

enum class Walk { Group, Figure };

int figure_end(const vector_element* e, int n, int start) {
  int i = start + 1;
  while (i < n && !is_figure_starter(kind_of(e[i])) && kind_of(e[i]) != kGroupEnd) ++i;
  return i;
}

// A ROTATE pairs with a ROTATE_POS next to it or two elements away.
int paired_centre(const vector_element* e, int n, int rotate) {
  for (int d : {-1, 1, -2, 2})
    if (rotate + d >= 0 && rotate + d < n && kind_of(e[rotate + d]) == kRotatePos) return rotate + d;
  return -1;
}

Attributes read_attributes(const vector_element* e, int n, int start, int end, int flags, Walk walk) {
  Attributes a;
  int first_shape = -1, centre = -1, rotate = -1;
  for (int i = start; i < end; ++i) {
    const int kind = kind_of(e[i]);
    if (kind == kLineAttr && (walk == Walk::Group || e[i].code == kLineAttr)) {
      a.width = static_cast<int>(e[i].value2 & 0xffff);
      if (a.width == 0) a.width = 1;
    } else if (kind == kShadow && e[i].p2 == 1 && !(flags & kNoShadow)) {
      a.shadow = true;
      a.shadow_offset = (e[i].value1 & 0xff) + ((e[i].value1 >> 16) & 0xff);
      a.shadow_angle = e[i].value2;
    } else if (kind == kRotate) {
      rotate = i;
      if (walk == Walk::Group) centre = paired_centre(e, n, i);
    } else if (kind == kRotatePos && walk == Walk::Figure) {
      centre = i;
    } else if (is_point_shape(kind) && first_shape < 0) {
      first_shape = i;
    }
  }
  if (rotate < 0) return a;
  a.angle = e[rotate].value1;
  if (centre >= 0) {
    a.cx = e[centre].value1, a.cy = e[centre].value2, a.centre = true;
  } else if (walk == Walk::Figure && first_shape >= 0) {
    a.cx = static_cast<int>((int64_t{e[start].value1} + e[first_shape].value1) / 2);
    a.cy = static_cast<int>((int64_t{e[start].value2} + e[first_shape].value2) / 2);
    a.centre = true;
  }
  return a;
}

void add_shape(Collector& c, const Attributes& a, int64_t ax, int64_t ay, int64_t bx, int64_t by, int flags) {
  const int64_t half = (flags & kNoLineWidth) ? 0 : a.width / 2;
  int lo[2] = {clamp32(std::min(ax, bx) - half), clamp32(std::min(ay, by) - half)};
  int hi[2] = {clamp32(std::max(ax, bx) + half), clamp32(std::max(ay, by) + half)};
  if (a.centre && a.angle != 0) {
    qe_vector_rotate(a.cx, a.cy, a.angle, &lo[0], &lo[1]);
    qe_vector_rotate(a.cx, a.cy, a.angle, &hi[0], &hi[1]);
  }
  c.add(lo[0], lo[1]);
  c.add(hi[0], hi[1]);
  if (!a.shadow) return;
  int dx = a.shadow_offset, dy = 0;
  qe_vector_rotate(0, 0, a.shadow_angle, &dx, &dy);
  c.add(int64_t{lo[0]} + dx, int64_t{lo[1]} + dy);
  c.add(int64_t{hi[0]} + dx, int64_t{hi[1]} + dy);
}

// The shapes of the plain figure [start, end); the first corner of a shape is
// the point before it.
void add_figure(Collector& c, const vector_element* e, int n, int start, int end, int flags, Walk walk) {
  const Attributes a = read_attributes(e, n, start, end, flags, walk);
  int64_t px = e[start].value1, py = e[start].value2;
  for (int i = start; i < end; ++i) {
    const int kind = kind_of(e[i]);
    if (is_point_shape(kind)) add_shape(c, a, px, py, e[i].value1, e[i].value2, flags);
    if (is_point_shape(kind) || (is_figure_starter(kind) && kind != kGroupStart)) px = e[i].value1, py = e[i].value2;
  }
}

int walk_list(Collector& c, const vector_element* e, int n, int index, int flags) {
  if (!e || n <= 0) return 0;
  if (index >= n) return 0;
  const bool group = index < 0 || kind_of(e[index]) == kGroupStart;
  if (!group) {
    vecedit_state view{};
    view.elements = const_cast<vector_element*>(e);
    view.count = n;
    const int start = figure_start(view, index);
    const int end = figure_end(e, n, start);
    add_figure(c, e, n, start, end, flags, Walk::Figure);
    return end - start;
  }
  const int begin = index < 0 ? 0 : index;
  int walked = 0;
  for (int i = begin, depth = 0; i < n; ++i) {
    const int kind = kind_of(e[i]);
    ++walked;
    if (kind == kGroupStart) ++depth;
    if (kind == kGroupEnd && --depth == 0 && index >= 0) break;
    if (is_figure_starter(kind)) add_figure(c, e, n, i, figure_end(e, n, i), flags, Walk::Group);
  }
  return walked;
}

}  // namespace

int bounding_box(const vecedit_state& state, int index, Box& box, int flags) {
  Collector c;
  int walked = 0;
  if (state.transformed && state.transformed_count == state.count) {
    walked = walk_list(c, state.transformed, state.transformed_count, index, flags);
  } else if (state.elements && state.count > 0) {
    auto* copy = static_cast<vector_element*>(qe_alloc(-static_cast<long>(state.count * sizeof(vector_element))));
    if (copy) {
      std::memcpy(copy, state.elements, static_cast<size_t>(state.count) * sizeof(vector_element));
      vecedit_apply_group_transforms(copy, state.count);
      walked = walk_list(c, copy, state.count, index, flags);
      qe_free(copy);
    }
  }
  box = c.box;
  if (!c.added && state.object) {
    const vector_object& o = *state.object;
    box = {o.box_x, o.box_y, clamp32(int64_t{o.box_x} + o.box_width - 1), clamp32(int64_t{o.box_y} + o.box_height - 1)};
  }
  return walked;
}

int bounding_box(const vector_object* object, int index, Box& box, int flags) {
  box = {kBoxMin, kBoxMin, kBoxMax, kBoxMax};
  if (!object || object->list_count <= 0 || !object->lists) return 0;
  const element_list& list = object->lists[0];
  vecedit_state view{};
  view.elements = list.elements;
  view.count = list.elements ? list.count : 0;
  return bounding_box(view, index, box, flags);
}

void make_relative(const vector_element& reference, vector_element& element) {
  if (element.p2 & kRelative) return;
  element.p2 |= kRelative;
  element.value1 = clamp32(int64_t{element.value1} - reference.value1);
  element.value2 = clamp32(int64_t{element.value2} - reference.value2);
}

void normalize_rect(Box& b) {
  if (b.x1 > b.x2) std::swap(b.x1, b.x2);
  if (b.y1 > b.y2) std::swap(b.y1, b.y2);
}

int hit_box(int x1, int y1, int x2, int y2, int tolerance, int px, int py) {
  const int64_t low = tolerance >= 2 ? -(tolerance / 2) : 0;
  const int64_t high = tolerance >= 2 ? tolerance / 2 + 1 : 0;
  return px >= std::min(x1, x2) + low && px <= std::max(x1, x2) + high && py >= std::min(y1, y2) + low &&
         py <= std::max(y1, y2) + high;
}

namespace {

int hit_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int t, int px, int py) {
  if (x1 == x2 || y1 == y2) return hit_box(clamp32(x1), clamp32(y1), clamp32(x2), clamp32(y2), t, px, py);
  if (!hit_box(clamp32(x1), clamp32(y1), clamp32(x2), clamp32(y2), t, px, py)) return 0;
  const int64_t dx = x2 - x1, dy = y2 - y1, h = t / 2;
  if (std::llabs(dy) > std::llabs(dx)) {
    const int64_t x = x1 + dx * (py - y1) / dy;
    return hit_box(clamp32(x - h), clamp32(py - h), clamp32(x + h), clamp32(py + h), 1, px, py);
  }
  const int64_t y = y1 + dy * (px - x1) / dx;
  return hit_box(clamp32(px - h), clamp32(y - h), clamp32(px + h), clamp32(y + h), 1, px, py);
}

// Inside the ellipse grown by the tolerance; outside the shrunk one for outlines.
int hit_large_ellipse(double cx, double cy, double a, double b, int t, bool outline, int px, int py) {
  auto inside = [&](double grow) {
    const double ra = a + grow, rb = b + grow;
    if (ra <= 0 || rb <= 0) return false;
    const double u = (px - cx) / ra, v = (py - cy) / rb;
    return u * u + v * v <= 1.0;
  };
  const double half = t / 2 + 1;
  return inside(half) && !(outline && inside(-half));
}

int hit_ellipse(int x1, int y1, int x2, int y2, int t, bool filled, int px, int py) {
  const int64_t cx = (int64_t{x1} + x2) / 2, cy = (int64_t{y1} + y2) / 2;
  const int64_t w = int64_t{x2} - x1, h = std::llabs(int64_t{y2} - y1);
  if (w / 2 > kOutlineRadius || h / 2 > kOutlineRadius)
    return hit_large_ellipse((double(x1) + x2) / 2, (double(y1) + y2) / 2, w / 2.0, h / 2.0, t, !filled, px, py);
  for (const Offset& o : ellipse_outline(static_cast<int>(w), static_cast<int>(h))) {
    const int64_t row = cy + o.y;
    if (filled) {
      if (hit_box(clamp32(cx - o.x), clamp32(row), clamp32(cx + o.x), clamp32(row), 1, px, py)) return 1;
    } else {
      const int64_t x = px >= cx ? cx + o.x : cx - o.x;
      if (hit_box(clamp32(x), clamp32(row), clamp32(x), clamp32(row), t, px, py)) return 1;
    }
  }
  return 0;
}

}  // namespace

int hit_shape(int kind, int x1, int y1, int x2, int y2, int tolerance, int px, int py) {
  const int t = std::max(tolerance, 3);
  if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
  switch (kind) {
    case kLine: case kArrow: case kArrow2:
      return hit_line(x1, y1, x2, y2, t, px, py);
    case kRect:
      return hit_box(x1, y2, x2, y2, t, px, py) || hit_box(x2, y1, x2, y2, t, px, py) ||
             hit_box(x1, y1, x2, y1, t, px, py) || hit_box(x1, y1, x1, y2, t, px, py);
    case kFrect: case kTextBox: case kBitmapBox:
      return hit_box(x1, y1, x2, y2, t, px, py);
    case kEllipse: case kEllipseArc:
      return hit_ellipse(x1, y1, x2, y2, t, false, px, py);
    case kFellipse: case kEllipsePie:
      return hit_ellipse(x1, y1, x2, y2, t, true, px, py);
    default:
      return 0;
  }
}

int hit_point_element(const vector_element& e, int px, int py) {
  const int kind = kind_of(e);
  if (kind != kPos && kind != kLine && kind != kPosPolyline && kind != kPosPolygon) return 0;
  return hit_box(e.value1, e.value2, e.value1, e.value2, 3, px, py);
}

std::vector<Offset> ellipse_outline(int width, int height) {
  const double a = std::abs(width) / 2.0, b = std::abs(height) / 2.0;
  const int ra = static_cast<int>(std::lround(a)), rb = static_cast<int>(std::lround(b));
  std::vector<Offset> points;
  if (ra > kOutlineRadius || rb > kOutlineRadius) return points;
  // Both sweeps together leave no gap: one per column, one per row.
  for (int x = 0; x <= ra; ++x) {
    const double u = a > 0 ? std::min(1.0, x / a) : 1.0;
    const int y = static_cast<int>(std::lround(b * std::sqrt(1.0 - u * u)));
    points.push_back({x, y});
    points.push_back({x, -y});
  }
  for (int y = 0; y <= rb; ++y) {
    const double v = b > 0 ? std::min(1.0, y / b) : 1.0;
    const int x = static_cast<int>(std::lround(a * std::sqrt(1.0 - v * v)));
    points.push_back({x, y});
    points.push_back({x, -y});
  }
  std::sort(points.begin(), points.end(), [](Offset p, Offset q) { return p.y != q.y ? p.y < q.y : p.x < q.x; });
  points.erase(std::unique(points.begin(), points.end(), [](Offset p, Offset q) { return p.x == q.x && p.y == q.y; }),
               points.end());
  return points;
}

void vecedit_apply_group_transforms(vector_element* e, int n) {
  if (!e || n <= 0) return;
  const group_transform* t = nullptr;
  std::vector<bool> pushed;  // per open group: whether the library took it
  for (int i = 0; i < n; ++i) {
    const int kind = kind_of(e[i]);
    const group_transform* in_force = t;
    if (kind == kGroupStart) {
      int first = 0;
      const group_transform* added = qe_vector_group_info_add(e, i, n, &first, nullptr);
      pushed.push_back(added != nullptr);
      if (added) t = added;
    } else if (kind == kGroupEnd && !pushed.empty()) {
      if (pushed.back()) t = qe_vector_group_info_action(QE_GT_POP, nullptr);
      pushed.pop_back();
      continue;
    }
    if (!in_force) continue;
    // A nested group's start moves with the group around it.
    if ((e[i].p2 & kRelative) && (is_figure_starter(kind) || is_point_shape(kind) || kind == kRotatePos)) {
      const auto product = [](int32_t v, double s) {
        const double p = v * s * -256.0;
        return static_cast<int64_t>(std::clamp(p, -9.0e18, 9.0e18));
      };
      e[i].value1 = clamp32((int64_t{in_force->fx} - product(e[i].value1, in_force->scale_x)) / 256);
      e[i].value2 = clamp32((int64_t{in_force->fy} - product(e[i].value2, in_force->scale_y)) / 256);
      e[i].p2 = kRelative;
    } else if (e[i].code == kFont) {
      const double scaled = std::clamp(e[i].value1 * in_force->scale_y, -2.0e9, 2.0e9);
      e[i].value1 = std::max(8, static_cast<int32_t>(scaled));
    }
  }
  qe_vector_group_info_action(QE_GT_CLEAR, nullptr);
}

void vecedit_make_transformed_copy(vecedit_state& state) {
  vecedit_free_transformed_copy(state);
  if (!state.elements || state.count <= 0) return;
  const long bytes = static_cast<long>(state.count * sizeof(vector_element));
  state.transformed = static_cast<vector_element*>(qe_alloc(-bytes));
  if (!state.transformed) return;
  std::memcpy(state.transformed, state.elements, static_cast<size_t>(bytes));
  vecedit_apply_group_transforms(state.transformed, state.count);
  state.transformed_count = state.count;
}

void vecedit_free_transformed_copy(vecedit_state& state) {
  if (state.transformed) qe_free(state.transformed);
  state.transformed = nullptr;
  state.transformed_count = 0;
}

int32_t scale_about(int32_t value, int64_t anchor, int64_t new_size, int64_t old_size) {
  if (old_size == 0) return value;
  // Spans of the whole 32-bit range multiply past 64 bits.
  const __int128 d = static_cast<__int128>(int64_t{value} - anchor) * new_size / old_size;
  return static_cast<int32_t>(std::clamp<__int128>(anchor + d, INT32_MIN, INT32_MAX));
}

void update_surrounding_box(vecedit_state& state, int g, int x, int y) {
  if (!state.elements || g < 0 || g >= state.count) return;
  Box box{};
  bounding_box(state, g, box, 0);
  if (kind_of(state.elements[g]) != kGroupStart) return;
  if (surrounding_box_of(state, g) < 0 && box.x1 <= box.x2) {
    vector_element reference{};
    reference.code = kSurroundingBox;
    reference.value1 = clamp32(std::llabs(int64_t{box.x2} - box.x1) + 1);
    reference.value2 = clamp32(std::llabs(int64_t{box.y2} - box.y1) + 1);
    const int at = g + 1 < state.count && kind_of(state.elements[g + 1]) == kName ? g + 2 : g + 1;
    if (!vecedit_insert_elements(state, at, &reference, 1)) return;
    state.elements[g].value1 = box.x1;
    state.elements[g].value2 = box.y1;
  }
  if (x != kBoxMax && y != kBoxMax) vecedit_hit_test(state, x, y, 0);
  vecedit_make_group_relative(state, g);
}

}  // namespace qe::vecedit
