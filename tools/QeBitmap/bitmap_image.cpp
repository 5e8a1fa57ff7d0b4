// QeBitmap's working image.
#include "tools/QeBitmap/bitmap_image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "library/core/heap.h"
#include "library/images/bitmap.h"

namespace qe::bitmap {
namespace {

constexpr size_t kHeader = 54;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

constexpr std::array<Rgb, 16> kStandard = {{{0, 0, 0},
                                           {191, 0, 0},
                                           {0, 191, 0},
                                           {191, 191, 0},
                                           {0, 0, 191},
                                           {191, 0, 191},
                                           {0, 191, 191},
                                           {128, 128, 128},
                                           {192, 192, 192},
                                           {255, 0, 0},
                                           {0, 255, 0},
                                           {255, 255, 0},
                                           {0, 0, 255},
                                           {255, 0, 255},
                                           {0, 255, 255},
                                           {255, 255, 255}}};

int component_class(int v) { return v < 64 ? 0 : v <= 192 ? 128 : 255; }

// Index of a pixel of 1, 4, 8 bits in a source row.
int source_index(const uint8_t* row, int x, int bits) {
  switch (bits) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
    default: return row[x];
  }
}

}  // namespace

size_t Image::line() const { return size_t(qe_calculate_bytesperline(width, bits)); }

void Image::set_entry(int i, Rgb c) {
  table[4 * i] = c.b;
  table[4 * i + 1] = c.g;
  table[4 * i + 2] = c.r;
}

int Image::index(int x, int y) const {
  const uint8_t* r = row(y);
  return bits == 4 ? (r[x / 2] >> (x % 2 ? 0 : 4)) & 15 : r[x];
}

void Image::set_index(int x, int y, int i) {
  uint8_t* r = row(y);
  if (bits == 8) {
    r[x] = uint8_t(i);
    return;
  }
  const int shift = x % 2 ? 0 : 4;
  r[x / 2] = uint8_t((r[x / 2] & ~(15 << shift)) | ((i & 15) << shift));
}

Rgb Image::colour(int x, int y) const {
  if (bits != 24) return entry(index(x, y));
  const uint8_t* p = row(y) + 3 * size_t(x);
  return {p[2], p[1], p[0]};
}

void Image::set_colour(int x, int y, Rgb c) {
  uint8_t* p = row(y) + 3 * size_t(x);
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
}

Image make_image(int width, int height, int bits) {
  Image image;
  image.width = width;
  image.height = height;
  image.bits = bits;
  image.table.assign(bits == 4 ? 64 : bits == 8 ? 1024 : 0, 0);
  image.pixels.assign(image.line() * size_t(height), 0);
  image.colours_used = image.colours_important = bits == 4 ? 16 : bits == 8 ? 256 : 0;
  return image;
}

Image new_image() {
  Image image = make_image(64, 64, 8);
  std::fill(image.pixels.begin(), image.pixels.end(), 1);
  image.set_entry(1, {255, 255, 255});
  return image;
}

Bytes to_bmp(const Image& image) {
  const size_t offset = kHeader + image.table.size();
  Bytes out(offset + image.pixels.size(), 0);
  out[0] = 'B';
  out[1] = 'M';
  put32(&out[2], uint32_t(out.size()));
  put32(&out[10], uint32_t(offset));
  put32(&out[14], 40);
  put32(&out[18], uint32_t(image.width));
  put32(&out[22], uint32_t(image.height));
  put16(&out[26], 1);
  put16(&out[28], uint32_t(image.bits));
  put32(&out[34], uint32_t(image.pixels.size()));
  put32(&out[38], uint32_t(image.x_pels));
  put32(&out[42], uint32_t(image.y_pels));
  put32(&out[46], image.colours_used);
  put32(&out[50], image.colours_important);
  std::copy(image.table.begin(), image.table.end(), out.begin() + kHeader);
  std::copy(image.pixels.begin(), image.pixels.end(), out.begin() + long(offset));
  return out;
}

