// Icon conversion. One smooth conversion is remembered: icon lists redraw the
// same icon many times and the smooth reduction is the costly step.
#include "server/render/pictures/icon_convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/render/pictures/stretch_image.h"
#include "server/render/server_palette.h"
// After the server headers: it names a pool kind as a macro.
#include "library/images/bitmap.h"
#include "library/images/icon.h"

namespace qe {

int32_t icon_stipple = 0;
const uint8_t kAlternativeColors[16] = {0, 61, 62, 63, 137, 33, 7, 7, 8, 33, 7, 8, 137, 62, 63, 15};

namespace {

constexpr int32_t kIconBmpOffset = 56;  // two spare bytes behind the 54 header bytes
constexpr size_t kMinOutput = 1024;
constexpr size_t kRememberedHead = 512;
constexpr int32_t kGradient[32] = {-40, -36, -32, -28, -24, -20, -16, -12, -8, -4, 0,  4,  8,  12, 16, 20,
                                   24,  28,  30,  32,  30,  28,  26,  24,  22, 20, 18, 16, 14, 12, 10, 8};

struct RememberedConversion {
  bool valid = false;
  std::vector<uint8_t> head, output;
  int32_t background = 0;
  bool smooth = false;
};
RememberedConversion g_remembered;

int32_t zoomed(int32_t extent, int32_t zoom) {
  if (zoom == 0 || zoom == -1) return extent;
  return zoom > 0 ? extent * zoom : extent / -zoom;
}

bool mask_bit(const uint8_t* mask, int32_t stride, int32_t x, int32_t y) {
  return mask[int64_t(y) * stride + x / 8] & (1u << (x % 8));
}

uint8_t nibble(const uint8_t* row, int32_t x) { return (x & 1) ? row[x / 2] & 0x0f : row[x / 2] >> 4; }

// Icon colour c as the palette index an 8-bit pixel takes at (x, y).
int32_t icon_index(int32_t c, int32_t x, int32_t y) {
  int32_t index = server_palette().index_map[icon_color_map()[size_t(c)]];
  if (test_state_flag(kFlagAlternativeColors)) index = kAlternativeColors[index & 15];
  if (icon_stipple && (x + y) % 2 == 0) index = kStippleColor;
  return index;
}

void fill_background(uint8_t* out, int32_t w, int32_t h, int32_t bpl, int32_t target, int32_t background) {
  if (target == 8) {
    for (int32_t y = 0; y < h; ++y) std::memset(out + int64_t(y) * bpl, background & 0xff, size_t(w));
    return;
  }
  const uint32_t e = palette_entry(background);
  const uint8_t px[4] = {uint8_t(e), uint8_t(e >> 8), uint8_t(e >> 16), 255};
  const int32_t n = target == 24 ? 3 : 4;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) std::memcpy(out + int64_t(y) * bpl + x * n, px, size_t(n));
}

// Draws every pixel whose mask bit is clear; a mask byte of all ones skips
// its group of 8 at once.
void draw_masked(const uint8_t* pixels, int32_t src_bpl, const uint8_t* mask, int32_t mask_stride, int32_t w,
                 int32_t h, int32_t source, int32_t target, uint8_t* out, int32_t bpl) {
  const int32_t n = target == 24 ? 3 : target == 32 ? 4 : 1;
  const auto& index_map = server_palette().index_map;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = pixels + int64_t(y) * src_bpl;
    uint8_t* d = out + int64_t(y) * bpl;
    for (int32_t g = 0; g < w; g += 8) {
      if (mask[int64_t(y) * mask_stride + g / 8] == 0xff) continue;
      for (int32_t x = g; x < std::min(g + 8, w); ++x) {
        if (mask_bit(mask, mask_stride, x, y)) continue;
        uint8_t* p = d + x * n;
        if (source == 4) {
          const int32_t index = icon_index(nibble(s, x), x, y);
          if (target == 8) {
            *p = uint8_t(index);
          } else {
            uint8_t rgba[4];
            icon_pixel_rgba(index, y, x, rgba);
            std::memcpy(p, rgba, 3);
          }
        } else if (source == 8) {
          *p = index_map[s[x]];
        } else if (source == 24 && target != 8) {
          std::memcpy(p, s + x * 3, 3);
        }
      }
    }
  }
}

void convert_unmasked(const uint8_t* pixels, int32_t src_bpl, int32_t w, int32_t h, int32_t source,
                      int32_t target, uint8_t* out, int32_t bpl) {
  const int32_t n = target == 24 ? 3 : target == 32 ? 4 : 1;
  const auto& index_map = server_palette().index_map;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = pixels + int64_t(y) * src_bpl;
    uint8_t* d = out + int64_t(y) * bpl;
    for (int32_t x = 0; x < w; ++x) {
      if (source == 4) d[x] = nibble(s, x);
      else if (source == 8 && target == 8) d[x] = index_map[s[x]];
      else if (source == 24 && target != 8) std::memcpy(d + x * n, s + x * 3, 3);
    }
  }
}

