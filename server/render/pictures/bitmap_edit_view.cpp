#include "server/render/pictures/bitmap_edit_view.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The object model first: its pool kinds are names the image header would take.
#include "server/objects/object.h"
#include "library/images/icon.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/objects/lookup.h"
#include "server/render/draw2d.h"
#include "server/render/pictures/bitmap_draw.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"
#include "server/win32/put_pixels.h"

namespace qe {

GridShades grid_shades;
BlockBuffer* block_buffer = nullptr;

namespace {

constexpr int32_t kStripBudget = 32768;
// An icon-list entry: 16 bytes, then the icon image in a block of 1,024.
constexpr int64_t kIconEntryBytes = 16 + 1024;
constexpr int64_t kIconImageAt = 16;

int32_t brightness(const std::array<uint8_t, 4>& e) { return (e[0] + e[1] + e[2]) / 3; }

int32_t row_bytes8(int32_t w) { return (w + 3) / 4 * 4; }

// w x h pixels at screen (x, y) of the block buffer: palette indices from
// `indices` (`line` bytes a row) or all of `colour`.
void buffer_put(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* indices, int32_t line, int32_t colour) {
  const BlockBuffer& b = *block_buffer;
  const auto& entries = server_palette().entries;
  for (int32_t r = std::max(0, b.y - y); r < h && y + r < b.y + b.h; ++r)
    for (int32_t c = std::max(0, b.x - x); c < w && x + c < b.x + b.w; ++c) {
      const uint8_t i = indices ? indices[int64_t(line) * r + c] : uint8_t(colour);
      uint8_t* p = b.pixels + (int64_t(y + r - b.y) * b.w + (x + c - b.x)) * 4;
      std::memcpy(p, entries[i].data(), 3);
      p[3] = 255;
    }
}

void paint(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour) {
  if (block_buffer)
    buffer_put(x, y, w, h, nullptr, 0, colour);
  else
    fill_area(x, y, w, h, colour);
}
void line_h(int32_t x0, int32_t x1, int32_t y, int32_t colour) {
  if (x1 >= x0) paint(x0, y, x1 - x0 + 1, 1, colour);
}
void line_v(int32_t x, int32_t y0, int32_t y1, int32_t colour) {
  if (y1 >= y0) paint(x, y0, 1, y1 - y0 + 1, colour);
}

// On true-colour displays the grid colours are lent server palette entries 0
// to 3 for one row of blocks: a picture's own table may stand in for the
// palette meanwhile.
class GridColours {
 public:
  explicit GridColours(bool widths) {
    const bool lend = server_palette().depth > 8;
    if (!widths) {
      base_ = first_ = second_ = lend ? 0 : grid_color;
      if (lend) lend_entries({grid_shades.grid_entry});
      return;
    }
    if (!lend) {
      base_ = grid_shades.base, first_ = grid_shades.light, second_ = grid_shades.dark;
      return;
    }
    base_ = 0, first_ = 1, second_ = 2;
    lend_entries({grid_shades.base_entry, grid_shades.light_entry, grid_shades.dark_entry, grid_shades.base_entry});
  }
  ~GridColours() {
    for (int32_t i = 0; i < lent_; ++i) server_palette().entries[size_t(i)] = saved_[size_t(i)];
  }
  GridColours(const GridColours&) = delete;
  GridColours& operator=(const GridColours&) = delete;
  int32_t base_ = 0, first_ = 0, second_ = 0;

