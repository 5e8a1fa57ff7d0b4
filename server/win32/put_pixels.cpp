#include "server/win32/put_pixels.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/vector/image_put.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/windows.h"
#include "server/win32/windows_palette.h"

namespace qe {
namespace {

constexpr int kFlagForceAlpha = 142;

struct Source {
  const uint8_t* pixels;
  int32_t line_bytes, rows, bytes_per_pixel;
  bool top_down;
  // Memory row of image row sy + k (image rows in the image's own order, sy
  // counted from its first row in memory for top-down, from the bottom otherwise).
  const uint8_t* row(int32_t sy, int32_t k_from_top, int32_t h) const {
    const int32_t memory_row = top_down ? sy + k_from_top : sy + (h - 1 - k_from_top);
    return pixels + size_t(memory_row) * size_t(line_bytes);
  }
};

// The 32-bit pixels premultiplied, as the blend takes them.
void blend_alpha(platform::Canvas& c, platform::Point at, const Source& s, int32_t sx, int32_t sy, int32_t w,
                 int32_t h) {
  auto tmp = platform::Surface::create(platform::PixelFormat::Argb8888Premul, {w, h});
  if (!tmp) return;
  for (int32_t k = 0; k < h; ++k) {
    const uint8_t* in = s.row(sy, k, h) + size_t(sx) * 4;
    uint8_t* out = tmp->row(k);
    for (int32_t i = 0; i < w; ++i, in += 4, out += 4) {
      const uint32_t a = in[3];
      for (int ch = 0; ch < 3; ++ch) out[ch] = a ? uint8_t(in[ch] * a / 255) : 0;
      out[3] = uint8_t(a);
    }
  }
  c.alpha_blend(at, *tmp, platform::Rect::from_xywh(0, 0, w, h));
}

platform::WindowId drawn_window() {
  const WindowRecords& r = window_records();
  return r.current > 0 && r.current < r.count ? r.records[size_t(r.current)].window : 0;
}

// Entries past the colour table's end show entry 0.
int32_t within(int32_t entry, int32_t table_size) { return entry < table_size ? entry : 0; }

// The palette entries that images of palette indices reach on the palette
// display: every fixed colour, and up to the highest entry allocated since.
int32_t palette_table_size() {
  const ServerPalette& p = server_palette();
  for (int32_t i = 255; i >= kFixedColors; --i)
    if (p.use_counts[size_t(i)]) return i + 1;
  return kFixedColors;
}

// On the palette display 8-bit pixels stay palette indices (the window's
// palette slots, which palette animation reaches).
void copy_palette_indices(platform::Canvas& c, platform::Point at, const Source& s, int32_t sx, int32_t sy,
                          int32_t w, int32_t h, const uint8_t* colour_map) {
  const platform::WindowId window = drawn_window();
  const int32_t size = palette_table_size();
  std::array<std::optional<platform::Color>, 256> colour_of{};
  for (int32_t k = 0; k < h; ++k) {
    const uint8_t* in = s.row(sy, k, h) + size_t(sx);
    for (int32_t i = 0; i < w; ++i, ++in) {
      auto& colour = colour_of[*in];
      if (!colour) colour = windows_color(window, within(colour_map ? colour_map[*in] : *in, size));
      c.set_pixel({at.x + i, at.y + k}, *colour);
    }
  }
}

// Other pixels become RGB: 16 server colours for depths up to 6, the server
// palette through the colour map for 8 bits.
void copy_pixels(platform::Canvas& c, platform::Point at, const Source& s, int32_t sx, int32_t sy, int32_t w,
                 int32_t h, int32_t depth, const uint8_t* colour_map) {
  auto tmp = platform::Surface::create(platform::PixelFormat::Xrgb8888, {w, h});
  if (!tmp) return;
  const auto& palette = server_palette().entries;
  const bool sixteen = depth <= 6;
  for (int32_t k = 0; k < h; ++k) {
    const uint8_t* in = s.row(sy, k, h) + size_t(sx) * size_t(s.bytes_per_pixel);
    for (int32_t i = 0; i < w; ++i, in += s.bytes_per_pixel) {
      platform::Rgb rgb;
      if (s.bytes_per_pixel == 1) {
        const int32_t entry = sixteen ? within(in[0], 16) : colour_map ? colour_map[in[0]] : in[0];
        const auto& e = palette[size_t(entry)];
        rgb = {e[2], e[1], e[0], 255};
      } else {
        rgb = {in[2], in[1], in[0], 255};
      }
      tmp->set_pixel({i, k}, tmp->encode(rgb));
    }
  }
  c.blit(at, *tmp, platform::Rect::from_xywh(0, 0, w, h));
}

}  // namespace

void put_pixels(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t line_bytes,
                int32_t source_height, const uint8_t* pixels, int32_t bits, const uint8_t* colour_map) {
  // A software target takes the pixels itself, inside its clip as a window
  // would: the canvas then still belongs to the window, whose origin does not
  // fit the target's coordinates.
  if (display_rec* d = vector_target ? vector_target : cur_shadow_display) {
    const bool clipped = image_clip_flags.clip_mode;
    image_clip_flags.clip_mode = clipped || d->clip_on;
    surface_put_image(d, x, y, sx, sy, w, h, line_bytes, source_height, bits & ~1, pixels, colour_map);
    image_clip_flags.clip_mode = clipped;
    return;
  }
  platform::Canvas* c = current_canvas();
  if (!c || !pixels || w <= 0 || h <= 0 || line_bytes <= 0 || source_height == 0 ||
      source_height == INT32_MIN)
    return;
  const DrawingState& state = drawing_state();
  if (state.clip_on && (state.clip.w <= 0 || state.clip.h <= 0)) return;
  const bool alpha = (bits & 1) || test_state_flag(kFlagForceAlpha);
  const int32_t depth = bits & ~1;
  const int32_t bpp = depth <= 8 ? 1 : depth <= 24 ? 3 : 4;
  if (alpha && bpp != 4) return;
  const Source s{pixels, line_bytes, std::abs(source_height), bpp, source_height < 0};
  // Only what the image holds is drawn.
  if (sx < 0 || sy < 0) return;
  w = std::min(w, line_bytes / bpp - sx);
  h = std::min(h, s.rows - sy);
  if (w <= 0 || h <= 0) return;
  const DrawTargets& t = draw_targets();
  const platform::Point at{x - t.origin_x, t.origin_y - (y + h - 1)};
  if (alpha) blend_alpha(*c, at, s, sx, sy, w, h);
  else if (bpp == 1 && depth > 6 && screen_state().palette_display) copy_palette_indices(*c, at, s, sx, sy, w, h, colour_map);
  else copy_pixels(*c, at, s, sx, sy, w, h, depth, colour_map);
}

}  // namespace qe
