#include "server/vector/image_put.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "library/images/bitmap.h"
#include "server/vector/raster_internal.h"
#include "server/vector/standin_raster.h"
#include "server/vector/surface.h"

namespace qe {
namespace {

inline constexpr int kFlagAlphaPutA = 6;
inline constexpr int kFlagImageAlpha = 142;
inline constexpr int kFlagAlphaPutB = 56;
inline constexpr int kFlagRawCopy = 230;
inline constexpr uint32_t kWordRows = 0x40;

int source_bytes(int32_t bits) {
  if (bits == 15 || bits == 16) return 2;
  if (bits == 24) return 3;
  if (bits == 32) return 4;
  return 1;
}

uint8_t blend(int old_v, int new_v, int a) {
  return uint8_t(blend_table()[255 - a][old_v] + blend_table()[a][new_v]);
}

void eight_bit_row(const convert_row_desc& r, const display_rec* d, const uint8_t* s) {
  for (int32_t i = 0; i < r.count; ++i) {
    const uint8_t v = r.colour_map ? r.colour_map[s[i]] : s[i];
    if (d->bytes_per_pixel == 1) {
      r.dest[i] = v;
      continue;
    }
    const auto& e = server_palette().entries[v];
    if (d->bytes_per_pixel == 3) {
      uint8_t* p = r.dest + i * 3;
      p[0] = e[0], p[1] = e[1], p[2] = e[2];
      continue;
    }
    if (r.mask_row && !r.mask_row[i]) continue;
    uint8_t* p = r.dest + i * 4;
    p[pixel_order.blue] = e[0], p[pixel_order.green] = e[1], p[pixel_order.red] = e[2];
    p[pixel_order.alpha] = e[3];
    if (r.alpha_row) r.alpha_row[i] = e[3];
  }
}

void true_colour_row(const convert_row_desc& r, const display_rec* d, const uint8_t* s, int step) {
  if (d->bytes_per_pixel == 3) {
    for (int32_t i = 0; i < r.count; ++i) std::memcpy(r.dest + i * 3, s + i * step, 3);
    return;
  }
  const bool mix = d->draw_mode == kModeAlpha;
  const int a = d->alpha & 255;
  if (mix) raster::ensure_blend_table();
  for (int32_t i = 0; i < r.count; ++i) {
    if (r.mask_row && !r.mask_row[i]) continue;
    const uint8_t* q = s + i * step;
    uint8_t* p = r.dest + i * 4;
    const int idx[3] = {pixel_order.blue, pixel_order.green, pixel_order.red};
    for (int c = 0; c < 3; ++c) p[idx[c]] = mix ? blend(p[idx[c]], q[c], a) : q[c];
    p[pixel_order.alpha] = draw_alpha;
    if (r.alpha_row) r.alpha_row[i] = draw_alpha;
  }
}

}  // namespace

void convert_row(const convert_row_desc& row, const display_rec* d, const uint8_t* source) {
  if (!d || !row.dest || !source || row.count <= 0) return;
  const int sb = source_bytes(row.bits);
  source += int64_t(row.source_x) * sb;
  if (row.bits == 8 && (d->bytes_per_pixel == 1 || d->bytes_per_pixel == 3 || d->bytes_per_pixel == 4))
    return eight_bit_row(row, d, source);
  if ((row.bits == 24 || row.bits == 32) && (d->bytes_per_pixel == 3 || d->bytes_per_pixel == 4))
    return true_colour_row(row, d, source, sb);
}

namespace {

// The source image and the part of it being put.
struct Source {
  const uint8_t* pixels;
  int32_t stride, rows, bits;
  bool bottom_up;
  const uint8_t* row(int32_t image_row) const {
    const int32_t m = bottom_up ? rows - 1 - image_row : image_row;
    return pixels + int64_t(m) * stride;
  }
};

struct Area {
  int32_t dx, dy, sx, sy, w, h;
};

uint8_t* dest_at(display_rec* d, int32_t x, int32_t y, int32_t n) {
  int64_t off;
  return raster::pixel_offset(d, x, y, int64_t(n) * d->bytes_per_pixel, &off) ? d->pixels + off : nullptr;
}

// Rows word for word in memory order, memory row sy + k to destination row y + h - 1 - k
// (the order of bottom-up images); kept inside the surface.
void raw_copy(display_rec* d, const Source& src, Area a) {
  extend_bounding_box(d, a.dx, a.dy, a.dx + a.w - 1, a.dy + a.h - 1);
  for (int32_t k = 0; k < a.h; ++k) {
    const int32_t y = a.dy + a.h - 1 - k;
    const int32_t x0 = std::max(a.dx, 0), x1 = std::min(a.dx + a.w, d->width);
    if (y < 0 || y >= d->height || x0 >= x1) continue;
    uint8_t* p = dest_at(d, x0, y, x1 - x0);
    const uint8_t* s = src.pixels + int64_t(a.sy + k) * src.stride;
    if (p) std::memcpy(p, s + int64_t(a.sx + x0 - a.dx) * 4, size_t(x1 - x0) * 4);
  }
}

// The visible part of the area by the clip mode, the surface and the coverage mask.
bool visible_area(const display_rec* d, Area* a) {
  int32_t bx = 0, by = 0, bw = d->width, bh = d->height;
  if (image_clip_flags.clip_mode)
    bx = d->clip_x0, by = d->clip_y0, bw = d->clip_x1 - d->clip_x0 + 1, bh = d->clip_y1 - d->clip_y0 + 1;
  if (const coverage_mask* m = d->clip_region) {
    const int32_t x0 = std::max(bx, m->x0), y0 = std::max(by, m->y0);
    const int32_t x1 = std::min(bx + bw - 1, m->x1), y1 = std::min(by + bh - 1, m->y1);
    bx = x0, by = y0, bw = x1 - x0 + 1, bh = y1 - y0 + 1;
  }
  int32_t vx, vy, vw, vh;
  if (bw <= 0 || bh <= 0 || !rect_intersection(bx, by, bw, bh, a->dx, a->dy, a->w, a->h, &vx, &vy, &vw, &vh))
    return false;
  if (vw <= 0 || vh <= 0) return false;
  a->sx += vx - a->dx, a->sy += vy - a->dy;
  a->dx = vx, a->dy = vy, a->w = vw, a->h = vh;
  return true;
}

void mask_rows_from(display_rec* d, const Source& src, const Area& a) {
  for (int32_t k = 0; k < a.h; ++k) {
    uint8_t* p = dest_at(d, a.dx, a.dy + k, a.w);
    if (!p) continue;
    const uint8_t* s = src.row(a.sy + k);
    for (int32_t i = 0; i < a.w; ++i) p[i] = src.bits == 24 ? 255 : s[int64_t(a.sx + i) * 4 + 3];
  }
}

const uint8_t* mask_row_at(const display_rec* d, int32_t x, int32_t y) {
  const coverage_mask* m = d->clip_region;
  if (!m) return nullptr;
  if (y < m->y0 || y > m->y1 || !m->rows || !m->rows[y - m->y0]) return nullptr;
  return m->rows[y - m->y0] + (x - m->x0);
}

void direct_rows(display_rec* d, const Source& src, const Area& a, bool convert, const uint8_t* map) {
  const int bpp = d->bytes_per_pixel;
  const bool words = !convert && bpp == 4 && !d->clip_region && !map && !d->mask_rows && (d->pixel_flags & kWordRows);
  for (int32_t k = 0; k < a.h; ++k) {
    const int32_t y = a.dy + k;
    uint8_t* p = dest_at(d, a.dx, y, a.w);
    if (!p) continue;
    const uint8_t* s = src.row(a.sy + k);
    if (words) {
      std::memcpy(p, s + int64_t(a.sx) * 4, size_t(a.w) * 4);
      continue;
    }
    const uint8_t* mask = mask_row_at(d, a.dx, y);
    if (d->clip_region && !mask) continue;
    if (!convert) {
      const uint8_t* from = s + int64_t(a.sx) * bpp;
      const size_t n = size_t(a.w) * bpp;
      if (map)
        for (size_t i = 0; i < n; ++i) p[i] = map[from[i]];
      else
        std::memcpy(p, from, n);
      continue;
    }
    uint8_t* alpha = raster::alpha_plane_byte(d, a.dx, y);
    convert_row({p, alpha, src.bits, a.sx, a.w, map, mask}, d, s);
  }
}

// Images with alpha: blended from a 32-bit display over the (4-byte aligned) source.
void blend_rows(display_rec* d, const Source& src, const Area& a, int32_t line_bytes) {
  const size_t bytes = size_t(src.stride) * size_t(src.rows);
  uint8_t* copy = nullptr;
  const uint8_t* base = src.pixels;
  if (reinterpret_cast<uintptr_t>(base) & 3) {
    copy = static_cast<uint8_t*>(mem_alloc_raw(long(bytes)));
    if (copy) std::memcpy(copy, base, bytes), base = copy;
  }
  display_rec tmp{};
  tmp.bits_per_pixel = 32;
  tmp.red_shift = 16, tmp.green_shift = 8;  // blue, green, red, alpha
  tmp.bytes_per_line = src.stride;
  tmp.width = line_bytes / 4;
  tmp.height = src.rows;
  tmp.row_mode = 1;
  surface_set_depth(const_cast<uint8_t*>(base), src.bottom_up ? kRowsBottomUp : kRowsTopDown, &tmp);
  tmp.pixels_size = int32_t(std::min<size_t>(bytes, INT32_MAX));
  alpha_blending(d, &tmp, nullptr, a.dx, a.dy, a.sx, a.sy, a.w, a.h);
  surface_free_bits(&tmp);
  if (copy) mem_free(copy);
}

}  // namespace

int surface_put_image(display_rec* d, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h,
                      int32_t line_bytes, int32_t source_height, int32_t bits, const uint8_t* pixels,
                      const uint8_t* colour_map) {
  if (w <= 0 || h <= 0 || !pixels || line_bytes <= 0 || source_height == 0 || source_height == INT32_MIN) return 0;
  const int32_t columns = line_bytes / source_bytes(bits);
  const int32_t rows = std::abs(source_height);
  w = std::min(w, columns - std::max(sx, 0));
  h = std::min(h, rows - std::max(sy, 0));
  if (w <= 0 || h <= 0) return 0;
  if (!d) d = cur_shadow_display;
  if (!d) {
    put_pixels(dx, dy, sx, sy, w, h, line_bytes, source_height, pixels, bits, colour_map);
    return 1;
  }
  const Source src{pixels, int32_t(qe_calculate_bytesperline(line_bytes, 8)), rows, bits, source_height > 0};
  Area a{dx, dy, sx, sy, w, h};
  if (a.sx < 0) a.dx -= a.sx, a.w += a.sx, a.sx = 0;
  if (a.sy < 0) a.dy -= a.sy, a.h += a.sy, a.sy = 0;
  if (a.w <= 0 || a.h <= 0) return 0;
  if (test_state_flag(kFlagRawCopy) && bits == 32 && d->bytes_per_pixel == 4) {
    raw_copy(d, src, a);
    return 0;
  }
  extend_bounding_box(d, dx, dy, dx + w - 1, dy + h - 1);
  if (!visible_area(d, &a)) return 0;
  const bool convert = bits != d->bits_per_pixel || d->draw_mode == kModeAlpha;
  if (bits < 32) clear_state_flag(kFlagImageAlpha);
  if (d->bits_per_pixel == 8 && image_clip_flags.mask && (bits == 24 || bits == 32)) {
    mask_rows_from(d, src, a);
    return 0;
  }
  const bool both = test_state_flag(kFlagAlphaPutA) && test_state_flag(kFlagAlphaPutB);
  const bool direct = (!test_state_flag(kFlagImageAlpha) && bits < 32) ||
                      (bits == 32 && !both && d->bits_per_pixel > 8);
  if (direct)
    direct_rows(d, src, a, convert, colour_map);
  else
    blend_rows(d, src, a, line_bytes);
  return 0;
}

}  // namespace qe