std::optional<Image> parse_bmp(const Bytes& data) {
  if (data.size() < kHeader || data[0] != 'B' || data[1] != 'M') return std::nullopt;
  const uint8_t* d = data.data();
  const uint64_t offset = le32(d + 10), info_size = le32(d + 14);
  const int64_t width = int32_t(le32(d + 18)), stated_height = int32_t(le32(d + 22));
  const int bits = le16(d + 28);
  const uint32_t compression = le32(d + 30);
  const bool top_down = stated_height < 0;
  const int64_t height = top_down ? -stated_height : stated_height;
  if (info_size < 40 || 14 + info_size > offset || offset > data.size()) return std::nullopt;
  if (width < 1 || width > kMaxLoadSide || height < 1 || height > kMaxLoadSide) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  if (compression != 0 && !(bits == 32 && compression == 3)) return std::nullopt;
  const uint64_t line = uint64_t(qe_calculate_bytesperline(long(width), bits));
  if (offset + line * uint64_t(height) > data.size()) return std::nullopt;

  // The table lies between the info header and the pixels; entries past it read black.
  const uint64_t table_at = 14 + info_size;
  uint64_t entries = 0;
  if (bits <= 8) {
    const uint64_t stated = le32(d + 46);
    entries = std::min<uint64_t>({stated && stated < (1u << bits) ? stated : 1u << bits, (offset - table_at) / 4});
  }
  auto table_colour = [&](int i) {
    if (uint64_t(i) >= entries) return Rgb{};
    const uint8_t* e = d + table_at + 4 * size_t(i);
    return Rgb{e[2], e[1], e[0]};
  };

  Image image = make_image(int(width), int(height), bits <= 4 ? 4 : bits == 8 ? 8 : 24);
  image.x_pels = int32_t(le32(d + 38));
  image.y_pels = int32_t(le32(d + 42));
  if (bits <= 4)
    for (int i = 0; i < 16; i++) image.set_entry(i, kStandard[size_t(i)]);
  if (bits == 8) std::copy(d + table_at, d + table_at + 4 * entries, image.table.begin());
  for (int y = 0; y < int(height); y++) {
    const uint8_t* src = d + offset + line * uint64_t(top_down ? height - 1 - y : y);
    for (int x = 0; x < int(width); x++) {
      if (bits <= 4)
        image.set_index(x, y, nearest_standard(table_colour(source_index(src, x, bits))));
      else if (bits == 8)
        image.set_index(x, y, src[x]);
      else
        image.set_colour(x, y, {src[x * (bits / 8) + 2], src[x * (bits / 8) + 1], src[x * (bits / 8)]});
    }
  }
  if (bits == 8) compact_table(image);
  return image;
}

std::optional<Image> decode_file_image(const Bytes& data, int format) {
  if (format != QE_IMAGE_PNG && format != QE_IMAGE_JPEG) return parse_bmp(data);
  long size = 0;
  void* bmp = format == QE_IMAGE_PNG ? qe_convert_png_to_bmp(data.data(), long(data.size()), &size, 0)
                                     : qe_convert_jpeg_to_bmp(data.data(), long(data.size()), &size, 0);
  if (!bmp) return std::nullopt;
  const auto* p = static_cast<const uint8_t*>(bmp);
  Bytes converted(p, p + (size > 0 ? size : 0));
  qe_free(bmp);
  return parse_bmp(converted);
}

Rgb standard_colour(int i) { return kStandard[size_t(i & 15)]; }

int nearest_standard(Rgb c) {
  if (c.r == c.g && c.g == c.b) return c.r < 80 ? 0 : c.r < 160 ? 7 : c.r < 220 ? 8 : 15;
  const int r = component_class(c.r), g = component_class(c.g), b = component_class(c.b);
  if (r == 0 && g == 0) return b == 255 ? 12 : 4;
  if (r == 0) return 2 + 4 * (b != 0) + (g == 255 ? 8 : 0);
  if (g != 0) return r == 255 ? 11 : 3;
  if (b != 0) return r == 255 ? 13 : 5;
  return r == 255 ? 9 : 1;
}

