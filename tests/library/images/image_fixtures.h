// Small images built in memory for the image and icon tests.
#pragma once

#include <png.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "library/images/bitmap.h"
#include "library/core/heap.h"
#include "library/images/icon.h"

namespace qe::test {

using Bytes = std::vector<uint8_t>;
struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

inline void le16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void le32(uint8_t* p, uint32_t v) {
  le16(p, v);
  le16(p + 2, v >> 16);
}

// A bottom-up BMP. 24 and 32 bits take colour(x, y) with y counted from the top;
// 8 bits take index(x, y) and the palette (blue, green, red, 0 entries).
inline Bytes make_bmp(int w, int h, int bits, const std::function<Rgb(int, int)>& colour,
                      const std::vector<uint8_t>& palette = {}, const std::function<int(int, int)>& index = {}) {
  const size_t line = size_t(qe_calculate_bytesperline(w, bits));
  const size_t offset = 54 + palette.size();
  Bytes b(offset + line * size_t(h), 0);
  b[0] = 'B';
  b[1] = 'M';
  le32(&b[2], uint32_t(b.size()));
  le32(&b[10], uint32_t(offset));
  le32(&b[14], 40);
  le32(&b[18], uint32_t(w));
  le32(&b[22], uint32_t(h));
  le16(&b[26], 1);
  le16(&b[28], uint32_t(bits));
  le32(&b[34], uint32_t(line * size_t(h)));
  if (!palette.empty()) le32(&b[46], uint32_t(palette.size() / 4));
  if (!palette.empty()) std::memcpy(&b[54], palette.data(), palette.size());
  for (int y = 0; y < h; y++) {
    uint8_t* row = &b[offset + size_t(h - 1 - y) * line];
    for (int x = 0; x < w; x++) {
      if (bits == 8) {
        row[x] = uint8_t(index(x, y));
        continue;
      }
      const Rgb c = colour(x, y);
      uint8_t* p = row + size_t(x) * (bits / 8);
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
      if (bits == 32) p[3] = 0;
    }
  }
  return b;
}

// Colour of pixel (x, y from the top) of a 24- or 32-bit bottom-up BMP.
inline Rgb bmp_pixel(const uint8_t* bmp, int x, int y) {
  qe_bitmap_fileheader file;
  qe_bitmap_infoheader info;
  qe_read_bitmap_structur(intptr_t(bmp), &file, &info);
  const int h = info.height < 0 ? -info.height : info.height;
  const size_t line = size_t(qe_calculate_bytesperline(info.width, info.bit_count));
  const uint8_t* row = bmp + file.offset + size_t(info.height < 0 ? y : h - 1 - y) * line;
  if (info.bit_count == 8) {
    const uint8_t* e = bmp + 54 + 4 * row[x];
    return {e[2], e[1], e[0]};
  }
  const uint8_t* p = row + size_t(x) * (info.bit_count / 8);
  return {p[2], p[1], p[0]};
}

// A PNG written with libpng directly: rows of `channels` bytes a pixel in the
// given colour type, optional palette (red, green, blue) and transparency.
inline Bytes make_png(int w, int h, int type, int depth, const std::vector<Bytes>& rows,
                      const std::vector<png_color>& palette = {}, const std::vector<uint8_t>& trns = {}) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, uint32_t(w), uint32_t(h), depth, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
  png_write_info(png, info);
  for (const auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The standard 16 colours of an icon_image in (blue, green, red, 0) entries.
inline std::array<uint8_t, 64> icon_palette() {
  static const uint32_t rgb[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                   0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  std::array<uint8_t, 64> p{};
  for (int i = 0; i < 16; i++) {
    p[4 * i] = uint8_t(rgb[i]);
    p[4 * i + 1] = uint8_t(rgb[i] >> 8);
    p[4 * i + 2] = uint8_t(rgb[i] >> 16);
  }
  return p;
}

// A 766-byte icon_image with header, palette and empty planes.
inline icon_image make_icon_image() {
  icon_image icon{};
  le16(icon.directory + 2, 1);
  le16(icon.directory + 4, 1);
  icon.entry[0] = 32;
  icon.entry[1] = 32;
  icon.entry[2] = 16;
  le16(icon.entry + 4, 1);
  le16(icon.entry + 6, 4);
  le32(icon.entry + 8, 744);
  le32(icon.entry + 12, 22);
  le32(icon.info, 40);
  le32(icon.info + 4, 32);
  le32(icon.info + 8, 64);
  le16(icon.info + 12, 1);
  le16(icon.info + 14, 4);
  const auto palette = icon_palette();
  std::memcpy(icon.palette, palette.data(), 64);
  return icon;
}

inline int icon_colour(const icon_image& icon, int i) { return (icon.colour[i / 2] >> (i % 2 ? 0 : 4)) & 15; }
inline void set_icon_colour(icon_image& icon, int i, int c) {
  const int shift = i % 2 ? 0 : 4;
  icon.colour[i / 2] = uint8_t((icon.colour[i / 2] & ~(15 << shift)) | (c << shift));
}

// Frees a block of the checked heap at the end of a scope.
struct HeapBlock {
  void* p;
  explicit HeapBlock(void* block) : p(block) {}
  ~HeapBlock() { qe_free(p); }
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  const uint8_t* bytes() const { return static_cast<const uint8_t*>(p); }
};

}  // namespace qe::test
