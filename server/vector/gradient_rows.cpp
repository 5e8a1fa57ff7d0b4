#include "server/vector/gradient_rows.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx.h"
#include "server/render/draw_state.h"
#include "server/render/gradient_record.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/vector/lines.h"
#include "server/win32/gdi_objects.h"
#include "server/vector/raster_internal.h"
#include "server/vector/span.h"
#include "server/vector/standin_raster.h"
#include "server/vector/surface.h"

namespace qe {

using namespace raster;

namespace {

struct Row {
  const gradient_record& g;
  bool horizontal() const { return g.flags & kGradientHorizontal; }
  // The step of a position; the walk past either end stays on the end steps.
  int32_t step(int64_t i) const { return int32_t(std::clamp<int64_t>(i, 0, g.capacity - 1)); }
  const uint8_t* colour(int32_t i) const { return g.ramp + 4 * i; }
  const uint8_t* background(int32_t i) const { return (g.ramp_copy ? g.ramp_copy : g.ramp) + 4 * i; }
  int hatch(int32_t i) const { return g.dither ? g.dither[i] : 0; }
  int64_t vertical_index(int32_t y) const { return int64_t(g.y) + g.h - y - 1; }
};

uint32_t packed(const uint8_t* e) { return uint32_t(e[2]) << 24 | uint32_t(e[1]) << 16 | uint32_t(e[0]) << 8; }

// Colour of a pixel of a horizontal row without hatch, through the pixel routine where
// the depth has no direct store.
void plain_pixel(display_rec* d, uint8_t* p, int32_t x, int32_t y, const uint8_t* e, pixel_op writer) {
  if (d->draw_mode == kModeAlpha) return blend_pixel_rgb(d, p, e);
  if (d->bytes_per_pixel == 4 || d->bytes_per_pixel == 3) return store_pixel_rgb(d, p, e);
  writer(d, x, y, packed(e));
}

void hatch_pixel(display_rec* d, uint8_t* p, const uint8_t* e) {
  if (d->draw_mode != kModeAlpha) return store_pixel_rgb(d, p, e);
  const uint8_t saved = draw_alpha;
  draw_alpha = uint8_t(d->alpha);
  blend_pixel_rgb(d, p, e);
  draw_alpha = saved;
}

void surface_row(display_rec* d, const Row& r, int32_t y, int64_t x0, int64_t n) {
  // Cut to the clip or surface, then to the buffer.
  int64_t lo = x0, hi = x0 + n - 1;
  if (d->clip_on) {
    if (y < d->clip_y0 || y > d->clip_y1) return;
    lo = std::max<int64_t>(lo, d->clip_x0), hi = std::min<int64_t>(hi, d->clip_x1);
  } else {
    if (y < 0 || y >= d->height) return;
    lo = std::max<int64_t>(lo, 0), hi = std::min<int64_t>(hi, int64_t(d->width) - 1);
  }
  if (y < 0 || y >= d->height || !d->rows || !d->pixels || hi < lo) return;
  const int bpp = d->bytes_per_pixel;
  const int64_t row = d->rows[y];
  lo = std::max<int64_t>(lo, (-row + bpp - 1) / bpp);
  hi = std::min<int64_t>(hi, (d->pixels_size - row) / bpp - 1);
  if (hi < lo) return;
  const coverage_mask* m = d->clip_region;
  const int32_t vstep = r.step(r.vertical_index(y));
  const bool hatched_row = !m && (r.horizontal() ? r.g.dither != nullptr : r.hatch(vstep) != 0);
  if (!hatched_row) {
    if (!r.horizontal()) return surface_span(d, y, int32_t(lo), packed(r.colour(vstep)), int32_t(hi - lo + 1));
    if (m) {
      if (y < m->y0 || y > m->y1 || !m->rows || !m->rows[y - m->y0]) return;
      lo = std::max<int64_t>(lo, m->x0), hi = std::min<int64_t>(hi, m->x1);
      const int16_t mode = d->draw_mode, alpha = d->alpha;
      d->draw_mode = kModeAlpha;
      for (int64_t x = lo; x <= hi; ++x) {
        const int mb = m->rows[y - m->y0][x - m->x0];
        if (!mb) continue;
        d->alpha = int16_t(mb * (alpha & 255) / 255);
        blend_pixel_rgb(d, d->pixels + row + x * bpp, r.colour(r.step(x - r.g.x)));
      }
      d->draw_mode = mode, d->alpha = alpha;
      return;
    }
    const pixel_op writer = select_pixel_writer(d);
    for (int64_t x = lo; x <= hi; ++x)
      plain_pixel(d, d->pixels + row + x * bpp, int32_t(x), y, r.colour(r.step(x - r.g.x)), writer);
    return;
  }
  const int pattern_row = int(((r.vertical_index(y) % 16) + 16) % 16);
  for (int64_t x = lo; x <= hi; ++x) {
    const int32_t i = r.horizontal() ? r.step(x - r.g.x) : vstep;
    const int style = r.hatch(i);
    const int pattern_step = r.horizontal() ? pattern_row : int(((x - r.g.x) % 16 + 16) % 16);
    const bool on = style == 0 || line_style_on(style, pattern_step);
    hatch_pixel(d, d->pixels + row + x * bpp, on ? r.colour(i) : r.background(i));
  }
}

platform::GradientVertex vertex(int32_t x, int32_t y, const uint8_t* e) {
  return {x, y, uint16_t(e[2] * 256), uint16_t(e[1] * 256), uint16_t(e[0] * 256), 0};
}

void screen_row(const Row& r, int32_t y, int32_t x, int32_t length) {
  const ScreenTarget& s = screen_target;
  if (y < s.first_row || y > s.last_row) return;
  if (!r.horizontal()) {
    const uint8_t* e = r.colour(r.step(r.vertical_index(y)));
    set_palette_entry(0, e[2], e[1], e[0]);
    display_rec* target = vector_target ? vector_target : cur_shadow_display;
    if (target) {
      target->color = 0;
    } else {
      line_state().color = 0;
      select_pen();
    }
    dc_line(x, y, int32_t(std::min<int64_t>(int64_t(x) + length, INT32_MAX)), y);
    return;
  }
  platform::Canvas* dc = s.window_dc;
  if (!dc) return;
  const int32_t sy = int32_t(int64_t(s.window_height) - y);
  const int64_t first = int64_t(x) - r.g.x;
  if (s.per_pixel) {
    const int64_t w = dc->surface().width();
    for (int64_t k = std::max<int64_t>(0, int64_t(s.window_x) - x); k < length && x + k - s.window_x < w; ++k) {
      const uint8_t* e = r.colour(r.step(first + k));
      dc->set_pixel({int32_t(x + k - s.window_x), sy}, platform::Rgb{e[2], e[1], e[0]});
    }
    return;
  }
  if (!r.g.vertices || r.g.vertex_count <= 0) {
    const int32_t dx = int32_t(int64_t(x) - s.window_x);
    dc->gradient_fill(vertex(dx, sy, r.colour(r.step(first))),
                      vertex(int32_t(int64_t(dx) + length), sy + 1, r.colour(r.step(first + length - 1))),
                      platform::GradientMode::Horizontal);
    return;
  }
  gradient_vertex* v = r.g.vertices;
  for (int32_t i = 0; i < r.g.vertex_count; ++i) v[i].y = sy + (i & 1);
  // The mesh joins neighbouring vertices: vertex_count - 1 rectangles.
  for (int32_t i = 0; i + 1 < r.g.vertex_count; ++i) {
    uint32_t ia = uint32_t(i), ib = uint32_t(i + 1);
    if (r.g.rects) ia = r.g.rects[i].first, ib = r.g.rects[i].second;
    if (ia >= uint32_t(r.g.vertex_count) || ib >= uint32_t(r.g.vertex_count)) continue;
    const gradient_vertex &a = v[ia], &b = v[ib];
    dc->gradient_fill({a.x, a.y, a.red, a.green, a.blue, a.alpha}, {b.x, b.y, b.red, b.green, b.blue, b.alpha},
                      platform::GradientMode::Horizontal);
  }
}

}  // namespace

void surface_gradient_fill(display_rec* d, int32_t y, int32_t x, int32_t length) {
  const gradient_record* g = current_gradient;
  if (!g || !g->ramp || g->capacity <= 0 || length <= 0) return;
  const Row r{*g};
  if (!d) d = cur_shadow_display;
  if (!d) return screen_row(r, y, x, length);
  surface_row(d, r, y, x, length);
}

}  // namespace qe