void compact_table(Image& image) {
  if (image.bits != 8 || image.table.size() != 1024) return;
  auto renumber = [&](const std::array<int, 256>& to) {
    for (int y = 0; y < image.height; y++)
      for (int x = 0; x < image.width; x++) image.set_index(x, y, to[size_t(image.index(x, y))]);
  };
  std::array<int, 256> to{};
  // 1. One entry for (254, 254, 254).
  int first_white = -1;
  for (int i = 0; i < 256; i++) {
    to[size_t(i)] = i;
    if (image.entry(i) == Rgb{254, 254, 254}) {
      if (first_white < 0) first_white = i;
      to[size_t(i)] = first_white;
    }
  }
  if (first_white >= 0) renumber(to);
  // 2. Used entries to the front in their order, the rest zero.
  std::array<bool, 256> used{};
  for (int y = 0; y < image.height; y++)
    for (int x = 0; x < image.width; x++) used[size_t(image.index(x, y))] = true;
  Bytes table(1024, 0);
  int n = 0;
  for (int i = 0; i < 256; i++) {
    if (!used[size_t(i)]) continue;
    std::memcpy(&table[4 * size_t(n)], &image.table[4 * size_t(i)], 4);
    to[size_t(i)] = n++;
  }
  renumber(to);
  // 3. Equal entries (all four bytes) merged, in the order of their first occurrence.
  Bytes distinct(1024, 0);
  int count = 0;
  for (int i = 0; i < 256; i++) {
    int j = 0;
    while (j < count && std::memcmp(&distinct[4 * size_t(j)], &table[4 * size_t(i)], 4) != 0) j++;
    if (j == count) std::memcpy(&distinct[4 * size_t(count++)], &table[4 * size_t(i)], 4);
    to[size_t(i)] = j;
  }
  image.table = distinct;
  renumber(to);
  // 4.
  image.colours_used = image.colours_important = uint32_t(count);
}

std::string header_text(const Bytes& bmp) {
  if (bmp.size() < kHeader) return {};
  const uint8_t* d = bmp.data();
  std::string text;
  char line[96];
  auto add = [&](const char* format, long v) {
    std::snprintf(line, sizeof line, format, v);
    text += line;
  };
  text += "BITMAPFILEHEADER:";
  add("\nbfType = 0x%lx", long(le16(d)));
  add("\nbfSize = %ld", long(le32(d + 2)));
  add("\nbfOffBits = %ld", long(le32(d + 10)));
  text += "\n\nBITMAPINFOHEADER:";
  add("\nbiSize = %ld", long(le32(d + 14)));
  add("\nbiWidth = %ld", long(int32_t(le32(d + 18))));
  add("\nbiHeight = %ld", long(int32_t(le32(d + 22))));
  add("\nbiPlanes = %ld", long(le16(d + 26)));
  add("\nbiBitCount = %ld", long(le16(d + 28)));
  add("\nbiCompression = %ld", long(le32(d + 30)));
  add("\nbiSizeImage = %ld", long(le32(d + 34)));
  add("\nbiXPelsPerMeter = %ld", long(int32_t(le32(d + 38))));
  add("\nbiYPelsPerMeter = %ld", long(int32_t(le32(d + 42))));
  add("\nbiClrUsed = %ld", long(le32(d + 46)));
  add("\nbiClrImportant = %ld", long(le32(d + 50)));
  if (le16(d + 28) > 8) return text;
  text += "\n\nCOLORS:";
  const uint64_t offset = le32(d + 10);
  // Only entries that lie inside the image are listed.
  const uint64_t entries = offset > kHeader ? (std::min<uint64_t>(offset, bmp.size()) - kHeader) / 4 : 0;
  for (uint64_t i = 0; i < entries; i++) {
    const uint8_t* e = d + kHeader + 4 * i;
    std::snprintf(line, sizeof line, "\n%ld:  (%ld,%ld,%ld,%ld)", long(i), long(e[2]), long(e[1]), long(e[0]),
                  long(e[3]));
    text += line;
  }
  return text;
}

}  // namespace qe::bitmap
