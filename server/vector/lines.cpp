#include "server/vector/lines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/render/draw_state.h"
#include "server/vector/raster_internal.h"
#include "server/vector/span.h"
#include "server/vector/standin_raster.h"
#include "server/vector/surface.h"

namespace qe {

using namespace raster;

const uint16_t line_styles[30] = {
    0xFFFF, 0xF8F8, 0xAAAA, 0xFF18, 0xFCCC, 0x5555, 0x8080, 0x0808, 0x2020, 0x0202,
    0x8888, 0x2222, 0x4444, 0x1111, 0x9292, 0x4949, 0xA4A4, 0x5252, 0x6D6D, 0xB6B6,
    0x5B5B, 0xADAD, 0x7777, 0xDDDD, 0xBBBB, 0xEEEE, 0x7F7F, 0xF7F7, 0xDFDF, 0xFDFD,
};

int32_t segment_counter = -1;
int32_t dash_phase = 0;
int32_t dash_gap_colour = 255;

bool line_style_on(int style, int step) {
  if (style < 0 || style >= 30) return true;
  return line_styles[style] >> (15 - (step & 15)) & 1;
}

namespace {

inline constexpr int kFlagAntiAlias = 208;
inline constexpr int64_t kListBound = 1000000;

int dash_style(const display_rec* d) {
  const int style = d->line_style & 0xFF;
  return style < 30 ? style : 0;
}

struct Box {
  int64_t x0, y0, x1, y1;
};

// The bounds lines are clipped to: ±1,000,000 for pixel lists, else the clip or surface.
Box line_bounds(const display_rec* d) {
  if (d->draw_mode == kModePixelList) return {-kListBound, -kListBound, kListBound, kListBound};
  if (d->clip_on) return {d->clip_x0, d->clip_y0, d->clip_x1, d->clip_y1};
  return {0, 0, int64_t(d->width) - 1, int64_t(d->height) - 1};
}

// Steps k of [0, n) for which v0 + s * k lies in [lo, hi].
void step_range(int64_t v0, int s, int64_t lo, int64_t hi, int64_t* ka, int64_t* kb) {
  if (s == 0) {
    if (v0 < lo || v0 > hi) *ka = 1, *kb = 0;
    return;
  }
  int64_t a = s > 0 ? lo - v0 : v0 - hi, b = s > 0 ? hi - v0 : v0 - lo;
  *ka = std::max(*ka, a);
  *kb = std::min(*kb, b);
}

// Direct stores in copy mode, the buffer test made on the offset.
struct DirectStore {
  display_rec* d;
  int bpp;
  uint32_t value;
  uint8_t bytes[4];
  DirectStore(display_rec* disp, uint32_t colour) : d(disp), bpp(disp->bytes_per_pixel) {
    const Channels c = channels_of(colour);
    if (bpp == 4) value = pixel_value_32(colour);
    else if (bpp == 2) value = pack16(d, c);
    else if (bpp == 3) value = uint32_t(c.b) | uint32_t(c.g) << 8 | uint32_t(c.r) << 16;
    else value = colour < 256 ? colour : uint32_t(rgb_to_index(c.r, c.g, c.b));
    std::memcpy(bytes, &value, 4);
  }
  void put(int64_t x, int64_t y) {
    int64_t off;
    if (y < 0 || y >= d->height || !pixel_offset(d, x, int32_t(y), bpp, &off)) return;
    std::memcpy(d->pixels + off, bytes, size_t(bpp));
    if (bpp == 4)
      if (uint8_t* a = alpha_plane_byte(d, int32_t(x), int32_t(y))) *a = draw_alpha;
  }
};

bool direct_depth(const display_rec* d) {
  return d->bytes_per_pixel >= 2 || (d->bits_per_pixel == 8 && d->row_mode == 1);
}

int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Blends one pixel with opacity o (0..255), as alpha mode would.
void blend_at(display_rec* d, int64_t x, int64_t y, uint32_t colour, int o) {
  if (o <= 0 || y < INT32_MIN || y > INT32_MAX || x < INT32_MIN || x > INT32_MAX) return;
  if (pixel_coverage(d, int32_t(x), int32_t(y)) <= 128) return;
  int64_t off;
  const int bpp = d->bytes_per_pixel;
  if (!pixel_offset(d, x, int32_t(y), bpp, &off)) return;
  const int16_t mode = d->draw_mode, alpha = d->alpha;
  d->draw_mode = kModeAlpha;
  d->alpha = int16_t(o);
  const uint8_t saved = draw_alpha;
  if (bpp == 2) draw_alpha = uint8_t(o);  // 16-bit pixels blend by the write alpha
  write_pixel_value(d, d->pixels + off, colour);
  draw_alpha = saved;
  if (bpp == 4) d->pixels[off + pixel_order.alpha] = draw_alpha;
  d->draw_mode = mode;
  d->alpha = alpha;
}

void wu_line(display_rec* d, int64_t x0, int64_t y0, int64_t dx, int64_t dy, int phase, const Box& b) {
  const bool xmajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t dm = xmajor ? dx : dy, dn = xmajor ? dy : dx;
  const int64_t m0 = xmajor ? x0 : y0, n0 = xmajor ? y0 : x0;
  const int sm = dm > 0 ? 1 : -1;
  const int64_t n = std::llabs(dm);
  const int64_t slope = (dn * 65536) / n;
  int64_t ka = 0, kb = n - 1;
  step_range(m0, sm, xmajor ? b.x0 : b.y0, xmajor ? b.x1 : b.y1, &ka, &kb);
  const bool alpha_mode = d->draw_mode == kModeAlpha;
  const int o = d->alpha & 255;
  const int base = alpha_mode ? o : 255;
  const int style = dash_style(d);
  const uint32_t colour = uint32_t(d->color);
  for (int64_t k = ka; k <= kb; ++k) {
    if (style && !line_style_on(style, phase + int(k & 15))) continue;
    const int64_t acc = int64_t(static_cast<__int128>(n0) * 65536 + static_cast<__int128>(k) * slope);
    const int64_t near = acc >> 16;
    int f = int(acc >> 8 & 255);
    if (alpha_mode) f = f * o / 255;
    const int64_t m = m0 + sm * k;
    if (xmajor) {
      blend_at(d, m, near, colour, base - f);
      blend_at(d, m, near + 1, colour, f);
    } else {
      blend_at(d, near, m, colour, base - f);
      blend_at(d, near + 1, m, colour, f);
    }
  }
}

void bresenham_line(display_rec* d, int64_t x0, int64_t y0, int64_t dx, int64_t dy, int phase, Box b) {
  const int64_t widen = d->line_width >= 2 ? 2 : 0;
  b = {b.x0 - widen, b.y0 - widen, b.x1 + widen, b.y1 + widen};
  const bool xmajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t dm = xmajor ? dx : dy, dn = xmajor ? dy : dx;
  const int64_t m0 = xmajor ? x0 : y0, n0 = xmajor ? y0 : x0;
  const int sm = dm > 0 ? 1 : -1, sn = dn > 0 ? 1 : (dn < 0 ? -1 : 0);
  const int64_t n = std::llabs(dm), an = std::llabs(dn);
  int64_t ka = 0, kb = n - 1;
  step_range(m0, sm, xmajor ? b.x0 : b.y0, xmajor ? b.x1 : b.y1, &ka, &kb);
  if (kb < ka) return;
  // The list holds at most the steps inside the bounds.
  const int64_t limit = std::min<int64_t>(int64_t(std::max(d->line_width, 0)) * 4 + n + an + 2, kb - ka + 2);
  line_point local[100];
  line_point* pts = local;
  if (limit > 100) {
    pts = static_cast<line_point*>(mem_alloc_raw(long(limit) * long(sizeof(line_point))));
    if (!pts) return;
  }
  const int style = dash_style(d);
  int32_t count = 0;
  bool entered = false;
  for (int64_t k = ka; k <= kb && count < limit; ++k) {
    // The minor position of step k, as the error term would have it after k steps.
    const int64_t minor = n0 + sn * int64_t((2 * static_cast<__int128>(k) * an + n) / (2 * static_cast<__int128>(n)));
    const int64_t x = xmajor ? m0 + sm * k : minor, y = xmajor ? minor : m0 + sm * k;
    const bool inside = x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
    if (!inside) {
      if (entered) break;
      continue;
    }
    entered = true;
    if (style && !line_style_on(style, phase + int(k & 15))) continue;
    pts[count++] = {int32_t(x), int32_t(y), 0, 0};
  }
  plot_line_points(d, pts, count, uint32_t(d->color));
  if (pts != local) mem_free(pts);
}

void slope_line(display_rec* d, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int phase) {
  const Box b = line_bounds(d);
  if (std::max(x0, x1) < b.x0 - 2 || std::min(x0, x1) > b.x1 + 2 || std::max(y0, y1) < b.y0 - 2 ||
      std::min(y0, y1) > b.y1 + 2)
    return;
  const int64_t dx = x1 - x0, dy = y1 - y0;
  if (dx == 0 && dy == 0) return;
  const bool aa = test_state_flag(kFlagAntiAlias) && d->bytes_per_pixel > 1 &&
                  (d->draw_mode == kModeCopy || d->draw_mode == kModeAlpha) && d->row_mode == 1;
  if (aa) wu_line(d, x0, y0, dx, dy, phase, b);
  else bresenham_line(d, x0, y0, dx, dy, phase, b);
}

}  // namespace

void surface_slope_line(display_rec* d, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!d) return;
  slope_line(d, x0, y0, x1, y1, dash_phase);
}

