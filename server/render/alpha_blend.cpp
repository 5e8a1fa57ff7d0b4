// Blending 32-bit displays with alpha onto other displays and the window.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/core/memory.h"
#include "server/core/server_proto.h"
#include "server/objects/lookup.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/vector/surface.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/put_pixels.h"

namespace qe {
namespace {

constexpr int kFlagDrawProtocol = 214;
constexpr char kEntryMarker = 0x0C;
constexpr int kFlagBlitRules = 107;
constexpr int kFlagBlitA = 110;
constexpr int kFlagBlitB = 111;

struct Box {
  int32_t x, y, w, h;
};

bool cut(const Box& a, const Box& b, Box* out) {
  const int64_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int64_t x1 = std::min(int64_t(a.x) + a.w, int64_t(b.x) + b.w);
  const int64_t y1 = std::min(int64_t(a.y) + a.h, int64_t(b.y) + b.h);
  if (x1 <= x0 || y1 <= y0) return false;
  *out = {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
  return true;
}

// The byte address of pixel (x, y) of a display, null outside its buffer.
uint8_t* pixel_at(const display_rec* d, int32_t x, int32_t y, int32_t bytes) {
  if (!d->pixels || !d->rows || y < 0 || y >= d->height || x < 0 || x >= d->width) return nullptr;
  const int64_t off = d->rows[y] + int64_t(x) * bytes;
  if (off < 0 || off + bytes > d->pixels_size) return nullptr;
  return d->pixels + off;
}

// A 24-bit destination: each source alpha chooses copy, keep or blend.
void blend_24(display_rec* d, const display_rec* s, const Box& piece, int32_t sx, int32_t sy) {
  const auto& t = blend_table();
  for (int32_t j = 0; j < piece.h; ++j) {
    uint32_t last_src = 0;
    uint8_t last_out[3] = {};
    uint8_t last_dst[3] = {};
    bool have_last = false;
    for (int32_t i = 0; i < piece.w; ++i) {
      const uint8_t* sp = pixel_at(s, sx + i, sy + j, 4);
      uint8_t* dp = pixel_at(d, piece.x + i, piece.y + j, 3);
      if (!sp || !dp) continue;
      uint32_t word;
      std::memcpy(&word, sp, 4);
      const uint8_t a = sp[3];
      if (a == 0) continue;
      if (a == 255) {
        std::memcpy(dp, sp, 3);
        continue;
      }
      // Runs of equal pixels over equal background reuse the channels.
      if (have_last && word == last_src && std::memcmp(dp, last_dst, 3) == 0) {
        std::memcpy(dp, last_out, 3);
        continue;
      }
      std::memcpy(last_dst, dp, 3);
      for (int k = 0; k < 3; ++k) dp[k] = uint8_t(t[a][sp[k]] + t[255 - a][dp[k]]);
      std::memcpy(last_out, dp, 3);
      last_src = word;
      have_last = true;
    }
  }
}

Box display_clip(const display_rec* d) {
  Box b{0, 0, d->width, d->height};
  if (d->clip_on) {
    const Box c{d->clip_x0, d->clip_y0, d->clip_x1 - d->clip_x0 + 1, d->clip_y1 - d->clip_y0 + 1};
    if (!cut(b, c, &b)) b = {0, 0, 0, 0};
  }
  return {b.x + d->origin_x, b.y + d->origin_y, b.w, b.h};
}

}  // namespace

void alpha_blending(display_rec* dest, display_rec* source, display_rec* dest_rows, int32_t x, int32_t y,
                    int32_t sx, int32_t sy, int32_t w, int32_t h) {
  if (test_state_flag(kFlagDrawProtocol)) {
    char line[96];
    std::snprintf(line, sizeof line, "%calpha_blending(%d,%d,%d,%d)", kEntryMarker, x, y, w, h);
    write_protocol_line(line);
  }
  if (!source) return;
  if (!dest && !cur_shadow_display) {
    alpha_blend_displays(source, x, y, sx, sy, w, h);
    return;
  }
  if (!dest) dest = cur_shadow_display;
  if (blend_table()[255][255] == 0) make_blend_table();
  if (sx < 0) x -= sx, w += sx, sx = 0;
  if (sy < 0) y -= sy, h += sy, sy = 0;
  w = std::min(w, source->width - sx);
  h = std::min(h, source->height - sy);
  if (w <= 0 || h <= 0) return;
  for (display_rec *d = dest, *rows = dest_rows; d; d = d->next) {
    Box area;
    if (cut({x, y, w, h}, display_clip(d), &area)) {
      const Box local{area.x - d->origin_x, area.y - d->origin_y, area.w, area.h};
      const int32_t lsx = sx + (area.x - x), lsy = sy + (area.y - y);
      if (d->bits_per_pixel == 32) {
        const int32_t piece[4] = {local.x, local.y, local.w, local.h};
        composite_surfaces(d, source, rows, local.x, local.y, lsx, lsy, piece);
      } else if (d->bits_per_pixel == 24) {
        blend_24(d, source, local, lsx, lsy);
      }
    }
    if (dest_rows) {
      rows = rows->next;
      if (!rows) break;
    }
  }
}

void blit_display(display_rec* d, const uint8_t* background, int32_t x, int32_t y, int32_t sx, int32_t sy,
                  int32_t w, int32_t h, int32_t to_window) {
  if (!d || !background || w <= 0 || h <= 0) return;
  if (cur_shadow_display) {
    uint8_t* own = d->pixels;
    const int32_t own_size = d->pixels_size;
    const bool rules = test_state_flag(kFlagBlitRules);
    const bool a = test_state_flag(kFlagBlitA), b = test_state_flag(kFlagBlitB);
    // Only the display itself while flag 110 is set without 111.
    if (!(rules && a && !b)) {
      d->pixels = const_cast<uint8_t*>(background);
      alpha_blending(nullptr, d, nullptr, x, y, sx, sy, w, h);
      d->pixels = own, d->pixels_size = own_size;
    }
    if (!(rules && !a && b)) alpha_blending(nullptr, d, nullptr, x, y, sx, sy, w, h);
    return;
  }
  display_rec* tmp = create_display(w, h, 32);
  if (!tmp) return;
  tmp->bits_per_pixel = 32;
  tmp->bytes_per_line = w * 4;
  auto* pixels = static_cast<uint8_t*>(mem_alloc(long(w) * h * 4));
  if (!pixels) {
    mem_free(tmp);
    return;
  }
  surface_set_depth(pixels, kRowsBottomUp, tmp);
  tmp->pixels_size = w * h * 4;
  // The background rows from (sx, sy) with the display's own row distance.
  for (int32_t j = 0; j < h; ++j) {
    const uint8_t* from = pixel_at(d, sx, sy + j, 4);
    if (!from) continue;
    const int64_t src_off = d->rows[sy + j] + int64_t(sx) * 4;
    const int32_t n = int32_t(std::min<int64_t>(int64_t(w) * 4, d->pixels_size - src_off));
    if (n > 0) std::memcpy(pixels + tmp->rows[j], background + src_off, size_t(n));
  }
  alpha_blending(tmp, d, nullptr, 0, 0, sx, sy, w, h);
  if (to_window) alpha_blend_displays(tmp, x, y, 0, 0, w, h);
  else put_pixels(x, y, 0, 0, w, h, w * 4, -h, pixels, 32, nullptr);  // row 0 is the last line
  surface_free_bits(tmp);
  mem_free(pixels);
  mem_free(tmp);
}

}  // namespace qe
