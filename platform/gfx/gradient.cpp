// Two-vertex rectangle gradients (GDI's GRADIENT_FILL_RECT_H/_V). Channels are
// 16-bit values as in TRIVERTEX; position p of a ramp of length n takes
// c0 + (c1 - c0) * p / n, truncated toward zero, and the pixel the high byte.
// Position p is the pixel's left (or top) edge, so the first pixel has c0 and
// the last stops one step short of c1.
#include <algorithm>
#include <vector>

#include "platform/gfx/internal.h"

namespace qe::platform {
namespace {

uint32_t channel(uint16_t c0, uint16_t c1, int64_t p, int64_t n) {
  const int64_t v = int64_t{c0} + (int64_t{c1} - c0) * p / n;
  return uint32_t(v >> 8) & 0xff;
}

uint32_t ramp_color(const GradientVertex& a, const GradientVertex& b, int64_t p, int64_t n) {
  return channel(a.a, b.a, p, n) << 24 | channel(a.r, b.r, p, n) << 16 |
         channel(a.g, b.g, p, n) << 8 | channel(a.b, b.b, p, n);
}

}  // namespace

void Canvas::gradient_fill(const GradientVertex& v0, const GradientVertex& v1, GradientMode mode) {
  // The ramp starts at the vertex with the smaller coordinate along its direction.
  const bool horizontal = mode == GradientMode::Horizontal;
  const bool swap = horizontal ? v1.x < v0.x : v1.y < v0.y;
  const GradientVertex& a = swap ? v1 : v0;
  const GradientVertex& b = swap ? v0 : v1;
  const Rect logical{std::min(v0.x, v1.x), std::min(v0.y, v1.y), std::max(v0.x, v1.x),
                     std::max(v0.y, v1.y)};
  if (logical.empty()) return;
  const int64_t start = horizontal ? logical.left : logical.top;
  const int64_t length = horizontal ? logical.width() : logical.height();
  const int64_t shift = horizontal ? origin_.x : origin_.y;  // device = logical + shift

  Surface& s = *surface_;
  std::vector<uint32_t> row;
  for_each_visible(to_device(logical), [&](const Rect& box) {
    const int32_t w = int32_t(box.width());
    if (horizontal) {
      row.resize(size_t(w));
      for (int32_t i = 0; i < w; ++i) row[size_t(i)] = ramp_color(a, b, box.left + i - shift - start, length);
      gfx::store_row(s, box.left, box.top, w, row.data());
      if (!gfx::repeat_first_row(s, box))
        for (int32_t y = box.top + 1; y < box.bottom; ++y) gfx::store_row(s, box.left, y, w, row.data());
    } else {
      for (int32_t y = box.top; y < box.bottom; ++y) {
        const uint32_t c = ramp_color(a, b, y - shift - start, length);
        gfx::fill_row(s, box.left, y, w, s.encode(gfx::rgb_of(c)));
      }
    }
    s.mark_damage(box);
  });
}

}  // namespace qe::platform
