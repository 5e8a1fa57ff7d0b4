#include "server/vector/masks/shadow_masks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "server/core/memory.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"
#include "server/vector/raster_internal.h"
#include "server/vector/surface.h"

namespace qe {

namespace {

uint8_t* mask_row(const display_rec* m, int32_t y) {
  if (!m || !m->pixels || !m->rows || y < 0 || y >= m->height) return nullptr;
  const int64_t off = m->rows[y];
  if (off < 0 || off + m->width > m->pixels_size) return nullptr;
  return m->pixels + off;
}

int mask_at(const display_rec* m, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= m->width || y >= m->height) return 0;
  const uint8_t* r = mask_row(m, int32_t(y));
  return r ? r[x] : 0;
}

}  // namespace

void blur_mask(display_rec* m, int32_t c, int32_t a, int32_t* ox, int32_t* oy) {
  c = std::max(c, 1), a = std::max(a, 1);
  if (ox) *ox = c / 2;
  if (oy) *oy = a / 2;
  if (!m || m->bytes_per_pixel != 1 || c > m->width || a > m->height) return;
  const int32_t w = m->width, h = m->height;
  for (int32_t y = h - a - 1; y >= a; --y) {
    uint8_t* r = mask_row(m, y);
    if (!r) continue;
    int64_t sum = 0;
    for (int32_t x = 0; x < c; ++x) sum += r[x];
    for (int32_t x = 0; x + c < w; ++x) {
      const uint8_t old = r[x];
      r[x] = uint8_t(sum / c);
      sum += r[x + c] - old;
    }
  }
  std::vector<uint8_t*> rows(static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y)
    if (!(rows[size_t(y)] = mask_row(m, y))) return;
  for (int32_t x = 0; x < w; ++x) {
    int64_t sum = 0;
    for (int32_t y = 0; y < a; ++y) sum += rows[size_t(y)][x];
    for (int32_t y = 0; y + a < h; ++y) {
      const uint8_t old = rows[size_t(y)][x];
      rows[size_t(y)][x] = uint8_t(sum / a);
      sum += rows[size_t(y + a)][x] - old;
    }
  }
}

void invert_mask(uint8_t* bytes, int64_t count) {
  for (int64_t i = 0; bytes && i < count; ++i) bytes[i] = uint8_t(255 - bytes[i]);
}

namespace {

struct Rgb {
  int r, g, b;
};
Rgb rgb_of(uint32_t colour) {
  const raster::Channels c = raster::channels_of(colour);
  return {c.r, c.g, c.b};
}
uint32_t packed(const Rgb& c) { return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8; }

void blend32(uint8_t* p, const Rgb& c, int n, bool plain, bool mark) {
  const int a = p[pixel_order.alpha];
  const int col[3] = {c.r, c.g, c.b};
  const int at[3] = {pixel_order.red, pixel_order.green, pixel_order.blue};
  if (n == 0) return;
  if (n == 255 || a == 0) {
    for (int k = 0; k < 3; ++k) p[at[k]] = uint8_t(col[k]);
    p[pixel_order.alpha] = raster::marked(n == 255 ? 255 : n, mark);
    return;
  }
  if (a == 255) {
    for (int k = 0; k < 3; ++k)
      p[at[k]] = uint8_t(plain ? (col[k] * n + p[at[k]] * (n ^ 255)) / 256 : (col[k] * n + p[at[k]] * (255 - n)) / 255);
    p[pixel_order.alpha] = raster::marked(255, mark);
    return;
  }
  const int u = n * 256, v = (256 - n) * a;
  for (int k = 0; k < 3; ++k) p[at[k]] = uint8_t((col[k] * u + p[at[k]] * v) / (u + v));
  p[pixel_order.alpha] = raster::marked(std::min(255, (u + v) / 256), mark);
}

// The pieces drawn: with the element-box clip the state's own list (or its clip box),
// else the rectangle's visible pieces in the current window, the caller's list kept.
std::vector<QeRect> blit_pieces(const QeRect& rect, const figure_style* state) {
  std::vector<QeRect> pieces;
  if (state && (state->flags & kStyleElementBoxes)) {
    for (int32_t i = 0; state->clip_rects && i < state->clip_count; ++i) {
      const int32_t* r = state->clip_rects + 4 * i;
      pieces.push_back({r[0], r[2], r[1] - r[0] + 1, r[3] - r[2] + 1});
    }
    if (pieces.empty()) pieces.push_back(rect);
    // Every piece is cut to the element's clip box when the state has one.
    const int32_t* b = state->clip_bounds;
    if (b[1] > b[0] && b[3] > b[2])
      for (QeRect& p : pieces) {
        const int64_t x0 = std::max<int64_t>(p.x, b[0]), y0 = std::max<int64_t>(p.y, b[2]);
        const int64_t x1 = std::min<int64_t>(int64_t(p.x) + p.w, int64_t(b[1]) + 1);
        const int64_t y1 = std::min<int64_t>(int64_t(p.y) + p.h, int64_t(b[3]) + 1);
        p = {int32_t(x0), int32_t(y0), int32_t(std::max<int64_t>(0, x1 - x0)), int32_t(std::max<int64_t>(0, y1 - y0))};
      }
    return pieces;
  }
  int32_t saved_count = 0;
  QeRect* saved = save_visible_rects(&saved_count);
  const int32_t n = visible_rects_rec(rect);
  if (visible_pieces && n > 0) pieces.assign(visible_pieces, visible_pieces + n);
  restore_visible_rects(saved, saved_count);
  mem_free(saved);
  return pieces;
}

}  // namespace

