#include "server/vector/geometry/figure_points.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "library/vectors/vector.h"
#include "server/core/memory.h"

namespace qe {

path_point* figure_points(const path_point* p, int32_t count, uint32_t flags, int32_t type, int32_t* count_out) {
  if (count_out) *count_out = 0;
  const bool box = flags & kFigureBoxOutline;
  if (!p || count <= 0 || (box && count < (type == kEllipseType ? 2 : 3))) return nullptr;
  const int32_t n = box ? 8 : count;
  auto* out = static_cast<path_point*>(mem_alloc(long(n) * long(sizeof(path_point))));
  if (!out) return nullptr;
  if (!box) {
    std::memcpy(out, p, size_t(n) * sizeof(path_point));
    for (int32_t i = 0; i < n; ++i) out[i].marker_kind = 255;
  } else {
    const int32_t x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = type == kEllipseType ? p[1].y : p[2].y;
    const int32_t xm = int32_t((int64_t(x0) + x1) / 2), ym = int32_t((int64_t(y0) + y1) / 2);
    const bool wide = std::llabs(int64_t(x1) - x0) >= 20, high = std::llabs(int64_t(y1) - y0) >= 20;
    const int32_t xy[8][2] = {{x0, y0}, {xm, y0}, {x1, y0}, {x1, ym}, {x1, y1}, {xm, y1}, {x0, y1}, {x0, ym}};
    for (int32_t i = 0; i < 8; ++i) {
      out[i] = path_point{xy[i][0], xy[i][1]};
      const bool corner = i % 2 == 0;
      out[i].marker_kind = corner || (i % 4 == 1 ? wide : high) ? 255 : 0;
    }
    out[0].flags = kPathClosed;
  }
  if (count_out) *count_out = n;
  return out;
}

namespace {
int32_t clamp32(double v) { return int32_t(std::clamp(v, -2147483647.0, 2147483647.0)); }
int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, -2147483647, 2147483647)); }

int32_t zoomed(int32_t v, int64_t num, int64_t den, double zoom) {
  if (num == 0) return 0;
  if (std::abs(int64_t(v)) < 0x7fffffff / std::abs(num)) return clamp32(int64_t(v) * num / den);
  // Past the integer range: the coordinate is held where the zoomed value still fits.
  const double limit = std::abs(zoom) >= 1 ? std::floor(2147483647.0 / std::abs(zoom)) : 2147483647.0;
  return clamp32(std::clamp(double(v), -limit, limit) * zoom);
}

int32_t stretched(int32_t v, int32_t num, int32_t den) {
  if (den == 0) return v;
  if (num == 0 || std::abs(v) < 0x7fffffff / std::abs(num)) return v * num / den;
  return int32_t(std::clamp(double(v) * num / den, -2147483647.0, 2147483647.0));
}
}  // namespace

void stretch_points_x(int32_t num, int32_t den, path_point* first, path_point* end) {
  for (path_point* q = first; q && q < end; ++q) q->x = stretched(q->x, num, den);
}

void stretch_points_y(int32_t num, int32_t den, path_point* first, path_point* end) {
  for (path_point* q = first; q && q < end; ++q) q->y = stretched(q->y, num, den);
}

void element_transform_points(const figure_style* st, path_point* p, int32_t count) {
  if (!st || !p) return;
  for (int32_t i = 0; i < count; ++i) {
    if (st->element_factors & 1) p[i].x = clamp32(p[i].x * st->group_scale[0]);
    if (st->element_factors & 2) p[i].y = clamp32(p[i].y * st->group_scale[1]);
    p[i].x = clamp32(int64_t(p[i].x) + st->group_offset[0]);
    p[i].y = clamp32(int64_t(p[i].y) + st->group_offset[1]);
    if (st->group_angle == 0) continue;
    qe_vector_rotate(st->group_centre[0], st->group_centre[1], st->group_angle, &p[i].x, &p[i].y);
    p[i].aux += st->group_angle;
  }
}

int zoom_points(const figure_style* st, path_point* p, int32_t count) {
  if (!st || !p) return 0;
  const bool bounded = st->flags & kStyleBounded, fine = st->transform_flags & kModeFineCoords;
  const int64_t unit = fine ? 256 : 1;
  const int64_t num = st->view_zoom_num, den = int64_t(st->view_zoom_den ? st->view_zoom_den : 1) * unit;
  const double zoom = double(num) / double(den);
  for (int32_t i = 0; i < count; ++i) {
    if (!bounded) {
      p[i].x = clamp32(int64_t(p[i].x) - int64_t(st->view_offset[0]) * unit);
      p[i].y = clamp32(int64_t(p[i].y) - int64_t(st->view_offset[1]) * unit);
    }
    p[i].x = zoomed(p[i].x, num, den, zoom);
    p[i].y = zoomed(p[i].y, num, den, zoom);
  }
  return bounded ? 1 : 0;
}

}  // namespace qe
