#include "server/vector/surface.h"

#include <cstring>

#include "library/trace/debug_channel.h"
#include "server/core/memory.h"
#include "server/core/tasks.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/vector/image_put.h"
#include "server/vector/raster_internal.h"
#include "server/vector/polyline.h"
#include "server/vector/span.h"
#include "server/vector/standin_raster.h"
#include "server/vector/surface_ellipse.h"
#include "server/vector/wide_lines.h"

namespace qe {

using namespace raster;

PixelList pixel_list;

// ---- preparation --------------------------------------------------------------------

int64_t* make_row_table(uint8_t*, int32_t rows, int32_t stride, int top_down) {
  if (rows <= 0) return nullptr;
  auto* table = static_cast<int64_t*>(mem_alloc_raw(long(rows) * long(sizeof(int64_t))));
  // A surface without its row table cannot draw at all; the server stops as the heap
  // layer does when memory runs out.
  if (!table) server_shutdown(1);
  for (int32_t y = 0; y < rows; ++y)
    table[y] = int64_t(top_down ? y : rows - 1 - y) * stride;
  return table;
}

void surface_set_depth(uint8_t* pixels, int row_order, display_rec* d) {
  if (!d || d->height <= 0) return;
  switch (d->bits_per_pixel) {
    case 15:
    case 16: d->bytes_per_pixel = 2; break;
    case 24: d->bytes_per_pixel = 3; break;
    case 32: d->bytes_per_pixel = 4; break;
    default: d->bytes_per_pixel = 1;
  }
  if (row_order != kRowsKept) {
    d->pixels = pixels;
    d->rows = make_row_table(pixels, d->height, d->bytes_per_line, row_order == kRowsTopDown);
    if (pixels) d->flags |= kOwnsPixels;
    d->clip_x0 = 0;
    d->clip_y0 = 0;
    d->clip_x1 = d->width - 1;
    d->clip_y1 = d->height - 1;
    d->pixels_size = d->bytes_per_line * d->height;
  }
  d->changed_box = nullptr;
  set_display_callbacks(d);
}

void surface_free_bits(display_rec* d) {
  if (!d) return;
  mem_free(d->rows);
  mem_free(d->mask_rows);
  d->rows = nullptr;
  d->mask_rows = nullptr;
}

void set_display_callbacks(display_rec* d) {
  if (!d) return;
  pixel_op writer = select_pixel_writer(d);
  current_pixel_routine = writer;
  if (!(d->flags & kOwnPixelOp)) d->op_pixel = writer;
  if (!(d->flags & kOwnLineOp)) d->op_line = surface_wide_line;
  if (!(d->flags & kOwnPolylineOp)) d->op_polyline = surface_polyline;
  if (!(d->flags & kOwnFillRectOp)) d->op_fill_rect = surface_fill_rect;
  if (!(d->flags & kOwnEllipseOp)) d->op_ellipse = surface_ellipse;
  if (!(d->flags & kOwnPutBlockOp)) d->op_put_block = surface_put_image;
}

pixel_op select_pixel_writer(const display_rec* d) {
  if (d->draw_mode == kModeXorAlways) return xor_pixel;
  if (d->draw_mode == kModePixelList) return record_pixel;
  if (d->draw_mode < 0 || d->draw_mode > 4) return write_pixel_8;
  if (d->bits_per_pixel == 8) return d->row_mode == 1 ? write_pixel_8 : write_pixel_8_word;
  switch (d->bytes_per_pixel) {
    case 2: return write_pixel_16;
    case 3: return write_pixel_24;
    case 4: return write_pixel_32;
    default: return write_pixel_8;
  }
}

coverage_op select_coverage_writer(const display_rec* d) {
  ensure_blend_table();
  return d->bytes_per_pixel == 3 || d->bytes_per_pixel == 4 ? blend_coverage_pixel : nullptr;
}

int pixel_coverage(const display_rec* d, int32_t x, int32_t y) {
  if (d->draw_mode == kModePixelList) return 255;
  if (const coverage_mask* m = d->clip_region) {
    if (x < m->x0 || x > m->x1 || y < m->y0 || y > m->y1 || !m->rows) return 0;
    const uint8_t* row = m->rows[y - m->y0];
    return row ? row[x - m->x0] : 0;
  }
  if (d->clip_on) return inside_clip(d, x, y) ? 255 : 0;
  return x >= 0 && x < d->width && y >= 0 && y < d->height ? 255 : 0;
}

// ---- pixel writers ------------------------------------------------------------------

void write_pixel_8(display_rec* d, int32_t x, int32_t y, uint32_t colour) {
  if (pixel_coverage(d, x, y) == 0) return;
  int64_t off;
  if (!pixel_offset(d, x, y, 1, &off)) return;
  uint8_t index = uint8_t(colour);
  if (colour >= 256) {
    const uint32_t e = palette_entry(int32_t(colour));
    index = uint8_t(rgb_to_index(int(e >> 16 & 255), int(e >> 8 & 255), int(e & 255)));
  }
  uint8_t* p = d->pixels + off;
  switch (d->draw_mode) {
    case kModeCopy: *p = index; break;
    case kModeXor: *p ^= index; break;
    case kModeAlpha:
      if (draw_transparency == 0) *p = index;
      break;
    default: break;
  }
}

void write_pixel_8_word(display_rec* d, int32_t x, int32_t y, uint32_t colour) {
  if (!d->rows || pixel_coverage(d, x, y) == 0) return;
  int64_t off;
  if (!pixel_offset(d, x, y, 1, &off)) return;
  const uintptr_t address = reinterpret_cast<uintptr_t>(d->pixels + off);
  const int64_t word_off = off - int64_t(address & 3);
  if (word_off < 0 || word_off + 4 > d->pixels_size) return;
  const int shift = int(x & 3) * 8;
  uint32_t word;
  std::memcpy(&word, d->pixels + word_off, 4);
  const uint32_t old = word >> shift & 0xFF;
  uint32_t byte = old;
  if (d->draw_mode == kModeCopy) byte = colour & 0xFF;
  else if (d->draw_mode == kModeXor) byte = old ^ (colour & 0xFF);
  word = (word & ~(0xFFu << shift)) | byte << shift;
  std::memcpy(d->pixels + word_off, &word, 4);
}

void write_pixel_16(display_rec* d, int32_t x, int32_t y, uint32_t colour) {
  if (pixel_coverage(d, x, y) <= 128) return;
  int64_t off;
  if (!pixel_offset(d, x, y, 2, &off)) return;
  const uint16_t v = uint16_t(pack16(d, channels_of(colour)));
  uint16_t old;
  std::memcpy(&old, d->pixels + off, 2);
  // Alpha mode leaves single 16-bit pixels alone; spans blend them.
  if (d->draw_mode == kModeCopy) old = v;
  else if (d->draw_mode == kModeXor) old ^= v;
  else return;
  std::memcpy(d->pixels + off, &old, 2);
}

void write_pixel_24(display_rec* d, int32_t x, int32_t y, uint32_t colour) {
  if (pixel_coverage(d, x, y) <= 128) return;
  int64_t off;
  if (!pixel_offset(d, x, y, 3, &off)) return;
  const Channels c = channels_of(colour);
  const int nv[3] = {c.b, c.g, c.r};
  uint8_t* p = d->pixels + off;
  if (d->draw_mode == kModeCopy) {
    for (int i = 0; i < 3; ++i) p[i] = uint8_t(nv[i]);
  } else if (d->draw_mode == kModeXor) {
    for (int i = 0; i < 3; ++i) p[i] ^= uint8_t(nv[i]);
  } else if (d->draw_mode == kModeAlpha) {
    ensure_blend_table();
    const int o = d->alpha & 255;
    for (int i = 0; i < 3; ++i) p[i] = uint8_t(blend_table()[255 - o][p[i]] + blend_table()[o][nv[i]]);
  }
}

namespace {

void store32(display_rec* d, int64_t off, const uint8_t s[4], int32_t x, int32_t y) {
  std::memcpy(d->pixels + off, s, 4);
  if (uint8_t* a = alpha_plane_byte(d, x, y)) *a = draw_alpha;
}

void stamp_neighbours(display_rec* d, int32_t x, int32_t y, const uint8_t s[4]) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      if (!dx && !dy) continue;
      const int64_t nx = int64_t(x) + dx, ny = int64_t(y) + dy;
      if (nx < d->clip_x0 || nx > d->clip_x1 || ny < d->clip_y0 || ny > d->clip_y1) continue;
      int64_t off;
      if (pixel_offset(d, nx, int32_t(ny), 4, &off)) store32(d, off, s, int32_t(nx), int32_t(ny));
    }
}

}  // namespace