void blit_mask(const display_rec* m, display_rec* t, const QeRect& rect, const figure_style* state,
               const mask_blit& how) {
  if (!m || !t || m->bytes_per_pixel != 1 || (t->bytes_per_pixel != 3 && t->bytes_per_pixel != 4)) return;
  const Rgb first = rgb_of(how.colour);
  const bool two = how.second_colour >= 0;
  const Rgb second = two ? rgb_of(uint32_t(how.second_colour)) : first;
  const bool mark = how.marker && !test_state_flag(kFlagNoAlphaMarker);
  const bool plain = !two && !how.extra_alpha;
  const int s = std::clamp(how.strength, 0, 255);
  const std::vector<QeRect> pieces = blit_pieces(rect, state);
  const coverage_mask* region = t->clip_region;
  if (t->bytes_per_pixel == 3) raster::ensure_blend_table();
  for (const QeRect& piece : pieces) {
    int64_t x0 = std::max<int64_t>({piece.x, rect.x, 0}), y0 = std::max<int64_t>({piece.y, rect.y, 0});
    int64_t x1 = std::min<int64_t>({int64_t(piece.x) + piece.w, int64_t(rect.x) + rect.w, t->width});
    int64_t y1 = std::min<int64_t>({int64_t(piece.y) + piece.h, int64_t(rect.y) + rect.h, t->height});
    if (region) {
      if (!region->rows) continue;
      x0 = std::max<int64_t>(x0, region->x0), x1 = std::min<int64_t>(x1, int64_t(region->x1) + 1);
      y0 = std::max<int64_t>(y0, region->y0), y1 = std::min<int64_t>(y1, int64_t(region->y1) + 1);
    }
    for (int64_t y = y1 - 1; y >= y0; --y) {
      const uint8_t* shape = region ? region->rows[y - region->y0] : nullptr;
      if (region && !shape) continue;
      for (int64_t x = x0; x < x1; ++x) {
        const int64_t rx = x - rect.x, ry = y - rect.y;
        const int q = mask_at(m, rx + how.mask_dx, ry + how.mask_dy);
        int n;
        const Rgb* c = &first;
        if (two) {
          const int q2 = mask_at(m, rx - how.mask_dx, ry - how.mask_dy);
          if (q2 >= q) c = &second;
          n = std::abs(q - q2) * (255 - s) / 255;
        } else {
          n = q * s / 255;
        }
        if (how.extra_alpha) n = n * how.extra_alpha[ry * rect.w + rx] / 255;
        if (n == 0) continue;
        // The pixel blender weighs 3-byte pixels by the region itself.
        if (t->bytes_per_pixel == 3) {
          blend_coverage_pixel(t, int32_t(x), int32_t(y), packed(*c), n);
          continue;
        }
        if (shape) n = n * shape[x - region->x0] / 255;
        if (n == 0) continue;
        int64_t off;
        if (raster::pixel_offset(t, x, int32_t(y), 4, &off)) blend32(t->pixels + off, *c, n, plain, mark);
      }
    }
  }
}

}  // namespace qe