// 32-bit pixels with alpha 0 show the background (a palette index up to 252).
void background_under_clear(uint8_t* pixels, int64_t count, int32_t background) {
  if (background < 0 || background > 252) return;
  const uint32_t e = palette_entry(background) | 0xff000000u;
  for (int64_t i = 0; i < count; ++i)
    if (pixels[i * 4 + 3] == 0) std::memcpy(pixels + i * 4, &e, 4);
}

bool remembered_fits(const uint8_t* pixels, size_t source_bytes, int32_t background, size_t output_bytes) {
  const RememberedConversion& r = g_remembered;
  if (!r.valid || test_state_flag(kFlagNoRemembering) || r.background != background || !r.smooth) return false;
  if (test_state_flag(kFlagAlternativeColors) || icon_stipple || output_bytes > kMinOutput) return false;
  const size_t n = std::min(source_bytes, kRememberedHead);
  return r.head.size() == n && std::memcmp(r.head.data(), pixels, n) == 0 && r.output.size() == output_bytes;
}

// The icon as a 32-bit picture scaled to w x h (smooth when asked); its
// pixels go into `out`. False when a step failed.
bool scaled_icon(const uint8_t* mask, const uint8_t* pixels, int32_t width, int32_t height, int32_t background,
                 int32_t w, int32_t h, bool smooth, uint8_t* out, size_t out_bytes) {
  uint8_t* icon = icon_bitmap32(mask, pixels, width, height, background);
  if (!icon) return false;
  const int saved = smooth ? set_state_flag(kFlagSmoothScaling) : 0;
  long size = 0;
  uint8_t* scaled = stretch_bitmap(icon, w, h, &size);
  if (smooth) state_flag(kFlagSmoothScaling, saved);
  mem_free(icon);
  if (!scaled) return false;
  std::memcpy(out, scaled + kIconBmpOffset, std::min(out_bytes, size_t(size - kIconBmpOffset)));
  mem_free(scaled);
  return true;
}

}  // namespace

void forget_icon_conversion() { g_remembered = RememberedConversion{}; }

uint8_t* convert_pixels(int32_t width, int32_t height, int32_t zoom_x, int32_t zoom_y, int32_t background,
                        const uint8_t* pixels, const uint8_t* mask, int32_t source, int32_t target, uint8_t* out) {
  if (!pixels || width < 1 || height < 1) return out;
  const bool smooth = test_state_flag(kFlagSmoothIcons);
  int32_t w = width, h = height;
  if (!smooth) w = zoomed(width, zoom_x), h = zoomed(height, zoom_y);
  if (w < 1 || h < 1) return out;
  const int32_t bpl = row_bytes(w, target);
  const size_t out_bytes = std::max(size_t(bpl) * size_t(h), kMinOutput);
  const bool own = !out;
  auto allocate = [&]() {
    if (!out) out = static_cast<uint8_t*>(mem_alloc(long(out_bytes)));
    return out != nullptr;
  };
  int32_t src_bpl = row_bytes(width, source), mask_stride = (width + 7) / 8;
  uint8_t* scaled_pixels = nullptr;
  uint8_t* scaled_mask = nullptr;
  auto done = [&]() {
    mem_free(scaled_pixels);
    mem_free(scaled_mask);
    return out;
  };
  if (w != width || h != height) {
    if (target == 32 && mask && source == 4 && (w > width || h > height)) {
      if (allocate() && !scaled_icon(mask, pixels, width, height, background, w, h, false, out, out_bytes) && own) {
        mem_free(out);
        out = nullptr;
      }
      return done();
    }
    if (mask && !(scaled_mask = StretchImage(mask, 1, width, mask_stride, height, w, h, nullptr))) return done();
    if (!(scaled_pixels = StretchImage(pixels, source, width, src_bpl, height, w, h, nullptr))) return done();
    pixels = scaled_pixels, mask = scaled_mask;
    src_bpl = row_bytes(w, source), mask_stride = row_bytes(w, 1);
  }
  if (!allocate()) return done();
  // Scaled pixels of the target's depth are the result as they are.
  if (!mask && source == target && (scaled_pixels || target == 32)) {
    std::memcpy(out, pixels, size_t(src_bpl) * size_t(h));
    if (target == 32) background_under_clear(out, int64_t(w) * h, background);
    return done();
  }
  if (!mask) {
    convert_unmasked(pixels, src_bpl, w, h, source, target, out, bpl);
    return done();
  }
  const size_t source_bytes = size_t(src_bpl) * size_t(h);
  size_t produced = size_t(bpl) * size_t(h);
  if (smooth && source == 4 && target == 32) {
    // Smooth icons are made at twice their size and reduced by half here.
    const int32_t half_w = std::max(w / 2, 1), half_h = std::max(h / 2, 1);
    produced = size_t(half_w) * size_t(half_h) * 4;
    if (remembered_fits(pixels, source_bytes, background, produced)) {
      std::memcpy(out, g_remembered.output.data(), g_remembered.output.size());
      return done();
    }
    if (!scaled_icon(mask, pixels, w, h, background, half_w, half_h, true, out, out_bytes))
      return done();
  } else {
    fill_background(out, w, h, bpl, target, background);
    draw_masked(pixels, src_bpl, mask, mask_stride, w, h, source, target, out, bpl);
  }
  if (!test_state_flag(kFlagNoRemembering) && !icon_stipple && produced <= kMinOutput) {
    RememberedConversion& r = g_remembered;
    r.head.assign(pixels, pixels + std::min(source_bytes, kRememberedHead));
    r.output.assign(out, out + produced);
    r.background = background, r.smooth = smooth, r.valid = true;
  }
  return done();
}

