#include "server/vector/span.h"

#include <algorithm>
#include <cstring>

#include "server/objects/lookup.h"
#include "server/render/draw_state.h"
#include "server/vector/raster_internal.h"
#include "server/vector/lines.h"
#include "server/vector/polyline.h"
#include "server/vector/standin_raster.h"
#include "server/vector/surface.h"

namespace qe {

using namespace raster;

namespace {

// The last colour of a 24-bit span and its channels, with that colour four times over.
uint32_t g_pattern_colour = 0xFFFFFFFF;
uint32_t g_pattern_entry = 0xFFFFFFFF;
uint8_t g_pattern[12];

const uint8_t* pattern_24(uint32_t colour) {
  const Channels c = channels_of(colour);
  const uint32_t entry = uint32_t(c.b) | uint32_t(c.g) << 8 | uint32_t(c.r) << 16;
  if (colour != g_pattern_colour || entry != g_pattern_entry) {
    for (int i = 0; i < 4; ++i) {
      g_pattern[i * 3] = uint8_t(c.b);
      g_pattern[i * 3 + 1] = uint8_t(c.g);
      g_pattern[i * 3 + 2] = uint8_t(c.r);
    }
    g_pattern_colour = colour;
    g_pattern_entry = entry;
  }
  return g_pattern;
}

int clamp32(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Mask byte under (x, y); 0 where the mask has no row.
int mask_byte(const coverage_mask* m, int32_t y, int64_t x) {
  const uint8_t* row = m->rows ? m->rows[y - m->y0] : nullptr;
  return row ? row[x - m->x0] : 0;
}

uint16_t blend16(const display_rec* d, uint16_t old, Channels c, int a) {
  const int bits[3] = {d->red_bits, d->green_bits, d->blue_bits};
  const int shifts[3] = {d->red_shift, d->green_shift, d->blue_shift};
  const int nv[3] = {c.r, c.g, c.b};
  uint32_t out = old;
  for (int i = 0; i < 3; ++i) {
    const uint32_t m = channel_mask(bits[i], shifts[i]);
    if (!m) continue;
    const int ov = unpack_channel(old, bits[i], shifts[i]);
    const int v = blend_table()[255 - a][ov] + blend_table()[a][nv[i]];
    const int b = bits[i] > 8 ? 8 : bits[i];
    out = (out & ~m) | ((uint32_t(v) >> (8 - b)) << shifts[i] & m);
  }
  return uint16_t(out);
}

void span_bytes(display_rec* d, int32_t y, int64_t x0, int64_t n, uint32_t colour, int mode) {
  const int64_t start = std::max<int64_t>(d->rows[y] + x0, 0);
  const int64_t end = std::min<int64_t>(d->rows[y] + x0 + n, d->pixels_size);
  if (end <= start) return;
  uint8_t* p = d->pixels + start;
  const uint8_t b = uint8_t(colour);
  if (mode == kModeXor || mode == kModeXorAlways) {
    for (int64_t i = 0; i < end - start; ++i) p[i] ^= b;
  } else {
    std::memset(p, b, size_t(end - start));
  }
}

void span_32(display_rec* d, int32_t y, int64_t x0, int64_t n, uint32_t colour, int mode,
             const coverage_mask* m) {
  const int64_t off = d->rows[y] + 4 * x0;
  if (off < 0 || off >= d->pixels_size) return;
  n = std::min<int64_t>(n, (d->pixels_size - off) / 4);
  uint8_t* p = d->pixels + off;
  const uint32_t value = pixel_value_32(colour);
  if (mode == kModeCopy) {
    for (int64_t i = 0; i < n; ++i) std::memcpy(p + 4 * i, &value, 4);
    if (d->mask_rows)
      for (int64_t i = 0; i < n; ++i)
        if (uint8_t* a = alpha_plane_byte(d, int32_t(x0 + i), y)) *a = draw_alpha;
    return;
  }
  if (mode == kModeXor) {
    const uint32_t bits = value & 0x00FFFFFF;
    for (int64_t i = 0; i < n; ++i) {
      uint32_t v;
      std::memcpy(&v, p + 4 * i, 4);
      v ^= bits;
      std::memcpy(p + 4 * i, &v, 4);
    }
    return;
  }
  if (mode != kModeAlpha) return;
  ensure_blend_table();
  const auto& T = blend_table();
  const int o = d->alpha & 255;
  const Channels c = channels_of(colour);
  const int nv[3] = {c.r, c.g, c.b};
  const int idx[3] = {pixel_order.red, pixel_order.green, pixel_order.blue};
  int last_mask = -1, a = o;
  for (int64_t i = 0; i < n; ++i) {
    if (m) {
      const int mb = mask_byte(m, y, x0 + i);
      if (mb != last_mask) a = o * mb / 255, last_mask = mb;
    }
    if (a == 0) continue;
    uint8_t* q = p + 4 * i;
    if (dest_alpha_mode) {
      const int da = q[pixel_order.alpha];
      int na = a;
      if (da == 0) {
        for (int k = 0; k < 3; ++k) q[idx[k]] = uint8_t(nv[k]);
      } else {
        const int kw = (255 - a) * da / 255;
        na = kw + a;
        for (int k = 0; k < 3; ++k) q[idx[k]] = uint8_t(std::min(255, (T[kw][q[idx[k]]] + T[a][nv[k]]) * 255 / na));
      }
      q[pixel_order.alpha] = marked(na, alpha_marker_mode);
    } else {
      for (int k = 0; k < 3; ++k) q[idx[k]] = uint8_t(T[255 - a][q[idx[k]]] + T[a][nv[k]]);
    }
  }
}

void span_16(display_rec* d, int32_t y, int64_t x0, int64_t n, uint32_t colour, int mode,
             const coverage_mask* m) {
  const int64_t off = d->rows[y] + 2 * x0;
  if (off < 0 || off + 2 * n > d->pixels_size) return;
  uint8_t* p = d->pixels + off;
  const Channels c = channels_of(colour);
  const uint16_t v = uint16_t(pack16(d, c));
  if (mode == kModeAlpha) ensure_blend_table();
  const int o = d->alpha & 255;
  auto weight = [&](int64_t i) { return m ? o * mask_byte(m, y, x0 + i) / 255 : o; };
  // Modes 2 and 3 AND the packed value, alone and in pairs alike.
  auto single = [&](int64_t i) {
    uint16_t old;
    std::memcpy(&old, p + 2 * i, 2);
    if (mode == kModeCopy) old = v;
    else if (mode == kModeXor) old ^= v;
    else if (mode == kModeAlpha) old = blend16(d, old, c, weight(i));
    else old &= v;
    std::memcpy(p + 2 * i, &old, 2);
  };
  int64_t i = 0;
  if (n > 0 && (reinterpret_cast<uintptr_t>(p) & 2)) single(i++);
  const uint32_t pair = uint32_t(v) * 0x10001u;
  if (mode == kModeCopy) {
    for (; i + 1 < n; i += 2) std::memcpy(p + 2 * i, &pair, 4);
  }
  for (; i + 1 < n; i += 2) {
    uint32_t w;
    std::memcpy(&w, p + 2 * i, 4);
    if (mode == kModeCopy) w = pair;
    else if (mode == kModeXor) w ^= pair;
    else if (mode == kModeAlpha) {
      w = blend16(d, uint16_t(w), c, weight(i)) | uint32_t(blend16(d, uint16_t(w >> 16), c, weight(i + 1))) << 16;
    } else
      w &= pair;
    std::memcpy(p + 2 * i, &w, 4);
  }
  if (i < n) single(i);
}

void span_24(display_rec* d, int32_t y, int64_t x0, int64_t n, uint32_t colour, int mode) {
  const int64_t off = d->rows[y] + 3 * x0;
  if (off < 0 || off >= d->pixels_size) return;
  n = std::min<int64_t>(n, (d->pixels_size - off) / 3);
  uint8_t* p = d->pixels + off;
  int64_t i = 0;
  for (; i < n && (reinterpret_cast<uintptr_t>(p + 3 * i) & 3); ++i) write_pixel_value(d, p + 3 * i, colour);
  const uint8_t* pat = pattern_24(colour);
  if (mode == kModeAlpha) ensure_blend_table();
  const int o = d->alpha & 255;
  for (; i + 4 <= n; i += 4) {
    uint8_t* q = p + 3 * i;
    if (mode == kModeCopy) std::memcpy(q, pat, 12);
    else if (mode == kModeXor)
      for (int k = 0; k < 12; ++k) q[k] ^= pat[k];
    else if (mode == kModeAlpha)
      for (int k = 0; k < 12; ++k) q[k] = uint8_t(blend_table()[o][pat[k]] + blend_table()[255 - o][q[k]]);
  }
  for (; i < n; ++i) write_pixel_value(d, p + 3 * i, colour);
}

}  // namespace

uint32_t pixel_value_32(uint32_t colour) {
  const Channels c = channels_of(colour);
  uint8_t s[4];
  s[pixel_order.red] = uint8_t(c.r);
  s[pixel_order.green] = uint8_t(c.g);
  s[pixel_order.blue] = uint8_t(c.b);
  s[pixel_order.alpha] = draw_alpha;
  uint32_t v;
  std::memcpy(&v, s, 4);
  return v;
}

void write_pixel_value(display_rec* d, uint8_t* p, uint32_t colour) {
  const Channels c = channels_of(colour);
  const int mode = d->draw_mode;
  if (mode == kModeAlpha) ensure_blend_table();
  if (d->bytes_per_pixel == 2) {
    uint16_t old;
    std::memcpy(&old, p, 2);
    const uint16_t v = uint16_t(pack16(d, c));
    if (mode == kModeCopy) old = v;
    else if (mode == kModeXor) old ^= v;
    else if (mode == kModeAlpha) old = blend16(d, old, c, draw_alpha);
    else if (mode == kModeAnd || mode == kModeOr) old &= v;
    std::memcpy(p, &old, 2);
    return;
  }
  if (d->bytes_per_pixel != 3 && d->bytes_per_pixel != 4) return;
  const bool wide = d->bytes_per_pixel == 4;
  const int idx[3] = {wide ? pixel_order.red : 2, wide ? pixel_order.green : 1, wide ? pixel_order.blue : 0};
  const int nv[3] = {c.r, c.g, c.b};
  const int o = d->alpha & 255;
  for (int k = 0; k < 3; ++k) {
    uint8_t& q = p[idx[k]];
    if (mode == kModeCopy) q = uint8_t(nv[k]);
    else if (mode == kModeXor) q ^= uint8_t(nv[k]);
    else if (mode == kModeAlpha) q = uint8_t(blend_table()[255 - o][q] + blend_table()[o][nv[k]]);
  }
  if (wide) p[pixel_order.alpha] = draw_alpha;
}

namespace {

void put_rgb(display_rec* d, uint8_t* p, const uint8_t* entry, bool blend) {
  const Channels c{entry[2], entry[1], entry[0]};
  const int o = d->alpha & 255;
  if (blend) ensure_blend_table();
  if (d->bytes_per_pixel == 2) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    v = blend ? blend16(d, v, c, o) : uint16_t(pack16(d, c));
    std::memcpy(p, &v, 2);
    return;
  }
  if (d->bytes_per_pixel != 3 && d->bytes_per_pixel != 4) return;
  const bool wide = d->bytes_per_pixel == 4;
  const int idx[3] = {wide ? pixel_order.red : 2, wide ? pixel_order.green : 1, wide ? pixel_order.blue : 0};
  const int nv[3] = {c.r, c.g, c.b};
  for (int k = 0; k < 3; ++k)
    p[idx[k]] = blend ? uint8_t(blend_table()[255 - o][p[idx[k]]] + blend_table()[o][nv[k]]) : uint8_t(nv[k]);
  if (wide) p[pixel_order.alpha] = draw_alpha;
}

}  // namespace

void blend_pixel_rgb(display_rec* d, uint8_t* p, const uint8_t* entry) {
  put_rgb(d, p, entry, d->draw_mode == kModeAlpha);
}

void store_pixel_rgb(display_rec* d, uint8_t* p, const uint8_t* entry) { put_rgb(d, p, entry, false); }

void surface_span(display_rec* d, int32_t y, int32_t x, uint32_t colour, int32_t length) {
  if (!d || length < 1) return;
  int64_t x0 = x, x1 = int64_t(x) + length - 1;
  int mode = d->draw_mode;
  const coverage_mask* m = d->clip_region;
  if (m) {
    if (y < m->y0 || y > m->y1) return;
    x0 = std::max<int64_t>(x0, m->x0), x1 = std::min<int64_t>(x1, m->x1);
    mode = kModeAlpha;
  } else if (d->clip_on) {
    if (y < d->clip_y0 || y > d->clip_y1) return;
    x0 = std::max<int64_t>(x0, d->clip_x0), x1 = std::min<int64_t>(x1, d->clip_x1);
  } else {
    if (y < 0 || y >= d->height) return;
    x0 = std::max<int64_t>(x0, 0), x1 = std::min<int64_t>(x1, int64_t(d->width) - 1);
  }
  if (x1 < x0 || y < 0 || y >= d->height || !d->rows || !d->pixels) return;
  const int64_t n = x1 - x0 + 1;
  if (d->bytes_per_pixel <= 1 || mode >= 6) return span_bytes(d, y, x0, n, colour, mode);
  if (d->bytes_per_pixel == 4) return span_32(d, y, x0, n, colour, mode, m);
  if (d->bytes_per_pixel == 2) return span_16(d, y, x0, n, colour, mode, m);
  if (d->bits_per_pixel != 8) return span_24(d, y, x0, n, colour, mode);
  span_bytes(d, y, x0, n, colour, mode);
}

int surface_fill_rect(display_rec* d, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  if (!d) return 0;
  int64_t X = x, Y = y, W = w, H = h;
  if (W < 0) X += W + 1, W = -W;
  if (H < 0) Y += H + 1, H = -H;
  if (W == 0 || H == 0) return 0;
  extend_bounding_box(d, clamp32(X), clamp32(Y), clamp32(X + W - 1), clamp32(Y + H - 1));
  int32_t cx = 0, cy = 0, cw = d->width, ch = d->height;
  if (d->clip_on) cx = d->clip_x0, cy = d->clip_y0, cw = d->clip_x1 - d->clip_x0 + 1, ch = d->clip_y1 - d->clip_y0 + 1;
  if (cw <= 0 || ch <= 0) return 0;
  // Bring far-off rectangles near the clip first so that no sum below overflows.
  const int64_t l = std::max<int64_t>(X, int64_t(cx) - 1), r = std::min<int64_t>(X + W, int64_t(cx) + cw + 1);
  const int64_t t = std::max<int64_t>(Y, int64_t(cy) - 1), b = std::min<int64_t>(Y + H, int64_t(cy) + ch + 1);
  if (r <= l || b <= t) return 0;
  int32_t ox, oy, ow, oh;
  if (!rect_intersection(int32_t(l), int32_t(t), int32_t(r - l), int32_t(b - t), cx, cy, cw, ch, &ox, &oy, &ow, &oh))
    return 0;
  if (d->draw_mode == kModePixelList) {
    for (int32_t row = oy; row < oy + oh; ++row)
      for (int32_t col = ox; col < ox + ow; ++col) record_pixel(d, col, row, colour);
    return 0;
  }
  for (int32_t row = oy + oh - 1; row >= oy; --row) surface_span(d, row, ox, colour, ow);
  return 0;
}

void surface_rect(display_rec* d, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!d || w == 0 || h == 0) return;
  if (w < 0) x += w + 1, w = -w;
  if (h < 0) y += h + 1, h = -h;
  const int32_t lw = d->line_width;
  if (lw > 1 && (d->line_style & 0x2000)) {
    d->line_width = 1;
    for (int32_t i = 0; i < lw && w + lw - 2 * i > 0 && h + lw - 2 * i > 0; ++i)
      surface_rect(d, x - lw / 2 + i, y - lw / 2 + i, w + lw - 2 * i, h + lw - 2 * i);
    d->line_width = lw;
    return;
  }
  const int32_t x1 = x + w - 1, y1 = y + h - 1;
  if (w == 1) {
    surface_line(d, x, y, x, y1);
  } else if (h == 1) {
    surface_line(d, x, y, x1, y);
  } else {
    path_point pts[5] = {};
    const int32_t xs[5] = {x, x1, x1, x, x}, ys[5] = {y, y, y1, y1, y};
    for (int i = 0; i < 5; ++i) pts[i].x = xs[i], pts[i].y = ys[i];
    surface_polyline(d, pts, 5, 0);
  }
}

}  // namespace qe
