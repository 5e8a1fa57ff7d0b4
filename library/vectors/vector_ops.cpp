// Integer geometry of vector objects: the sine table, rotation of points and
// the stack of group transforms kept while an element array is walked.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "library/core/heap.h"
#include "library/vectors/vector_internal.h"

namespace {

constexpr int kQuarter = 1570;    // pi/2 in 1/1000 radian
constexpr int kHalf = 3141;       // pi
constexpr int kFullTurn = 6283;   // 2 pi
constexpr int kUndefinedAngle = 999999;
constexpr int kDegreeTurn = 360000;
constexpr int kStackEntries = 100;

// Entry i is 1000 * sin(i * pi / 3140), so that entries 1565..1570 are 1000.
const std::array<int16_t, kQuarter + 1>& sine_table() {
  static const auto table = [] {
    std::array<int16_t, kQuarter + 1> t{};
    for (int i = 0; i <= kQuarter; ++i)
      t[i] = static_cast<int16_t>(std::lround(1000.0 * std::sin(i * M_PI / 3140.0)));
    return t;
  }();
  return table;
}

int sine_of_magnitude(int m) {
  const auto& table = sine_table();
  if (m <= kQuarter) return table[m];
  if (m <= kHalf) return table[std::max(0, 3140 - m)];
  return -sine_of_magnitude(m - kHalf);
}

// value / 1000 rounded to the nearest; a remainder of exactly +-500 rounds towards zero.
int64_t div1000(int64_t value) {
  int64_t q = value / 1000;
  const int64_t r = value % 1000;
  if (r > 500) ++q;
  if (r < -500) --q;
  return q;
}

int32_t clamp32(double v) {
  if (!(v == v)) return 0;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// ---- Group-transform stack ----

struct Stack {
  group_transform* entries = nullptr;  // allocated at the first use
  int depth = 0;
};

Stack& stack() {
  static Stack s;
  return s;
}

void free_stack() {
  Stack& s = stack();
  if (s.entries) qe_free(s.entries);
  s.entries = nullptr;
  s.depth = 0;
}

// Extents saturate: a damaged list may hold any corners.
int32_t away_from_zero(int64_t v) { return clamp32(static_cast<double>(v >= 0 ? v + 1 : v - 1)); }

// Step 4 of building an entry, also run by the recompute request: the
// fixed-point results from the entry's data, the enclosing entry and offsets.
void compute(group_transform& g, const group_transform* outer, const int32_t* offsets) {
  const int32_t ox = offsets ? offsets[0] : 0, oy = offsets ? offsets[1] : 0;
  const int32_t ow = offsets ? offsets[2] : 0, oh = offsets ? offsets[3] : 0;
  const int32_t shift_x = offsets ? offsets[4] : 0, shift_y = offsets ? offsets[5] : 0;
  const int32_t angle_offset = offsets ? offsets[6] : 0;

  double sx = 1.0, sy = 1.0;
  if (g.ref_w != 0 && g.extent_w != 0 && g.ref_w != g.extent_w) sx = static_cast<double>(g.extent_w) / g.ref_w;
  if (g.ref_h != 0 && g.extent_h != 0 && g.ref_h != g.extent_h) sy = static_cast<double>(g.extent_h) / g.ref_h;
  if (outer) {
    sx *= outer->scale_x;
    sy *= outer->scale_y;
  }
  g.scale_x = sx;
  g.scale_y = sy;

  double fx = (static_cast<double>(g.x) + ox) * 256.0, fy = (static_cast<double>(g.y) + oy) * 256.0;
  if (outer && (g.flags & QE_GT_ABSOLUTE)) {
    fx = fx * outer->scale_x + outer->fx;
    fy = fy * outer->scale_y + outer->fy;
  }
  g.fw = clamp32((static_cast<double>(g.ref_w) + ow) * 256.0 * sx);
  g.fh = clamp32((static_cast<double>(g.ref_h) + oh) * 256.0 * sy);
  g.fangle = (outer ? outer->fangle : 0) + angle_offset;
  g.fx = clamp32(fx);
  g.fy = clamp32(fy);
  if (outer) {
    int cx = g.fx + g.fw / 2, cy = g.fy + g.fh / 2;
    qe_vector_rotate(outer->fcentre_x, outer->fcentre_y, g.fangle, &cx, &cy);
    g.fx = cx - g.fw / 2;
    g.fy = cy - g.fh / 2;
  }

  double cx = g.fw / 2, cy = g.fh / 2;
  if (g.flags & QE_GT_CENTRE) {
    if (g.centre_x != g.ref_w / 2) cx = static_cast<double>(g.centre_x) * 256.0 * sx;
    if (g.centre_y != g.ref_h / 2) cy = static_cast<double>(g.centre_y) * 256.0 * sy;
  }
  const bool relative_centre = (g.flags & QE_GT_CENTRE) && !(g.flags & QE_GT_CENTRE_ABSOLUTE);
  if (!relative_centre) {
    cx += g.fx;
    cy += g.fy;
  }
  if (shift_x != 0) cx += (static_cast<double>(shift_x) + ox) * 256.0 * sx;
  if (shift_y != 0) cy += (static_cast<double>(shift_y) + oy) * 256.0 * sy;
  g.fcentre_x = clamp32(cx);
  g.fcentre_y = clamp32(cy);
  g.fangle += g.angle;
}

}  // namespace

extern "C" {

QE_API int qe_int_sin(int a) {
  if (a == kUndefinedAngle) return -1;
  if (a > kFullTurn || a < -kFullTurn) a %= kFullTurn;
  const int r = sine_of_magnitude(std::abs(a));
  return a < 0 ? -r : r;
}

QE_API int qe_int_cos(int a) { return qe_int_sin(a + kQuarter); }

QE_API int qe_vector_rotate(int centre_x, int centre_y, int angle, int* x, int* y) {
  static int cached_angle = 0, cached_r = 0;
  if (!x || !y) return 0;
  if (angle > 99999999)
    angle -= 1000000000;
  else if (angle < -99999999)
    angle += 1000000000;
  if (angle == 0) return 0;
  if (angle > kDegreeTurn - 1) angle %= kDegreeTurn;
  const int64_t dx = static_cast<int64_t>(*x) - centre_x, dy = static_cast<int64_t>(*y) - centre_y;
  int64_t nx, ny;
  if (angle == 90000 || angle == -270000) {
    nx = -dy;
    ny = dx;
  } else if (angle == 180000 || angle == -180000) {
    nx = -dx;
    ny = -dy;
  } else if (angle == 270000 || angle == -90000) {
    nx = dy;
    ny = -dx;
  } else {
    if (angle != cached_angle) {
      cached_angle = angle;
      cached_r = static_cast<int>(static_cast<int64_t>(angle) * -3141 / 180000);
    }
    int64_t sdx = dx, sdy = dy, k = 1;
    while (sdx > 1000000 || sdy > 1000000) {
      sdx /= 10;
      sdy /= 10;
      k *= 10;
    }
    const int s = qe_int_sin(cached_r);
    int c = qe_int_cos(cached_r);
    if (s == 0 && (c == 999 || c == -999)) c = c > 0 ? 1000 : -1000;
    nx = div1000(sdy * s + sdx * c) * k;
    ny = div1000(sdy * c - sdx * s) * k;
  }
  *x = static_cast<int>(centre_x + nx);
  *y = static_cast<int>(centre_y + ny);
  return *y;
}

QE_API int qe_vector_starting_point(const vector_element* element) {
  if (!element) return 0;
  const int kind = qe::element_kind(*element);
  return kind == QE_GPOS || kind == QE_GPOS_POLYLINE || kind == QE_GPOS_POLYGON || kind == QE_GPOS_NAMED;
}

QE_API group_transform* qe_vector_group_info_add(const vector_element* elements, int start, int count, int* first,
                                                 int* group_count) {
  if (group_count) *group_count = 0;
  if (!elements || start < 0 || start >= count || qe::element_kind(elements[start]) != QE_GGROUP) return nullptr;
  Stack& s = stack();
  if (!s.entries) {
    s.entries = static_cast<group_transform*>(qe_alloc(kStackEntries * static_cast<long>(sizeof(group_transform))));
    if (!s.entries) return nullptr;
  }
  if (s.depth >= kStackEntries) return nullptr;
  group_transform& g = s.entries[s.depth];
  g = group_transform{};
  const vector_element& head = elements[start];
  g.flags = head.code & (QE_GT_SELECTED | QE_GT_MARKED);
  const group_transform* outer = s.depth > 0 ? &s.entries[s.depth - 1] : nullptr;

  // The matching end: groups nest.
  int end = -1;
  for (int i = start + 1, nest = 0; i < count && end < 0; ++i) {
    const int kind = qe::element_kind(elements[i]);
    if (kind == QE_GGROUP) ++nest;
    if (kind == QE_GGROUP_END && nest-- == 0) end = i;
  }
  if (group_count) *group_count = end >= 0 ? end - start + 1 : 0;

  const vector_element *rotation = nullptr, *centre = nullptr, *reference = nullptr;
  const int scan_end = end >= 0 ? end : count;
  for (int i = start + 1; i <= scan_end && i < count; ++i) {
    const vector_element& e = elements[i];
    const int kind = qe::element_kind(e);
    if (kind == QE_GPOS || kind == QE_GPOS_POLYLINE || kind == QE_GPOS_POLYGON || kind == QE_GGROUP ||
        kind == QE_GGROUP_END) {
      if (first) *first = i - start;
      break;
    }
    if (kind == QE_GLINEATTR) g.flags |= static_cast<int32_t>(static_cast<uint32_t>(e.value2) & 0xE0000000u);
    if (kind == QE_GROTATE) rotation = &e;
    if (kind == QE_GROTATE_POS) centre = &e;
    if (kind == 41) reference = &e;
  }

  g.x = head.value1;
  g.y = head.value2;
  if (head.p2 & 0x08) {
    g.flags |= QE_GT_ABSOLUTE;
    if (outer) g.flags2 |= QE_GT_ABSOLUTE;
  }
  if (end >= 0) {
    const vector_element& tail = elements[end];
    const bool absolute = tail.p2 & 0x08;
    g.extent_w = away_from_zero(absolute ? tail.value1 : int64_t{tail.value1} - head.value1);
    g.extent_h = away_from_zero(absolute ? tail.value2 : int64_t{tail.value2} - head.value2);
  }
  g.ref_w = g.extent_w;
  g.ref_h = g.extent_h;
  if (reference && reference->value1 != 0 && reference->value2 != 0) {
    g.ref_w = reference->value1;
    g.ref_h = reference->value2;
    g.flags |= QE_GT_SCALED;
  }
  if (centre) {
    g.centre_x = centre->value1;
    g.centre_y = centre->value2;
    g.flags |= QE_GT_CENTRE;
    if (centre->p2 & 0x08) g.flags |= QE_GT_CENTRE_ABSOLUTE;
  }
  if (rotation) g.angle = rotation->value1;
  g.depth = s.depth;
  compute(g, outer, nullptr);
  g.ix = g.fx / 256;
  g.iy = g.fy / 256;
  g.iw = g.fw / 256;
  g.ih = g.fh / 256;
  g.icentre_x = g.fcentre_x / 256;
  g.icentre_y = g.fcentre_y / 256;
  g.own_angle = g.angle;
  ++s.depth;
  return &g;
}

QE_API group_transform* qe_vector_group_info_action(int request, const int32_t* offsets) {
  Stack& s = stack();
  switch (request) {
    case QE_GT_TOP:
      return s.depth > 0 ? &s.entries[s.depth - 1] : nullptr;
    case QE_GT_BELOW_TOP:
      return s.depth > 1 ? &s.entries[s.depth - 2] : nullptr;
    case QE_GT_RECOMPUTE:
      if (s.depth == 0) return nullptr;
      compute(s.entries[s.depth - 1], s.depth > 1 ? &s.entries[s.depth - 2] : nullptr, offsets);
      return &s.entries[s.depth - 1];
    case QE_GT_POP:
      if (s.depth > 0) --s.depth;
      if (s.depth == 0) {
        free_stack();
        return nullptr;
      }
      return &s.entries[s.depth - 1];
    case QE_GT_CLEAR:
      free_stack();
      return nullptr;
    default:
      return nullptr;
  }
}

}  // extern "C"