int surface_line(display_rec* d, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!d) return 0;
  extend_bounding_box(d, x0, y0, x1, y1);
  const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  if (segment_counter == -1 || segment_counter == 0) dash_phase = 0;
  const int phase = dash_phase;
  const int style = dash_style(d);
  const uint32_t colour = uint32_t(d->color);
  if (dx != 0 && dy != 0 && adx != ady) {
    // Sloped lines carry the phase on, by their major length.
    dash_phase = int32_t((phase + std::max(adx, ady)) & 15);
    slope_line(d, x0, y0, x1, y1, phase);
    return 0;
  }
  dash_phase = int32_t((phase + (dx == 0 ? ady : adx)) & 15);
  if (dx == 0 && dy == 0) return 0;
  if (dy == 0 && style == 0 && d->draw_mode < 10) {
    const int64_t lo = std::max<int64_t>(std::min<int64_t>(x0, int64_t(x1) + 1), -(int64_t(1) << 30));
    const int64_t hi = std::min<int64_t>(std::min<int64_t>(x0, int64_t(x1) + 1) + adx - 1, int64_t(1) << 30);
    if (hi >= lo) surface_span(d, y0, int32_t(lo), colour, int32_t(hi - lo + 1));
    return 0;
  }
  if (dx == 0 && ady > 1 && style == 0 && d->draw_mode == kModeCopy && (d->flags & kOwnFillRectOp) && d->op_fill_rect) {
    d->op_fill_rect(d, x0, std::min(y0, clamp32(int64_t(y1) + 1)), 1, clamp32(ady), colour);
    return 0;
  }
  const int sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0), sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
  const Box b = line_bounds(d);
  int64_t ka = 0, kb = std::max(adx, ady) - 1;
  step_range(x0, sx, b.x0, b.x1, &ka, &kb);
  step_range(y0, sy, b.y0, b.y1, &ka, &kb);
  if (kb < ka) return 0;
  const bool routine = d->clip_region || style != 0 || d->draw_mode != kModeCopy || !direct_depth(d);
  const pixel_op writer = select_pixel_writer(d);
  DirectStore store(d, colour);
  const bool gap = dash_gap_colour != 255;
  for (int64_t k = ka; k <= kb; ++k) {
    const int64_t x = x0 + sx * k, y = y0 + sy * k;
    uint32_t c = colour;
    if (style && !line_style_on(style, phase + int(k & 15))) {
      if (!gap) continue;
      c = uint32_t(dash_gap_colour);
    }
    if (routine) writer(d, int32_t(x), int32_t(y), c);
    else store.put(x, y);
  }
  return 0;
}

