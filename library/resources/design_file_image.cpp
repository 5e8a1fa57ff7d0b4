// Measuring the symbol images of a design file. Symbols follow one another without a
// length field, so each one's length comes from its own header: an icon directory, a
// BMP header or a vector object's structure. Every read here stays inside avail.
#include <cstring>

#include "library/resources/design_file.h"
#include "library/resources/design_file_internal.h"

namespace qe::design {
namespace {

constexpr int64_t kBeyond = -1;

bool is_letter(uint8_t c, char upper) { return c == uint8_t(upper) || c == uint8_t(upper + 32); }

bool looks_like_bmp(const uint8_t* p, size_t avail) {
  if (avail < 2) return false;
  return (is_letter(p[0], 'B') && is_letter(p[1], 'M')) ||
         (is_letter(p[0], 'M') && is_letter(p[1], 'B'));
}

bool looks_like_icon(const uint8_t* p, size_t avail) {
  return avail >= 19 && p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0 && p[4] != 0 &&
         p[5] == 0 && p[18] >= 22;
}

int64_t bytes_per_line(int64_t w, int bits) {
  switch (bits) {
    case 1: return (w + 31) / 32 * 4;
    case 4: return (w + 7) / 8 * 4;
    case 8: return (w + 3) & ~int64_t(3);
    case 15:
    case 16: return (2 * w + 3) & ~int64_t(3);
    case 24: return (3 * w + 3) & ~int64_t(3);
    case 32: return 4 * w;
    default: return w;
  }
}

// File size as the bitmap reader recomputes it: bytes per line x height + data offset.
int64_t bmp_length(const uint8_t* p, size_t avail) {
  if (avail < 54) return kBeyond;
  uint32_t offset = load_le32(p + 10);
  if (offset > 0xFFFF) offset = load_be32(p + 10);
  const uint8_t* info = p + 14;
  bool swap = load_le16(info + 14) > 32;
  int64_t width = int32_t(swap ? load_be32(info + 4) : load_le32(info + 4));
  int64_t height = int32_t(swap ? load_be32(info + 8) : load_le32(info + 8));
  int bits = swap ? load_be16(info + 14) : load_le16(info + 14);
  if (width < 0) return kBeyond;
  if (height < 0) height = -height;  // top-down rows
  int64_t line = bytes_per_line(width, bits);
  if (height != 0 && line > int64_t(avail) / height) return kBeyond;
  int64_t n = line * height + offset;
  return n > int64_t(avail) ? kBeyond : n;
}

// The end of the furthest image over all directory entries.
int64_t icon_length(const uint8_t* p, size_t avail) {
  int count = int8_t(p[4]);
  if (count <= 0) return 0;
  if (6 + size_t(count) * 16 > avail) return kBeyond;
  int64_t end = 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = p + 6 + i * 16;
    uint32_t size = load_le32(e + 8);
    uint32_t offset = load_le32(e + 12);
    if (size > 0xFFFFFF) {
      size = load_be32(e + 8);
      offset = load_be32(e + 12);
    }
    int64_t last = int64_t(offset) + size;
    if (last > end) end = last;
  }
  return end > int64_t(avail) ? kBeyond : end;
}

// The vector-object size check: header, element lists with their payloads, and the
// background record when the flags announce one.
int64_t vector_length(const uint8_t* p, size_t avail, bool swap) {
  auto word = [&](size_t at) { return int32_t(swap ? load_be32(p + at) : load_le32(p + at)); };
  const int64_t limit = int64_t(avail);
  if (avail < 52) return kBeyond;
  int64_t pos = 52;
  int32_t lists = word(40);
  for (int32_t l = 0; l < lists; ++l) {
    if (pos + 48 > limit) return kBeyond;
    int32_t count = word(size_t(pos) + 40);
    if (count < 0) return 0;
    int64_t elements = pos + 48;
    pos = elements + int64_t(count) * 12;
    if (pos > limit) return kBeyond;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* e = p + elements + i * 12;
      if (e[0] & 0x80) return 0;
      switch (e[0] & 0x3F) {
        case 6:
        case 29:
        case 37: {
          const void* end = std::memchr(p + pos, 0, size_t(limit - pos));
          if (!end) return kBeyond;
          pos = static_cast<const uint8_t*>(end) - p + 1;
          break;
        }
        case 25: {
          int32_t n = word(size_t(elements + i * 12 + 8));
          if (n < 0) return 0;
          pos += n;
          if (pos > limit) return kBeyond;
          break;
        }
        default: break;
      }
    }
  }
  // A background only counts when data follow the lists.
  if ((word(24) & 1) && pos < limit) {
    if (pos + 28 > limit) return kBeyond;
    uint32_t n = swap ? load_be32(p + pos + 20) : load_le32(p + pos + 20);
    pos += 28 + int64_t(n);
    if (pos > limit) return kBeyond;
  }
  return pos;
}

}  // namespace

int64_t image_length(const uint8_t* p, size_t avail) {
  if (!p) return 0;
  // PNG, JPEG and GIF data carry no length of their own.
  if (avail >= 4 && p[0] == 0x89 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G') return 0;
  if (avail >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return 0;
  if (looks_like_bmp(p, avail)) return bmp_length(p, avail);
  if (avail >= 3 && is_letter(p[0], 'G') && is_letter(p[1], 'I') && is_letter(p[2], 'F')) return 0;
  if (looks_like_icon(p, avail)) return icon_length(p, avail);
  if (avail >= 8) {
    bool swap = load_le32(p) > 0xFFFF;
    uint32_t header_size = swap ? load_be32(p + 4) : load_le32(p + 4);
    if (header_size == 52) return vector_length(p, avail, swap);
  }
  return 0;
}

void default_icon_header(uint8_t* out) {
  static const uint8_t kPalette[16][3] = {  // red, green, blue
      {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
      {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
      {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  std::memset(out, 0, QE_DESIGN_ICON_HEADER_SIZE);
  store_le16(out + 2, 1);  // type icon
  store_le16(out + 4, 1);  // one image
  uint8_t* e = out + 6;
  e[0] = 32;
  e[1] = 32;
  e[2] = 16;
  store_le16(e + 4, 1);                             // planes
  store_le16(e + 6, 4);                             // bits per pixel
  store_le32(e + 8, QE_DESIGN_ICON_SIZE - 22);      // data size
  store_le32(e + 12, 22);                           // data offset
  uint8_t* b = out + 22;
  store_le32(b, 40);
  store_le32(b + 4, 32);
  store_le32(b + 8, 64);  // colour plane and mask
  store_le16(b + 12, 1);
  store_le16(b + 14, 4);
  store_le32(b + 20, 512 + 128);
  for (int i = 0; i < 16; ++i) {
    uint8_t* c = out + 62 + i * 4;
    c[0] = kPalette[i][2];
    c[1] = kPalette[i][1];
    c[2] = kPalette[i][0];
  }
}

}  // namespace qe::design

extern "C" QE_API long qe_design_image_size(const void* data, long avail) {
  if (!data || avail <= 0) return 0;
  return long(qe::design::image_length(static_cast<const uint8_t*>(data), size_t(avail)));
}
