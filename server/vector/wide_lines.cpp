#include "server/vector/wide_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "server/vector/geometry.h"
#include "server/vector/lines.h"
#include "server/vector/polygon.h"

namespace qe {

namespace {

inline constexpr int64_t kLimit = 8388607;

int64_t clamp_px(int64_t v) { return std::clamp<int64_t>(v, -kLimit, kLimit); }

void fill_band(display_rec* d, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  path_point p[4] = {};
  const int64_t xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  for (int i = 0; i < 4; ++i) p[i].x = int32_t(xs[i]), p[i].y = int32_t(ys[i]);
  fill_polygon(d, p, 4, uint32_t(d->color), kFillSubPixel, nullptr, 0);
}

// Axis-parallel band of w pixels centred on the line: pixel rows (or columns)
// c - w / 2 .. c - w / 2 + w - 1, along the line from the start to the pixel before the
// end. Corners are given as the first and last 1/256 unit of those pixels, so that both
// the rectangle short cut and the anti-aliased fill cover exactly these pixels.
int axis_band(display_rec* d, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t w) {
  const bool vertical = x0 == x1;
  const int64_t along0 = vertical ? y0 : x0, along1 = vertical ? y1 : x1, across = vertical ? x0 : y0;
  const int64_t first = along1 > along0 ? along0 : along1 + 1, last = along1 > along0 ? along1 - 1 : along0;
  if (last < first) return 1;
  const int64_t a0 = clamp_px(first) * 256, a1 = clamp_px(last) * 256 + 255;
  const int64_t c0 = clamp_px(across - w / 2) * 256, c1 = clamp_px(across - w / 2 + w) * 256 - 1;
  if (vertical) fill_band(d, c0, a0, c1, a1);
  else fill_band(d, a0, c0, a1, c1);
  return 0;
}

// A sloped band of width w about the line through the pixel centres, ending one pixel
// before the end point.
int sloped_band(display_rec* d, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t w) {
  const double sx = double(clamp_px(x0)) * 256 + 128, sy = double(clamp_px(y0)) * 256 + 128;
  double ex = double(clamp_px(x1)) * 256 + 128, ey = double(clamp_px(y1)) * 256 + 128;
  const double dx = ex - sx, dy = ey - sy, len = std::hypot(dx, dy);
  if (len < 256) return 1;
  ex -= dx / len * 256, ey -= dy / len * 256;
  const double nx = -dy / len * w * 128, ny = dx / len * w * 128;
  path_point p[4] = {};
  const double xs[4] = {sx + nx, ex + nx, ex - nx, sx - nx}, ys[4] = {sy + ny, ey + ny, ey - ny, sy - ny};
  for (int i = 0; i < 4; ++i) p[i].x = int32_t(std::lround(xs[i])), p[i].y = int32_t(std::lround(ys[i]));
  fill_polygon(d, p, 4, uint32_t(d->color), kFillSubPixel | kFillNonZero, nullptr, 0);
  return 0;
}

int32_t minus1(int32_t v) { return v == INT32_MIN ? v : v - 1; }

void two_pixel_line(display_rec* d, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t width = d->line_width;
  const int16_t mode = d->draw_mode;
  const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  d->line_width = 1;
  if (dy == 0) {
    const int32_t s = x1 > x0 ? minus1(x0) : x0;
    for (int32_t y : {y0, minus1(y0)}) surface_line(d, s, y, minus1(x1), y);
  } else if (dx == 0) {
    const int32_t s = y1 > y0 ? minus1(y0) : y0;
    for (int32_t x : {minus1(x0), x0}) surface_line(d, x, s, x, minus1(y1));
  } else if (std::llabs(dx) == std::llabs(dy)) {
    surface_line(d, x0, y0, x1, y1);
    surface_line(d, minus1(x0), y0, minus1(x1), y1);
    surface_line(d, x0, minus1(y0), x1, minus1(y1));
  } else {
    d->line_width = 2;
    surface_slope_line(d, x0, y0, x1, y1);
  }
  d->line_width = width;
  d->draw_mode = mode;
}

}  // namespace

int surface_wide_line(display_rec* d, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!d) return 1;
  const int32_t w = d->line_width;
  if (w < 2) {
    surface_line(d, x0, y0, x1, y1);
    return 0;
  }
  if (w == 2) {
    two_pixel_line(d, x0, y0, x1, y1);
    return 0;
  }
  if (x0 == x1 || y0 == y1) return axis_band(d, x0, y0, x1, y1, w);
  return sloped_band(d, x0, y0, x1, y1, w);
}

void line_end_size(int32_t width, int32_t style, int32_t* length, int32_t* width_out, const void* shape) {
  const int n = (style & 0xF000) ? (style >> 12) & 0xF : (style >> 20) & 0xF;
  const int64_t a = int64_t(std::max(width, 1)) * 256;
  const int64_t c = a < 512 ? 512 : (width == 2 || width == 3) ? a + 128 : a;
  int64_t d = 0, e = 0;
  switch (n) {
    case 5:
      d = (3 * c + 768) / 2;
      e = int_sqrt(d * d - a * a / 4);
      break;
    case 6:
    case 7:
      d = 4 * c;
      e = c * 3464 / 1000;
      break;
    case 8:
      d = 4 * c;
      e = c * 3464 / 1000 + a / 2;
      break;
    case 9: {
      const int64_t cc = (width == 1 || width == 2) ? c + 128 : c;
      d = cc * 4242 / 2000;
      e = 3 * cc / 2 - a / 2;
      break;
    }
    default: break;
  }
  if (shape) {
    if (n == 6 || n == 8) e = e * 7 / 10;
    else if (n == 7) e = e / 2;
  }
  if (length) *length = int32_t(std::clamp<int64_t>(e, INT32_MIN, INT32_MAX));
  if (width_out) *width_out = int32_t(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
}

}  // namespace qe