uint8_t* icon_bitmap32(const uint8_t* mask, const uint8_t* pixels, int32_t width, int32_t height,
                       int32_t background) {
  if (!mask || !pixels || width < 1 || height < 1) return nullptr;
  const int64_t size = kIconBmpOffset + int64_t(width) * height * 4;
  if (size > INT32_MAX) return nullptr;
  auto* bmp = static_cast<uint8_t*>(mem_alloc(long(size)));
  if (!bmp) return nullptr;
  qe_bitmap_fileheader fh{0x4d42, uint32_t(size), 0, 0, uint32_t(kIconBmpOffset)};
  qe_bitmap_infoheader ih{40, width, height, 1, 32, 0, uint32_t(size - kIconBmpOffset), 0, 0, 0, 0};
  qe_write_bitmap_structur(reinterpret_cast<intptr_t>(bmp), &fh, &ih);
  uint32_t back = 0;
  if (background >= 0 && background < 256) {
    back = palette_entry(background) | 0xff000000u;
    const uint32_t b = back & 0xff, g = (back >> 8) & 0xff, r = (back >> 16) & 0xff;
    // A 16-bit display shows such greys only in steps of 8.
    if (server_palette().depth == 16 && r == g && g == b) back &= 0xfff8f8f8u;
  }
  const int32_t src_bpl = row_bytes(width, 4), mask_stride = (width + 7) / 8;
  uint8_t* p = bmp + kIconBmpOffset;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x, p += 4) {
      if (mask_bit(mask, mask_stride, x, y)) {
        std::memcpy(p, &back, 4);
      } else {
        icon_pixel_rgba(icon_color_map()[nibble(pixels + int64_t(y) * src_bpl, x)], y, x, p);
      }
    }
  return bmp;
}

void icon_pixel_rgba(int32_t index, int32_t row, int32_t column, uint8_t* out) {
  const uint32_t e = palette_entry(index);
  out[0] = uint8_t(e), out[1] = uint8_t(e >> 8), out[2] = uint8_t(e >> 16), out[3] = 255;
  if (!test_state_flag(kFlagGradient)) return;
  int32_t g = kGradient[std::clamp(row, 0, 31)] + kGradient[31 - std::clamp(column, 0, 31)] / 2;
  if (test_state_flag(kFlagDoubleGradient)) g *= 2;
  if ((index >= 1 && index <= 6) || (index >= 9 && index <= 14)) g = g - 32 + g / 2;
  else if (index == 15) g -= 32;
  for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::clamp(out[c] + g, 0, 255));
}

int32_t icon_mask_bounds(const uint8_t* icon, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  const uint8_t* mask = icon + offsetof(icon_image, mask);
  int32_t low_x = 32, high_x = 0, low_y = 32, high_y = 0;
  for (int32_t r = 0; r < 32; ++r) {
    const uint32_t word = uint32_t(mask[r * 4]) | uint32_t(mask[r * 4 + 1]) << 8 | uint32_t(mask[r * 4 + 2]) << 16 |
                          uint32_t(mask[r * 4 + 3]) << 24;
    if (word == 0xffffffffu) continue;
    low_y = std::min(low_y, r), high_y = std::max(high_y, r);
    for (int32_t j = 0; j < 32; ++j)
      if (!(word & (1u << j))) low_x = std::min(low_x, j), high_x = std::max(high_x, j);
  }
  if (x) *x = low_x;
  if (y) *y = low_y;
  if (width) *width = high_x - low_x + 1;
  if (height) *height = high_y - low_y + 1;
  return high_y - low_y + 1;
}

}  // namespace qe
