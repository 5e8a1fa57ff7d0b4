// Helpers shared by the raster writers: colours to channels, pixel addressing with the
// buffer test made on offsets.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"

namespace qe::raster {

// Made once for the server's life; a table whose last entry is 0 is not made yet.
inline void ensure_blend_table() {
  if (blend_table()[255][255] == 0) make_blend_table();
}

struct Channels {
  int r, g, b;
};

inline Channels channels_of(uint32_t colour) {
  if (colour < 256) {
    const auto& e = server_palette().entries[colour];
    return {e[2], e[1], e[0]};
  }
  return {int(colour >> 24), int(colour >> 16 & 255), int(colour >> 8 & 255)};
}

// Packs channels by the display's widths and shifts.
inline uint32_t pack16(const display_rec* d, Channels c) {
  auto part = [](int v, int bits, int shift) -> uint32_t {
    if (bits <= 0) return 0;
    return uint32_t(v >> (8 - (bits > 8 ? 8 : bits))) << shift;
  };
  return part(c.r, d->red_bits, d->red_shift) | part(c.g, d->green_bits, d->green_shift) |
         part(c.b, d->blue_bits, d->blue_shift);
}

// One channel of a packed pixel widened to 8 bits, and back.
inline int unpack_channel(uint32_t v, int bits, int shift) {
  if (bits <= 0) return 0;
  if (bits > 8) bits = 8;
  return int((v >> shift) & ((1u << bits) - 1)) << (8 - bits);
}
inline uint32_t channel_mask(int bits, int shift) {
  if (bits <= 0) return 0;
  if (bits > 8) bits = 8;
  return ((1u << bits) - 1) << shift;
}

// Byte offset of the `n` bytes at (x, y) when they lie wholly inside the buffer.
inline bool pixel_offset(const display_rec* d, int64_t x, int32_t y, int64_t n, int64_t* out) {
  if (!d->pixels || !d->rows || y < 0 || y >= d->height) return false;
  const int64_t off = d->rows[y] + x * d->bytes_per_pixel;
  if (off < 0 || off + n > d->pixels_size) return false;
  *out = off;
  return true;
}

inline bool inside_clip(const display_rec* d, int32_t x, int32_t y) {
  return x >= d->clip_x0 && x <= d->clip_x1 && y >= d->clip_y0 && y <= d->clip_y1;
}

inline uint8_t* alpha_plane_byte(const display_rec* d, int32_t x, int32_t y) {
  if (!d->mask_rows || x < 0 || x >= d->width || y < 0 || y >= d->height || !d->mask_rows[y]) return nullptr;
  return d->mask_rows[y] + x;
}

inline uint8_t marked(int alpha, bool mark) { return uint8_t(mark ? (alpha | 1) : (alpha & ~1)); }

}  // namespace qe::raster