void plot_line_points(display_rec* d, const line_point* pts, int32_t count, uint32_t colour) {
  if (!d || !pts || count <= 0) return;
  const pixel_op writer = select_pixel_writer(d);
  const bool direct_ok = d->draw_mode == kModeCopy && d->rows &&
                         (d->bytes_per_pixel == 4 || d->bytes_per_pixel == 3 || d->bytes_per_pixel == 1);
  DirectStore store(d, colour);
  if (d->line_width < 2) {
    for (int32_t i = 0; i < count; ++i) {
      if (direct_ok) store.put(pts[i].x, pts[i].y);
      else writer(d, pts[i].x, pts[i].y, colour);
    }
    return;
  }
  const Box b = d->clip_on ? Box{d->clip_x0, d->clip_y0, d->clip_x1, d->clip_y1}
                           : Box{0, 0, int64_t(d->width) - 1, int64_t(d->height) - 1};
  bool inside = true;
  for (int32_t i = 0; i < count && inside; ++i)
    inside = pts[i].x - 1 >= b.x0 && pts[i].x <= b.x1 && pts[i].y - 1 >= b.y0 && pts[i].y <= b.y1;
  const bool direct = inside && direct_ok;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t x = pts[i].x, y = pts[i].y;
    for (int64_t by = y - 1; by <= y; ++by)
      for (int64_t bx = x - 1; bx <= x; ++bx) {
        // Only the pixels the previous block did not cover.
        if (i > 0 && bx >= pts[i - 1].x - 1 && bx <= pts[i - 1].x && by >= pts[i - 1].y - 1 && by <= pts[i - 1].y)
          continue;
        if (direct) store.put(bx, by);
        else if (bx >= INT32_MIN && by >= INT32_MIN) writer(d, int32_t(bx), int32_t(by), colour);
      }
  }
}

}  // namespace qe
