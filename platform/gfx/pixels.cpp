// Per-format pixel codecs and row access. Narrowing keeps the top bits of a
// channel (the engine does the same, so both roads give equal pixels); widening
// replicates the top bits into the low ones, so 5- and 6-bit values map to
// 0..255 evenly and survive a round trip.
#include <cstring>

#include "platform/gfx/internal.h"

namespace qe::platform::gfx {
namespace {

constexpr uint32_t widen5(uint32_t v) { return (v << 3) | (v >> 2); }
constexpr uint32_t widen6(uint32_t v) { return (v << 2) | (v >> 4); }

inline uint32_t read_le32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void write_le32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint16_t read_le16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void write_le16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

}  // namespace

uint32_t read_value(PixelFormat f, const uint8_t* row, int32_t x) {
  switch (f) {
    case PixelFormat::Xrgb8888:
    case PixelFormat::Argb8888:
    case PixelFormat::Argb8888Premul: return read_le32(row + size_t(x) * 4);
    case PixelFormat::Rgb888: {
      const uint8_t* p = row + size_t(x) * 3;
      return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
    case PixelFormat::Rgb565:
    case PixelFormat::Xrgb1555: return read_le16(row + size_t(x) * 2);
    case PixelFormat::Index8:
    case PixelFormat::A8: return row[x];
    case PixelFormat::A1: return (row[x >> 3] >> (x & 7)) & 1;
  }
  return 0;
}

void write_value(PixelFormat f, uint8_t* row, int32_t x, uint32_t v) {
  switch (f) {
    case PixelFormat::Xrgb8888:
    case PixelFormat::Argb8888:
    case PixelFormat::Argb8888Premul: write_le32(row + size_t(x) * 4, v); return;
    case PixelFormat::Rgb888: {
      uint8_t* p = row + size_t(x) * 3;
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      p[2] = uint8_t(v >> 16);
      return;
    }
    case PixelFormat::Rgb565:
    case PixelFormat::Xrgb1555: write_le16(row + size_t(x) * 2, uint16_t(v)); return;
    case PixelFormat::Index8:
    case PixelFormat::A8: row[x] = uint8_t(v); return;
    case PixelFormat::A1:
      if (v & 1)
        row[x >> 3] |= uint8_t(1u << (x & 7));
      else
        row[x >> 3] &= uint8_t(~(1u << (x & 7)));
      return;
  }
}

namespace {

inline uint32_t combine(uint32_t old, uint32_t v, Rop2 op) {
  switch (op) {
    case Rop2::Copy: return v;
    case Rop2::Xor: return old ^ v;
    case Rop2::And: return old & v;
    case Rop2::Or: return old | v;
  }
  return v;
}

}  // namespace

uint32_t premultiply(uint32_t c) {
  const uint32_t a = c >> 24;
  if (a == 255) return c;
  if (a == 0) return 0;
  return a << 24 | mul_un8((c >> 16) & 0xff, a) << 16 | mul_un8((c >> 8) & 0xff, a) << 8 |
         mul_un8(c & 0xff, a);
}

uint32_t unpremultiply(uint32_t c) {
  const uint32_t a = c >> 24;
  if (a == 255) return c;
  if (a == 0) return 0;
  auto un = [a](uint32_t v) {
    const uint32_t r = (v * 255 + a / 2) / a;
    return r > 255 ? 255u : r;
  };
  return a << 24 | un((c >> 16) & 0xff) << 16 | un((c >> 8) & 0xff) << 8 | un(c & 0xff);
}

uint32_t encode_direct(PixelFormat f, uint32_t c) {
  const uint32_t r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff, a = c >> 24;
  switch (f) {
    case PixelFormat::Xrgb8888: return c | 0xff000000u;
    case PixelFormat::Argb8888:
    case PixelFormat::Argb8888Premul: return c;
    case PixelFormat::Rgb888: return c & 0xffffffu;
    case PixelFormat::Rgb565: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    case PixelFormat::Xrgb1555: return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case PixelFormat::Index8: return 0;
    case PixelFormat::A8: return a;
    case PixelFormat::A1: return a >> 7;
  }
  return 0;
}

uint32_t decode_direct(PixelFormat f, uint32_t v) {
  switch (f) {
    case PixelFormat::Xrgb8888:
    case PixelFormat::Rgb888: return v | 0xff000000u;
    case PixelFormat::Argb8888:
    case PixelFormat::Argb8888Premul: return v;
    case PixelFormat::Rgb565:
      return 0xff000000u | widen5((v >> 11) & 31) << 16 | widen6((v >> 5) & 63) << 8 |
             widen5(v & 31);
    case PixelFormat::Xrgb1555:
      return 0xff000000u | widen5((v >> 10) & 31) << 16 | widen5((v >> 5) & 31) << 8 |
             widen5(v & 31);
    case PixelFormat::Index8: return 0;
    case PixelFormat::A8: return (v & 0xff) << 24;
    case PixelFormat::A1: return (v & 1) ? 0xff000000u : 0;
  }
  return 0;
}

pixman_format_code_t pixman_format(PixelFormat f) {
  switch (f) {
    case PixelFormat::Xrgb8888: return PIXMAN_x8r8g8b8;
    case PixelFormat::Argb8888:
    case PixelFormat::Argb8888Premul: return PIXMAN_a8r8g8b8;
    case PixelFormat::Rgb888: return PIXMAN_r8g8b8;
    case PixelFormat::Rgb565: return PIXMAN_r5g6b5;
    case PixelFormat::Xrgb1555: return PIXMAN_x1r5g5b5;
    case PixelFormat::Index8: return PIXMAN_c8;
    case PixelFormat::A8: return PIXMAN_a8;
    case PixelFormat::A1: return PIXMAN_a1;
  }
  return PIXMAN_a8r8g8b8;
}

void load_row(const Surface& s, int32_t x, int32_t y, int32_t n, uint32_t* out) {
  const PixelFormat f = s.format();
  const uint8_t* row = s.row(y);
  if (f == PixelFormat::Argb8888 || f == PixelFormat::Argb8888Premul) {
    std::memcpy(out, row + size_t(x) * 4, size_t(n) * 4);
    return;
  }
  if (f == PixelFormat::Index8) {
    const auto table = s.palette();
    for (int32_t i = 0; i < n; ++i) out[i] = argb_of(table[row[x + i]]) | 0xff000000u;
    return;
  }
  for (int32_t i = 0; i < n; ++i) out[i] = decode_direct(f, read_value(f, row, x + i));
}

void store_row(Surface& s, int32_t x, int32_t y, int32_t n, const uint32_t* in) {
  const PixelFormat f = s.format();
  uint8_t* row = s.row(y);
  if (f == PixelFormat::Argb8888 || f == PixelFormat::Argb8888Premul) {
    std::memcpy(row + size_t(x) * 4, in, size_t(n) * 4);
    return;
  }
  if (f == PixelFormat::Index8) {
    for (int32_t i = 0; i < n; ++i)
      row[x + i] = uint8_t(SurfaceAccess::nearest_index(s, in[i]));
    return;
  }
  for (int32_t i = 0; i < n; ++i) write_value(f, row, x + i, encode_direct(f, in[i]));
}

void fill_row(Surface& s, int32_t x, int32_t y, int32_t n, uint32_t v) {
  const PixelFormat f = s.format();
  uint8_t* row = s.row(y);
  switch (bits_per_pixel(f)) {
    case 32: {
      uint8_t* p = row + size_t(x) * 4;
      for (int32_t i = 0; i < n; ++i) write_le32(p + size_t(i) * 4, v);
      return;
    }
    case 8: std::memset(row + x, int(v & 0xff), size_t(n)); return;
    default:
      for (int32_t i = 0; i < n; ++i) write_value(f, row, x + i, v);
      return;
  }
}

void rop_row(Surface& s, int32_t x, int32_t y, int32_t n, uint32_t v, Rop2 op) {
  if (op == Rop2::Copy) {
    fill_row(s, x, y, n, v);
    return;
  }
  const PixelFormat f = s.format();
  uint8_t* row = s.row(y);
  for (int32_t i = 0; i < n; ++i)
    write_value(f, row, x + i, combine(read_value(f, row, x + i), v, op));
}

bool repeat_first_row(Surface& s, const Rect& b) {
  const int bpp = bits_per_pixel(s.format());
  if (bpp < 8) return false;
  const size_t offset = size_t(b.left) * size_t(bpp / 8);
  const size_t bytes = size_t(b.width()) * size_t(bpp / 8);
  for (int32_t y = b.top + 1; y < b.bottom; ++y) std::memcpy(s.row(y) + offset, s.row(b.top) + offset, bytes);
  return true;
}

bool alpha_conversion_needed(PixelFormat from, PixelFormat to) {
  return (from == PixelFormat::Argb8888 && to == PixelFormat::Argb8888Premul) ||
         (to == PixelFormat::Argb8888 &&
          (from == PixelFormat::Argb8888Premul || from == PixelFormat::A8 ||
           from == PixelFormat::A1));
}

void convert_alpha(uint32_t* row, int32_t n, PixelFormat from, PixelFormat to) {
  if (from == PixelFormat::Argb8888 && to == PixelFormat::Argb8888Premul) {
    for (int32_t i = 0; i < n; ++i) row[i] = premultiply(row[i]);
  } else if (to == PixelFormat::Argb8888 && from == PixelFormat::Argb8888Premul) {
    for (int32_t i = 0; i < n; ++i) row[i] = unpremultiply(row[i]);
  }
  // A8 and A1 carry black (0, 0, 0, a): the same in both conventions.
}

}  // namespace qe::platform::gfx
