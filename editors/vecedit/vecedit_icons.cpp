#include "editors/vecedit/vecedit_icons.h"

#include <algorithm>
#include <cstring>

#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_render.h"
#include "library/Sarvint9.h"
#include "library/vectors/vector.h"

namespace qe::vecedit {

namespace {

constexpr long kBitmapEntryExtra = 104;  // info header and 16-colour palette
constexpr long kPaletteBytes = 64;

long integer_sqrt(long v) {
  long r = 0;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void put16(uint8_t* p, uint32_t v) { p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8); }

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

int icon_size_bit(int side) {
  switch (side) {
    case 16: return kIcon16;
    case 32: return kIcon32;
    case 48: return kIcon48;
    case 64: return kIcon64;
    case 72: return kIcon72;
    case 96: return kIcon96;
    case 128: return kIcon128;
    case 256: return kIcon256;
    default: return 0;
  }
}

long vecedit_icon_entry(std::vector<uint8_t>& data, qe_icon_entry* entry, const void* bmp, long bmp_size,
                        uint32_t offset) {
  *entry = {};
  BitmapSize dims{};
  if (!bmp_dimensions(bmp, bmp_size, &dims)) return 0;
  qe_bitmap_fileheader file{};
  qe_bitmap_infoheader info{};
  const auto* bytes = static_cast<const uint8_t*>(bmp);
  std::memcpy(&file, bytes, sizeof file);
  std::memcpy(&info, bytes + sizeof file, sizeof info);
  const int bits = info.bit_count;
  if ((dims.width <= 32 || dims.height <= 32) && bits != 32) {
    const long image = qe_calculate_bytesperline(dims.width, bits) * dims.height;
    info.size = 40, info.height = 2 * dims.height, info.image_size = static_cast<uint32_t>(image);
    const size_t at = data.size();
    data.resize(at + static_cast<size_t>(image + kBitmapEntryExtra), 0);
    std::memcpy(data.data() + at, &info, sizeof info);
    // The palette is what lies between the headers and the pixels; a picture
    // without one gets zeros, never its own pixels.
    const long palette = std::clamp<long>(static_cast<long>(file.offset) - QE_BMP_HEADER_SIZE, 0, kPaletteBytes);
    std::memcpy(data.data() + at + sizeof info, bytes + QE_BMP_HEADER_SIZE, static_cast<size_t>(palette));
    std::memcpy(data.data() + at + kBitmapEntryExtra, bytes + file.offset, static_cast<size_t>(image));
    *entry = {static_cast<uint8_t>(dims.width),
              static_cast<uint8_t>(dims.height),
              16,
              0,
              0,
              static_cast<uint16_t>(bits),
              static_cast<uint32_t>(image + kBitmapEntryExtra),
              offset};
    return image + kBitmapEntryExtra;
  }
  long png_size = 0;
  void* png = qe_convert_bmp_to_png(bmp, dims.size, &png_size, 25600);
  if (!png || png_size <= 0) {
    if (png) qe_free(png);
    return 0;
  }
  const auto* p = static_cast<const uint8_t*>(png);
  data.insert(data.end(), p, p + png_size);
  qe_free(png);
  *entry = {static_cast<uint8_t>(dims.width),
            static_cast<uint8_t>(dims.height),
            0,
            0,
            1,
            32,
            static_cast<uint32_t>(png_size),
            offset};
  return png_size;
}

long vecedit_vector_icon_entry(std::vector<uint8_t>& data, qe_icon_entry* entry, vector_object* object,
                               uint32_t offset) {
  *entry = {};
  const long n = object ? vecedit_save(nullptr, object, 0) : -1;
  if (n <= 0) return 0;
  // A square of 32-bit pixels large enough for the image, one column wider
  // than high, so that readers find the object behind the last entry.
  const long s = integer_sqrt(n / 4);
  const long line = qe_calculate_bytesperline((s + 2) / 8, 8);
  const long area = (line + 4 * (s + 2)) * (s + 1);
  auto* work = static_cast<uint8_t*>(qe_alloc(QE_BMP_HEADER_SIZE + area));
  if (!work) return 0;
  qe_bitmap_fileheader file{0x4D42, static_cast<uint32_t>(area + QE_BMP_HEADER_SIZE), 0, 0, QE_BMP_HEADER_SIZE};
  qe_bitmap_infoheader info{};
  info.size = 40, info.width = static_cast<int32_t>(s + 2), info.height = static_cast<int32_t>(2 * (s + 1));
  info.planes = 1, info.bit_count = 32;
  long got = 0;
  if (qe_write_bitmap_structur(reinterpret_cast<intptr_t>(work), &file, &info) == QE_BMP_HEADER_SIZE &&
      vecedit_save(work + QE_BMP_HEADER_SIZE, object, QE_VO_SAVE_MEMORY) == n) {
    data.insert(data.end(), work + sizeof file, work + QE_BMP_HEADER_SIZE + area);
    *entry = {static_cast<uint8_t>(s + 2),
              static_cast<uint8_t>(s + 1),
              0,
              0,
              1,
              32,
              static_cast<uint32_t>(area + 40),
              offset};
    got = area + 40;
  }
  qe_free(work);
  return got;
}

std::vector<uint8_t> icon_file_bytes(const std::vector<qe_icon_entry>& entries, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out(kIconDirectory + kIconEntrySize * entries.size(), 0);
  put16(out.data() + 2, 1);
  put16(out.data() + 4, static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const qe_icon_entry& e = entries[i];
    uint8_t* d = out.data() + kIconDirectory + kIconEntrySize * i;
    d[0] = e.width, d[1] = e.height, d[2] = e.color_count, d[3] = e.reserved;
    put16(d + 4, e.planes), put16(d + 6, e.bit_count), put32(d + 8, e.data_size), put32(d + 12, e.data_offset);
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

int vecedit_icon_sizes(const uint8_t* image, long size) {
  if (!image || size < kIconDirectory) return 0;
  // The count's low byte, signed: 0x80 and above name no entries.
  const int count = static_cast<int8_t>(image[4]);
  int info = 0;
  for (int i = 0; i < count; ++i) {
    const long at = kIconDirectory + static_cast<long>(kIconEntrySize) * i;
    if (at + kIconEntrySize > size) break;
    const uint8_t* e = image + at;
    const int width = e[0], height = e[1], bits = le16(e + 6);
    if (bits == 32 && width == height) info |= icon_size_bit(width ? width : 256);
    if (i == count - 1 && width > height) info |= kIconVector;
    if (bits == 4 && width == 32 && height == 32) info |= kIcon32x4;
  }
  return info;
}

}  // namespace qe::vecedit