 private:
  void lend_entries(std::initializer_list<std::array<uint8_t, 4>> entries) {
    auto& p = server_palette().entries;
    for (const auto& e : entries) {
      saved_[size_t(lent_)] = p[size_t(lent_)];
      p[size_t(lent_)] = e;
      ++lent_;
    }
  }
  std::array<std::array<uint8_t, 4>, 4> saved_{};
  int32_t lent_ = 0;
};

uint8_t table_index(uint8_t v, const image_rec* rec, const EditSource& s) {
  if (rec->color_map) return rec->color_map[v];
  if (test_state_flag(kFlagPictureIndices) || !s.table || v >= s.table_slots) return v;
  const uint8_t* e = s.table + 4 * v;
  return uint8_t(rgb_to_index(e[2], e[1], e[0]));
}

// The palette index a picture pixel's block shows.
uint8_t pixel_index(const uint8_t* row, int32_t c, int32_t depth, const image_rec* rec, const EditSource& s) {
  switch (depth) {
    case 1:
      return table_index(uint8_t((row[c / 8] >> (7 - c % 8)) & 1), rec, s);
    case 4: {
      // The 16-colour order of 4-bit pictures has 7 and 8 the other way round.
      const uint8_t v = uint8_t((row[c / 2] >> ((c & 1) ? 0 : 4)) & 15);
      return v == 7 ? 8 : v == 8 ? 7 : v;
    }
    case 8:
      return table_index(row[c], rec, s);
    case 16: {
      const int32_t p = row[2 * c] | row[2 * c + 1] << 8;
      return uint8_t(rgb_to_index((p >> 10 & 31) * 255 / 31, (p >> 5 & 31) * 255 / 31, (p & 31) * 255 / 31));
    }
    default: {
      const uint8_t* p = row + int64_t(c) * (depth / 8);
      return uint8_t(rgb_to_index(p[2], p[1], p[0]));
    }
  }
}

}  // namespace

void set_grid_shades(int32_t colour) {
  const auto& entries = server_palette().entries;
  GridShades& g = grid_shades;
  g.base = colour & 0xff;
  (void)shade_colors(g.base, &g.light, &g.dark);
  g.light &= 0xff, g.dark &= 0xff;
  g.base_entry = entries[size_t(g.base)];
  g.light_entry = entries[size_t(g.light)];
  g.dark_entry = entries[size_t(g.dark)];
  g.grid_entry = grid_color >= 0 ? entries[size_t(grid_color & 0xff)] : std::array<uint8_t, 4>{};
}

void draw_pixel_grid(const image_rec* rec, int32_t x, int32_t y, int32_t count) {
  if (!rec || count < 1 || rec->zoom_x < 2 || rec->zoom_y < 2) return;
  const int32_t zx = rec->zoom_x, zy = rec->zoom_y, gx = rec->grid_x, gy = rec->grid_y;
  const bool widths = gx || gy;
  if (!widths && grid_color == -1) return;
  const GridColours c(widths);
  const int32_t end = x + count * zx - 1;
  if (rec->grid_mode) {
    for (int32_t i = 0; i < gy; ++i) line_h(x, end, y + i, c.base_), line_h(x, end, y + zy - 1 - i, c.base_);
    for (int32_t bx = x; bx < end; bx += zx) {
      for (int32_t j = 0; j < gx; ++j) line_v(bx + j, y, y + zy - 1, c.base_), line_v(bx + zx - 1 - j, y, y + zy - 1, c.base_);
      // The frame inside the grid lines, its right and top sides one pixel in.
      const int32_t l = bx + gx, r = bx + zx - gx - 1, b = y + gy, t = y + zy - gy - 1;
      if (r < l || t < b) continue;
      line_h(l, r, b, c.first_), line_v(r, b, t, c.first_);
      line_v(l, b, t, c.second_), line_h(l, r, t, c.second_);
    }
  }
  if (!gy) line_h(x, end, y, c.base_);
  if (!rec->grid_mode && !gx)
    for (int32_t bx = x; bx < end; bx += zx) line_v(bx, y, y + zy - 1, c.base_);
}

void draw_zoomed_pixels(int32_t x, int32_t y, int32_t width, int32_t rows, int32_t depth, const uint8_t* pixels,
                        int32_t colour, int32_t zoom_x, int32_t zoom_y, image_rec* rec, const EditSource& source) {
  if (zoom_x < 2 || zoom_y < 2 || !pixels || !rec || width < 1 || rows < 1) return;
  const int32_t mx = std::max(0, std::min<int32_t>(zoom_x / 2 - 1, rec->grid_x));
  const int32_t my = std::max(0, std::min<int32_t>(zoom_y / 2 - 1, rec->grid_y));
  GridShades& g = grid_shades;
  if (rec->grid_mode == 1 && brightness(g.light_entry) > brightness(g.dark_entry)) {
    std::swap(g.light, g.dark);
    std::swap(g.light_entry, g.dark_entry);
  }
  const int32_t per_strip = std::max(1, std::min(width, kStripBudget / zoom_x / (zoom_y + 1) - 1));
  // Blocks outside the clip are never made.
  int32_t c0 = 0, c1 = width, r0 = 0, r1 = rows;
  if (clip_on() && !block_buffer) {
    const QeRect& k = clip_rect();
    c0 = std::max(0, (k.x - x) / zoom_x), c1 = std::min<int64_t>(width, (int64_t(k.x) + k.w - x + zoom_x - 1) / zoom_x);
    r0 = std::max(0, (k.y - y) / zoom_y), r1 = std::min<int64_t>(rows, (int64_t(k.y) + k.h - y + zoom_y - 1) / zoom_y);
  }
  if (c1 <= c0 || r1 <= r0) return;
  const int64_t line = (int64_t(width) * depth + 31) / 32 * 4;
  const int32_t strip_line = row_bytes8(per_strip * zoom_x);
  auto* strip = static_cast<uint8_t*>(mem_alloc(long(int64_t(strip_line) * zoom_y)));
  if (!strip) {
    error_word = kErrChunkMemory;
    return;
  }
  const int32_t bw = zoom_x - 2 * mx, bh = zoom_y - 2 * my;
  for (int32_t r = r0; r < r1; ++r) {
    const uint8_t* row = pixels + line * r;
    for (int32_t c = c0; c < c1; c += per_strip) {
      const int32_t n = std::min(per_strip, c1 - c);
      std::memset(strip, uint8_t(colour), size_t(strip_line) * size_t(zoom_y));
      for (int32_t k = 0; k < n; ++k) {
        const uint8_t* icon = nullptr;
        if (source.layer && source.icons) {
          const uint8_t b = source.layer[source.layer_stride * r + c + k];
          if (b != kIconClear && b < source.icon_count) icon = source.icons[b];
        }
        put_icon_pixels(strip + int64_t(strip_line) * my + k * zoom_x + mx, strip_line, bw, bh, icon,
                        pixel_index(row, c + k, depth, rec, source));
      }
      if (block_buffer)
        buffer_put(x + c * zoom_x, y + r * zoom_y, n * zoom_x, zoom_y, strip, strip_line, 0);
      else
        put_pixels(x + c * zoom_x, y + r * zoom_y, 0, 0, n * zoom_x, zoom_y, strip_line, zoom_y, strip, 8, nullptr);
      draw_pixel_grid(rec, x + c * zoom_x, y + r * zoom_y, n);
    }
  }
  mem_free(strip);
}

uint8_t** icon_list_pixels(const image_rec* rec) {
  if (!rec || !rec->frames || rec->frame_count < 1) return nullptr;
  auto** icons = static_cast<uint8_t**>(mem_alloc(long(sizeof(uint8_t*) * size_t(rec->frame_count))));
  if (!icons) return nullptr;
  const auto& colours = icon_color_map();
  for (int32_t k = 0; k < rec->frame_count; ++k) {
    const auto* image = reinterpret_cast<const icon_image*>(rec->frames + k * kIconEntryBytes + kIconImageAt);
    uint8_t* out = icons[k] = static_cast<uint8_t*>(mem_alloc(kIconPixels));
    if (!out) {
      free_icon_list(icons, k);
      return nullptr;
    }
    for (int32_t yy = 0; yy < kIconSide; ++yy)
      for (int32_t xx = 0; xx < kIconSide; ++xx) {
        const bool clear = image->mask[yy * 4 + xx / 8] & (1u << (xx % 8));
        const uint8_t v = uint8_t((image->colour[yy * 16 + xx / 2] >> ((xx & 1) ? 0 : 4)) & 15);
        out[yy * kIconSide + xx] = clear ? kIconClear : colours[v];
      }
  }
  return icons;
}

void free_icon_list(uint8_t** icons, int32_t count) {
  if (!icons) return;
  for (int32_t k = 0; k < count; ++k) mem_free(icons[k]);
  mem_free(icons);
}

void put_icon_pixels(uint8_t* block, int32_t line, int32_t w, int32_t h, const uint8_t* icon, uint8_t colour) {
  for (int32_t r = 0; r < h; ++r) std::memset(block + int64_t(line) * r, colour, size_t(std::max(w, 0)));
  if (!icon) return;
  const int32_t ox = (kIconSide - w) / 2, oy = (kIconSide - h) / 2;
  for (int32_t r = std::max(0, -oy); r < h && r + oy < kIconSide; ++r)
    for (int32_t c = std::max(0, -ox); c < w && c + ox < kIconSide; ++c) {
      const uint8_t v = icon[(r + oy) * kIconSide + c + ox];
      if (v != kIconClear) block[int64_t(line) * r + c] = v;
    }
}

}  // namespace qe
