#include "server/vector/coverage_pixels.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "library/vectors/vector.h"
#include "platform/gfx.h"
#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/render/draw_state.h"
#include "server/text/font_cache.h"
#include "server/vector/raster_internal.h"
#include "server/vector/figure_text.h"
#include "server/vector/span.h"
#include "server/vector/standin_raster.h"
#include "server/vector/surface.h"

namespace qe {

using namespace raster;

namespace {

// Pixels further out than this cannot be rotated into any surface.
inline constexpr int32_t kRotateLimit = 1 << 22;

struct Bounds {
  int32_t x0, y0, x1, y1;
  bool contains(int32_t x, int32_t y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

bool before(const coverage_pixel& a, const coverage_pixel& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }

// Shell sort by row, then column, from the starting gap down to 1.
void sort_pixels(coverage_pixel* p, int32_t n) {
  int32_t gap = n <= 15 ? 8 : n < 256 ? 128 : 0x8000;
  for (; gap > 0; gap /= 2)
    for (int32_t i = gap; i < n; ++i) {
      const coverage_pixel v = p[i];
      int32_t j = i;
      for (; j >= gap && before(v, p[j - gap]); j -= gap) p[j] = p[j - gap];
      p[j] = v;
    }
}

int32_t merge_pixels(coverage_pixel* p, int32_t n) {
  int32_t out = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (out > 0 && p[out - 1].x == p[i].x && p[out - 1].y == p[i].y)
      p[out - 1].alpha = std::min(255, p[out - 1].alpha + p[i].alpha);
    else
      p[out++] = p[i];
  }
  return out;
}

void draw_list(display_rec* d, coverage_pixel* px, int32_t count, uint32_t colour, const rotation_record* rot,
               bool keep_alphas);

// Each pixel moved about the centre and split over the up to four pixels it touches.
void draw_rotated(display_rec* d, const coverage_pixel* px, int32_t count, uint32_t colour,
                  const rotation_record& rot) {
  auto* out = static_cast<coverage_pixel*>(mem_alloc_raw(long(count) * 4 * long(sizeof(coverage_pixel))));
  if (!out) return;
  const int32_t cxt = rot.cx >> 8 << 8, cyt = rot.cy >> 8 << 8;
  int32_t n = 0;
  auto put = [&](int32_t x, int32_t y, int64_t a) {
    if (a > 0) out[n++] = {x, y, int32_t(a)};
  };
  for (int32_t i = 0; i < count; ++i) {
    const coverage_pixel& p = px[i];
    if (p.x > kRotateLimit || p.x < -kRotateLimit || p.y > kRotateLimit || p.y < -kRotateLimit) continue;
    int rx = p.x * 256 - cxt, ry = p.y * 256 - cyt;
    qe_vector_rotate(0, 0, rot.angle, &rx, &ry);
    const int64_t ax = int64_t(rx) + rot.cx, ay = int64_t(ry) + rot.cy;
    const int32_t x = int32_t(ax >> 8), y = int32_t(ay >> 8);
    const int64_t fx = ax & 255, fy = ay & 255, a = p.alpha;
    put(x, y, a * (255 - fx) * (255 - fy) / 65025);
    if (fx > 0) put(x + 1, y, a * fx * (255 - fy) / 65025);
    if (fy > 0) put(x, y + 1, a * (255 - fx) * fy / 65025);
    if (fx > 0 && fy > 0) put(x + 1, y + 1, a * fx * fy / 65025);
  }
  const int32_t angle = rot.angle;
  if (font_state().height > 20 && angle != 90000 && angle != 180000 && angle != 270000) {
    sort_pixels(out, n);
    n = merge_pixels(out, n);
  }
  draw_list(d, out, n, colour, nullptr, false);
  mem_free(out);
}

// Neighbouring pixels of a row go on as one span: a glyph row is one fill,
// and the damage is marked once for the whole list.
void draw_to_window(const coverage_pixel* px, int32_t count, uint32_t colour) {
  platform::Canvas* dc = screen_target.window_dc;
  if (!dc) return;
  const Channels c = channels_of(colour);
  const platform::Rgb rgb{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)};
  static std::vector<platform::Canvas::RowSpan> spans;
  spans.clear();
  for (int32_t i = 0; i < count; ++i) {
    if (px[i].alpha == 0) continue;
    const int64_t x = int64_t(px[i].x) - screen_target.window_x;
    const int64_t y = int64_t(screen_target.window_height) - px[i].y;
    if (x < INT32_MIN || x >= INT32_MAX || y < INT32_MIN || y > INT32_MAX) continue;
    if (!spans.empty() && spans.back().y == y && spans.back().x1 == x)
      ++spans.back().x1;
    else
      spans.push_back({int32_t(y), int32_t(x), int32_t(x + 1)});
  }
  dc->fill_spans(spans, rgb);
}

void draw_8(display_rec* d, const coverage_pixel* px, int32_t count, uint32_t colour, const Bounds& b) {
  const uint8_t v = uint8_t(colour);
  auto put = [&](int64_t x, int64_t y) {
    int64_t off;
    if (y >= 0 && y < d->height && pixel_offset(d, x, int32_t(y), 1, &off)) d->pixels[off] = v;
  };
  for (int32_t i = 0; i < count; ++i) {
    const int64_t x = px[i].x, y = px[i].y;
    if (point_stamp > 1) {
      if (x < 2 || y < 2 || x > int64_t(d->width) - 3 || y > int64_t(d->height) - 3) continue;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) put(x + dx, y + dy);
      if (point_stamp == 3) {
        for (int dx = -2; dx <= 2; dx += 2) put(x + dx, y - 2), put(x + dx, y + 2);
        put(x - 2, y), put(x + 2, y);
      }
      continue;
    }
    // A pixel above the top bound is skipped; the rest of the list may still lie inside.
    if (px[i].alpha >= 128 && b.contains(px[i].x, px[i].y)) put(x, y);
  }
}

void draw_32(display_rec* d, const coverage_pixel* px, int32_t count, uint32_t colour, const Bounds& b) {
  const uint32_t pv = pixel_value_32(colour);
  const int32_t bg = text_background_colour;
  const bool with_bg = bg != -1 && (bg & 0xFF) != 254;
  const uint32_t bv = with_bg ? pixel_value_32(uint32_t(bg)) : 0;
  uint8_t s[4];
  std::memcpy(s, &pv, 4);
  const int idx[3] = {pixel_order.red, pixel_order.green, pixel_order.blue};
  for (int32_t i = 0; i < count; ++i) {
    const int a = px[i].alpha;
    int64_t off;
    if (a <= 0 || !b.contains(px[i].x, px[i].y) || !pixel_offset(d, px[i].x, px[i].y, 4, &off)) continue;
    uint8_t* q = d->pixels + off;
    if (a >= 255) {
      std::memcpy(q, &pv, 4);
      continue;
    }
    uint8_t dst[4];
    if (with_bg) std::memcpy(dst, &bv, 4);
    else std::memcpy(dst, q, 4);
    const int da = dst[pixel_order.alpha];
    uint8_t r[4];
    if (da == 0) {
      std::memcpy(r, s, 4);
      r[pixel_order.alpha] = uint8_t(a);
    } else if (da == 255) {
      for (int k : idx) r[k] = uint8_t((s[k] * a + dst[k] * (255 - a)) >> 8);
      r[pixel_order.alpha] = 255;
    } else {
      const int cw = a * 256, ww = (256 - a) * da;
      for (int k : idx) r[k] = uint8_t((s[k] * cw + dst[k] * ww) / (cw + ww));
      r[pixel_order.alpha] = uint8_t((cw + ww) >> 8);
    }
    r[pixel_order.alpha] &= 0xFE;
    std::memcpy(q, r, 4);
  }
}

void draw_16_24(display_rec* d, const coverage_pixel* px, int32_t count, uint32_t colour, const Bounds& b,
                bool masked) {
  const int32_t clip_on = d->clip_on;
  coverage_mask* mask = d->clip_region;
  d->clip_on = 0;
  d->clip_region = nullptr;
  const coverage_op blend = select_coverage_writer(d);
  const pixel_op plain = select_pixel_writer(d);
  for (int32_t i = 0; i < count; ++i) {
    const coverage_pixel& p = px[i];
    // Outside the mask a pixel's weight is 0: it is not painted in full colour.
    if (!b.contains(p.x, p.y) || (masked && p.alpha == 0)) continue;
    if (blend && p.alpha != 0)
      blend(d, p.x, p.y, colour, p.alpha);
    else
      plain(d, p.x, p.y, colour);
  }
  d->clip_on = clip_on;
  d->clip_region = mask;
}

void draw_list(display_rec* d, coverage_pixel* px, int32_t count, uint32_t colour, const rotation_record* rot,
               bool keep_alphas) {
  if (rot && rot->angle != 0) return draw_rotated(d, px, count, colour, *rot);
  if (!d) return draw_to_window(px, count, colour);
  if (d->draw_mode == kModePixelList) {
    for (int32_t i = 0; i < count; ++i) record_pixel(d, px[i].x, px[i].y, colour);
    return;
  }
  Bounds b{0, 0, d->width - 1, d->height - 1};
  const coverage_mask* m = d->clip_region;
  if (d->clip_on || m) b = {d->clip_x0, d->clip_y0, d->clip_x1, d->clip_y1};
  coverage_pixel* list = px;
  if (m) {
    // The bold pass at x + 1 must not leave its weights in the caller's list.
    if (keep_alphas) {
      list = static_cast<coverage_pixel*>(mem_alloc_raw(long(count) * long(sizeof(coverage_pixel))));
      if (!list) return;
      std::memcpy(list, px, size_t(count) * sizeof(coverage_pixel));
    }
    for (int32_t i = 0; i < count; ++i) {
      coverage_pixel& p = list[i];
      const bool in = p.x >= m->x0 && p.x <= m->x1 && p.y >= m->y0 && p.y <= m->y1 && m->rows &&
                      m->rows[p.y - m->y0];
      p.alpha = in ? m->rows[p.y - m->y0][p.x - m->x0] * p.alpha / 255 : 0;
    }
  }
  if (d->bytes_per_pixel <= 1) draw_8(d, list, count, colour, b);
  else if (d->bytes_per_pixel == 4) draw_32(d, list, count, colour, b);
  else draw_16_24(d, list, count, colour, b, m != nullptr);
  if (list != px) mem_free(list);
}

}  // namespace

void draw_coverage_pixels(display_rec* d, coverage_pixel* pixels, int32_t count, uint32_t colour,
                          const rotation_record* rotation, int bold) {
  if (test_state_flag(kFlagNoCoverageText) || !pixels || count <= 0) return;
  // The opacity is applied once, before a bold list is drawn twice.
  if (d && d->draw_mode == kModeAlpha) {
    const int o = d->alpha ? (d->alpha & 255) : draw_alpha;
    for (int32_t i = 0; i < count; ++i) pixels[i].alpha = o * pixels[i].alpha / 255;
  }
  if (bold) {
    for (int32_t i = 0; i < count; ++i) ++pixels[i].x;
    draw_list(d, pixels, count, colour, rotation, true);
    for (int32_t i = 0; i < count; ++i) --pixels[i].x;
  }
  draw_list(d, pixels, count, colour, rotation, false);
}

}  // namespace qe