void write_pixel_32(display_rec* d, int32_t x, int32_t y, uint32_t colour) {
  if (pixel_coverage(d, x, y) <= 128) return;
  int64_t off;
  if (!pixel_offset(d, x, y, 4, &off)) return;
  const Channels c = channels_of(colour);
  uint8_t s[4];
  s[pixel_order.red] = uint8_t(c.r);
  s[pixel_order.green] = uint8_t(c.g);
  s[pixel_order.blue] = uint8_t(c.b);
  s[pixel_order.alpha] = draw_alpha;
  uint8_t* p = d->pixels + off;
  switch (d->draw_mode) {
    case kModeCopy: store32(d, off, s, x, y); break;
    case kModeXor:
      p[pixel_order.red] ^= s[pixel_order.red];
      p[pixel_order.green] ^= s[pixel_order.green];
      p[pixel_order.blue] ^= s[pixel_order.blue];
      break;
    case kModeAlpha: {
      const int o = d->alpha & 255;
      const int da = dest_alpha_mode ? p[pixel_order.alpha] : 255;
      if (dest_alpha_mode && da == 0) {
        std::memcpy(p, s, 4);
        p[pixel_order.alpha] = uint8_t(o);
        break;
      }
      const int w = (256 - o) * da, sw = o * 256;
      for (int ch : {pixel_order.red, pixel_order.green, pixel_order.blue})
        p[ch] = uint8_t((s[ch] * sw + p[ch] * w) / (w + sw));
      p[pixel_order.alpha] = dest_alpha_mode ? uint8_t((w + sw) >> 8) : draw_alpha;
      break;
    }
    default: break;
  }
  if (point_stamp == 3) stamp_neighbours(d, x, y, s);
}

