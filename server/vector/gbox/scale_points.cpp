#include <algorithm>
#include <cstdlib>

#include "library/trace/debug_channel.h"
#include "library/vectors/vector.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/vector/geometry.h"
#include "server/vector/gbox/element_walk.h"
#include "server/vector/gbox/scales.h"

namespace qe {

namespace {
// Point arrays beyond this are refused as a failed allocation would be.
constexpr int64_t kMaxScalePoints = int64_t(1) << 20;

struct ScaleFields {
  int32_t count, medium, minor, first_margin, last_margin;
  bool step_mode, reversed;
};

ScaleFields decode(const vector_element& e) {
  const uint32_t v1 = uint32_t(e.value1), v2 = uint32_t(e.value2);
  ScaleFields f{};
  f.count = int32_t(v1 & 0xffff);
  f.medium = int32_t((v1 >> 16) & 0xff);
  f.minor = f.medium ? int32_t(v1 >> 24) : 0;
  f.first_margin = int32_t(v2 & 0xffff);
  f.last_margin = int32_t(v2 >> 16);
  f.step_mode = e.p2 & 1;
  f.reversed = e.p3 & 4;
  return f;
}

scale_point* alloc_points(int64_t n) {
  const long bytes = long(n * int64_t(sizeof(scale_point)));
  if (n > kMaxScalePoints) {
    // Reported as the heap reports a failure, without asking it for gigabytes.
    qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", bytes);
    error_word = kAllocErrorWord;
    return nullptr;
  }
  return static_cast<scale_point*>(mem_alloc(bytes));
}

int32_t wrap_angle(int64_t a) {
  a %= 360000;
  return int32_t(a < 0 ? a + 360000 : a);
}

int32_t ellipse_points(const ScaleFields& f, const int32_t* r, int32_t start, int32_t sweep,
                       const figure_style* vs, scale_point** out) {
  if (sweep == 0) sweep = 360000;
  if (int64_t(f.first_margin) + f.last_margin >= sweep) return 0;
  int64_t E, S;
  if (!f.reversed) {
    E = int64_t(start) + sweep - 10 * f.first_margin;
    S = int64_t(start) + 10 * f.last_margin;
  } else {
    S = int64_t(start) - 10 * f.first_margin;
    E = int64_t(start) + sweep + 10 * f.last_margin;
  }
  int64_t step = f.step_mode ? std::max<int64_t>(10 * int64_t(f.count), 1000) : (E - S) / std::max(f.count, 1);
  if (f.medium && step / f.medium > 1000) step /= f.medium + 1;
  if (f.minor && step / f.minor > 1000) step /= f.minor + 1;
  if (step <= 0) return 0;
  const int64_t room = std::llabs((E - S) / step) + 10;
  scale_point* p = alloc_points(room);
  if (!p) return -1;
  *out = p;
  const int32_t cx = r[0] + r[2] / 2, cy = r[1] + r[3] / 2;
  int32_t n = 0;
  auto add = [&](int64_t a) {
    GeoPoint at{}, dir{};
    polar_offset(int32_t(a), &at, r[2] / 2, r[3] / 2);
    polar_offset(int32_t(a), &dir, 1000, 1000);
    if (r[3]) dir.y = int32_t(int64_t(r[2]) * dir.y / r[3]);
    const int64_t d = f.reversed ? int64_t(scale_angle(dir.x, dir.y, vs)) - 90000 : vector_angle(dir.x, dir.y) + 90000;
    p[n++] = scale_point{cx + at.x, cy + at.y, wrap_angle(d), 0, 0, 0, 0};
  };
  if (!f.reversed) {
    const int64_t low = f.step_mode ? S : S - step / 2;
    for (int64_t a = E; a >= low && n < room; a -= step) add(a);
  } else {
    const int64_t high = f.step_mode ? E : E + step / 2;
    for (int64_t a = S; a <= high && n < room; a += step) add(a);
  }
  return n;
}

int32_t line_points(const ScaleFields& f, const int32_t* l, scale_point** out) {
  const GeoPoint p0{l[0] * 256, l[1] * 256}, p1{l[2] * 256, l[3] * 256};
  const int32_t a = vector_angle(p1.x - p0.x, p1.y - p0.y);
  GeoPoint m1{}, m2{};
  polar_offset(a, &m1, f.first_margin * 256, f.first_margin * 256);
  polar_offset(a, &m2, f.last_margin * 256, f.last_margin * 256);
  const GeoPoint first{p0.x + m1.x, p0.y + m1.y}, last{p1.x - m2.x, p1.y - m2.y};
  const int64_t divisions = int64_t(f.medium + 1) * (f.minor + 1);
  if (!f.step_mode) {
    const int64_t n = std::max(f.count, 1) * divisions;
    scale_point* p = alloc_points(n + 1);
    if (!p) return -1;
    *out = p;
    for (int64_t k = 0; k <= n; ++k)
      p[k] = scale_point{int32_t(first.x + (int64_t(last.x) - first.x) * k / n),
                         int32_t(first.y + (int64_t(last.y) - first.y) * k / n), a, 0, 0, 0, 0};
    return int32_t(n + 1);
  }
  const int64_t step = int64_t(f.count) * 256 / divisions;
  if (step <= 0) return 0;
  const int64_t steps = point_distance(&p0, &p1) / step;
  scale_point* p = alloc_points(steps + 1);
  if (!p) return -1;
  *out = p;
  p[0] = scale_point{first.x, first.y, a, 0, 0, 0, 0};
  for (int64_t k = 1; k <= steps; ++k) {
    const int32_t d = int32_t(int64_t(f.first_margin) * 256 + k * step);
    GeoPoint o{};
    polar_offset(a, &o, d, d);
    p[k] = scale_point{p0.x + o.x, p0.y + o.y, a, 0, 0, 0, 0};
  }
  return int32_t(steps + 1);
}
}  // namespace

scale_point_list* scale_points(figure_style* vs, const int32_t* rect, int32_t start, int32_t sweep,
                               const int32_t* line, scale_point_list* list) {
  const vector_element* e = vs->scale;
  vs->scale = nullptr;
  if (!e || !list || e->value1 == 0 || (!rect && !line)) return nullptr;
  const ScaleFields f = decode(*e);
  scale_point* points = nullptr;
  const int32_t n = rect ? ellipse_points(f, rect, start, sweep, vs, &points) : line_points(f, line, &points);
  if (n <= 0) {
    mem_free(points);
    return nullptr;
  }
  if ((vs->flags & kStyleRotated) && vs->rotate_angle) {
    int32_t cx, cy;
    if (vs->flags & kStyleCentreGiven) cx = vs->rotate_centre[0] * 256, cy = vs->rotate_centre[1] * 256;
    else if (rect) cx = rect[0] + rect[2] / 2, cy = rect[1] + rect[3] / 2;
    else cx = (line[0] + line[2]) * 128, cy = (line[1] + line[3]) * 128;
    for (int32_t i = 0; i < n; ++i) {
      int x = points[i].x, y = points[i].y;
      qe_vector_rotate(cx, cy, vs->rotate_angle, &x, &y);
      points[i].x = x, points[i].y = y;
      points[i].angle = wrap_angle(int64_t(points[i].angle) + vs->rotate_angle);
    }
  }
  *list = scale_point_list{e, points, n};
  return list;
}

}  // namespace qe