void xor_pixel(display_rec* d, int32_t x, int32_t y, uint32_t colour) {
  // Unlike the other writers there is no coverage test, but the buffer test stays.
  const int bpp = d->bytes_per_pixel;
  if (bpp > 1 && d->row_mode != 1) return;
  int64_t off;
  if (!pixel_offset(d, x, y, bpp < 1 ? 1 : bpp, &off)) return;
  uint8_t* p = d->pixels + off;
  if (bpp <= 1) {
    *p ^= uint8_t(colour);
    return;
  }
  const Channels c = channels_of(colour);
  if (bpp == 2) {
    uint16_t old;
    std::memcpy(&old, p, 2);
    old ^= uint16_t(pack16(d, c));
    std::memcpy(p, &old, 2);
  } else if (bpp == 3) {
    p[0] ^= uint8_t(c.b), p[1] ^= uint8_t(c.g), p[2] ^= uint8_t(c.r);
  } else {
    p[pixel_order.red] ^= uint8_t(c.r);
    p[pixel_order.green] ^= uint8_t(c.g);
    p[pixel_order.blue] ^= uint8_t(c.b);
    p[pixel_order.alpha] = draw_alpha;
  }
}

void blend_coverage_pixel(display_rec* d, int32_t x, int32_t y, uint32_t colour, int32_t coverage) {
  const int k = pixel_coverage(d, x, y);
  if (k == 0) return;
  int a = k * (coverage & 255) / 255;
  const int bpp = d->bytes_per_pixel;
  if (bpp != 3 && bpp != 4) return;
  int64_t off;
  if (!pixel_offset(d, x, y, bpp, &off)) return;
  ensure_blend_table();
  if (d->draw_mode == kModeAlpha) a = blend_table()[d->alpha & 255][a];
  if (const coverage_mask* m = d->clip_region) {
    if (x < m->x0 || x > m->x1 || y < m->y0 || y > m->y1 || !m->rows || !m->rows[y - m->y0]) return;
    a = m->rows[y - m->y0][x - m->x0] * a / 255;
  }
  const Channels c = channels_of(colour);
  uint8_t* p = d->pixels + off;
  const int ri = bpp == 4 ? pixel_order.red : 2, gi = bpp == 4 ? pixel_order.green : 1,
            bi = bpp == 4 ? pixel_order.blue : 0;
  const int da = bpp == 4 ? p[pixel_order.alpha] : 255;
  const int nv[3] = {c.r, c.g, c.b};
  const int idx[3] = {ri, gi, bi};
  for (int i = 0; i < 3; ++i) {
    if (!dest_alpha_mode || da != 0)
      p[idx[i]] = uint8_t(blend_table()[a][nv[i]] + blend_table()[255 - a][p[idx[i]]]);
    else
      p[idx[i]] = uint8_t(nv[i]);
  }
  if (bpp == 4) {
    int alpha = draw_alpha;
    if (dest_alpha_mode) alpha = da != 0 ? a + da * (255 - a) / 255 : a;
    p[pixel_order.alpha] = marked(alpha, alpha_marker_mode);
  }
}

void record_pixel(display_rec* d, int32_t x, int32_t y, uint32_t colour) {
  if (d && pixel_coverage(d, x, y) == 0) return;
  PixelList& list = pixel_list;
  if (!list.entries || list.count >= list.capacity) {
    const int32_t grown = (list.entries ? list.capacity : 0) + 10000;
    auto* fresh = static_cast<pixel_entry*>(mem_alloc_raw(long(grown) * long(sizeof(pixel_entry))));
    if (!fresh) {
      // The list starts anew with the next pixel; this one is lost.
      mem_free(list.entries);
      list = PixelList{};
      return;
    }
    if (list.entries) {
      std::memcpy(fresh, list.entries, size_t(list.count) * sizeof(pixel_entry));
      mem_free(list.entries);
    } else {
      list.count = 0;
    }
    list.entries = fresh;
    list.capacity = grown;
  }
  pixel_entry& e = list.entries[list.count++];
  e.x = x;
  e.y = y;
  e.colour = colour == 255 ? 15 : int32_t(colour);
  e.mark = colour == 255 ? 1 : 255;
  e.flag = 0;
  e.word = 0;
}

}  // namespace qe
