// Reduction of true-colour bitmaps to a palette (error diffusion), and the
// rewriting of BMP files to another depth.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "library/images/bitmap_internal.h"
#include "library/core/heap.h"
#include "library/files/files.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"

namespace qe::image {
namespace {

// Red, green, blue of the default palette.
constexpr uint32_t kDefaultRgb[kDefaultPaletteCount] = {
    0x000000, 0xBF0000, 0x00BF00, 0xB2B200, 0x0000BF, 0xBF00BF, 0x00BFBF, 0x808080, 0xBFBFBF, 0xFF0000,
    0x00FF00, 0xF8F800, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF, 0x660000, 0x006600, 0x666600, 0x000066,
    0x660066, 0x006666, 0xFF9999, 0x99FF99, 0xFFFF99, 0x9999FF, 0xFF99FF, 0x99FFFF, 0xE67300, 0xFFCC99,
    0xBF5F00, 0x663300, 0xE6E6E6, 0x4C4C4C, 0xF4F4F4, 0xD2D0C8, 0xFFE6E6, 0xE6FFE6, 0xFFFFE6, 0xE6E6FF,
    0xFFE6FF, 0xE6FFFF, 0xFFF2E6, 0xFFCCCC, 0xCCFFCC, 0xFFFFCC, 0xCCCCFF, 0xFFCCFF, 0xCCFFFF, 0xFF6666,
    0x66FF66, 0xCCCC00, 0x6666FF, 0xFF66FF, 0x66FFFF, 0x990000, 0x009900, 0x999900, 0x000099, 0x990099,
    0x009999, 0x333333, 0x666666, 0x999999, 0xB0B0B0, 0xCCCCCC, 0x994C00, 0xFFB266, 0xFFE6CC, 0x003366,
    0x004C99, 0x005FBF, 0x007FFF, 0x3399FF, 0x66B2FF, 0x99CCFF, 0xCCE6FF, 0xE6E6E6, 0x999999, 0xFFFFFF,
    0x646464, 0xE60000, 0x00E600, 0xE6E600, 0x3333FF, 0xE600E6, 0x00E6E6, 0xFF7F00, 0xE6F2FF, 0x006633,
    0x00994C, 0x00BF5F, 0x00E673, 0x00FF7F, 0x66FFB2, 0x99FFCC, 0xCCFFE6, 0xE6FFF2, 0x336600, 0x4C9900,
    0x5FBF00, 0x73E600, 0x7FFF00, 0xB2FF66, 0xCCFF99, 0xE6FFCC, 0xF2FFE6, 0x660033, 0x99004C, 0xBF005F,
    0xE60073, 0xFF007F, 0xFF66B2, 0xFF99CC, 0xFFCCE6, 0xFFE6F2, 0x330066, 0x4C0099, 0x5F00BF, 0x7F00FF,
    0x9933FF, 0xB266FF, 0xCC99FF, 0xE6CCFF, 0xF2E6FF, 0x330000, 0x003300, 0x000033, 0x001933, 0x003333,
    0x330033, 0x331900, 0x333300, 0x003319, 0x193300, 0x330019, 0x190033, 0x191919, 0x190000, 0x001900,
    0x000019, 0x000C19, 0x001919, 0x190019, 0x190C00, 0x191900, 0x00190C, 0x0C1900, 0x19000C, 0x0C0019,
};

uint8_t clamp_add(uint8_t value, int delta) { return uint8_t(std::clamp(int(value) + delta, 0, 255)); }

// Collects output lines and writes them in blocks of about 100,000 bytes.
class LineWriter {
 public:
  explicit LineWriter(int id) : id_(id) { buffer_.reserve(kBlock); }
  void put(const uint8_t* bytes, size_t n) {
    if (buffer_.size() + n > kBlock) flush();
    if (n > kBlock) {
      write(bytes, n);
      return;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + n);
  }
  bool flush() {
    write(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok_;
  }

 private:
  static constexpr size_t kBlock = 100000;
  void write(const uint8_t* bytes, size_t n) {
    if (n && qe_write(id_, bytes, long(n)) != long(n)) ok_ = false;
  }
  int id_;
  bool ok_ = true;
  std::vector<uint8_t> buffer_;
};

// Palette of at most 255 colours keyed by 15-bit colours; FE FE FE has its own slot.
struct PaletteBuilder {
  std::vector<int16_t> cache = std::vector<int16_t>(32769, -1);
  std::vector<uint8_t> entries;  // 4-byte entries
  static size_t key(const uint8_t* bgr) {
    if (bgr[0] == 0xFE && bgr[1] == 0xFE && bgr[2] == 0xFE) return 32768;
    return size_t(bgr[2] >> 3) << 10 | size_t(bgr[1] >> 3) << 5 | size_t(bgr[0] >> 3);
  }
  // False once 256 or more entries would be needed (the image is dithered then).
  bool add(const uint8_t* bgr) {
    int16_t& slot = cache[key(bgr)];
    if (slot >= 0) return true;
    if (entries.size() / 4 + 1 >= 256) return false;
    slot = int16_t(entries.size() / 4);
    entries.insert(entries.end(), {bgr[0], bgr[1], bgr[2], 0});
    return true;
  }
  [[nodiscard]] uint8_t index(const uint8_t* bgr) const { return uint8_t(cache[key(bgr)]); }
};

// Creates the file anew as a BMP of `bits` (8 with `palette`, else 24) with the
// source's size and row order; fill(y, row) gives stored line y.
template <typename Fill>
int write_bmp_lines(const char* path, const BmpView& bmp, int bits, const std::vector<uint8_t>& palette, Fill fill) {
  const size_t line = size_t(bytes_per_line(bmp.width, bits));
  qe_bitmap_fileheader file = bmp.file;
  qe_bitmap_infoheader info = bmp.info;
  info.bit_count = uint16_t(bits);
  info.compression = 0;
  info.image_size = uint32_t(line * size_t(bmp.height));
  info.colors_used = info.colors_important = bits == 8 ? 256 : 0;
  file.type = 0x4D42;
  file.offset = uint32_t(kHeaderSize + palette.size());
  file.size = file.offset + info.image_size;
  const int id = qe_creatA(path, 0x600);
  if (id < 0) return -1;
  uint8_t head[kHeaderSize];
  write_header(head, file, info);
  LineWriter out(id);
  out.put(head, sizeof head);
  out.put(palette.data(), palette.size());
  std::vector<uint8_t> row(line, 0);
  for (int y = 0; y < bmp.height; y++) {
    fill(y, row.data());
    out.put(row.data(), line);
  }
  const bool ok = out.flush();
  return qe_close(id) >= 0 && ok ? 0 : -1;
}

int write_converted(const char* path, const BmpView& bmp, int bits) {
  const int src_bpp = bmp.bit_count / 8;
  if (bits == 8) {
    PaletteBuilder builder;
    bool fits = true;
    for (int y = 0; y < bmp.height && fits; y++)
      for (int x = 0; x < bmp.width && fits; x++) fits = builder.add(bmp.stored_line(y) + size_t(x) * src_bpp);
    if (!fits) {
      // Too many colours: the dithered bitmap is written instead.
      size_t size = 0;
      uint8_t* dithered = dither(bmp, 8, default_palette(), kDefaultPaletteCount, &size);
      if (!dithered) return -1;
      const int id = qe_creatA(path, 0x600);
      const bool ok = id >= 0 && qe_write(id, dithered, int(size)) == int(size);
      if (id >= 0) qe_close(id);
      qe_free(dithered);
      return ok ? 0 : -1;
    }
    std::vector<uint8_t> palette = std::move(builder.entries);
    palette.resize(kPalette8Size, 0);
    return write_bmp_lines(path, bmp, 8, palette, [&](int y, uint8_t* row) {
      const uint8_t* src = bmp.stored_line(y);
      for (int x = 0; x < bmp.width; x++) row[x] = builder.index(src + size_t(x) * src_bpp);
    });
  }
  // To 24 bits: through the palette, or by dropping the fourth byte.
  static const uint8_t black[4] = {};
  return write_bmp_lines(path, bmp, 24, {}, [&](int y, uint8_t* row) {
    const uint8_t* src = bmp.stored_line(y);
    for (int x = 0; x < bmp.width; x++) {
      const uint8_t* bgr = src + size_t(x) * src_bpp;
      if (bmp.bit_count <= 8) {
        const int shift = 8 - bmp.bit_count - (x * bmp.bit_count) % 8;
        const size_t index = (src[size_t(x) * bmp.bit_count / 8] >> shift) & ((1 << bmp.bit_count) - 1);
        bgr = index < bmp.palette_count ? bmp.palette + 4 * index : black;
      }
      std::memcpy(row + 3 * size_t(x), bgr, 3);
    }
  });
}

}  // namespace

const uint8_t* default_palette() {
  static const std::array<uint8_t, 4 * kDefaultPaletteCount> table = [] {
    std::array<uint8_t, 4 * kDefaultPaletteCount> t{};
    for (int i = 0; i < kDefaultPaletteCount; i++) {
      t[4 * i] = uint8_t(kDefaultRgb[i]);
      t[4 * i + 1] = uint8_t(kDefaultRgb[i] >> 8);
      t[4 * i + 2] = uint8_t(kDefaultRgb[i] >> 16);
    }
    return t;
  }();
  return table.data();
}

int nearest_entry(const uint8_t* palette, int count, int r, int g, int b) {
  int best = 0, best_distance = 195076;
  for (int i = 0; i < count; i++) {
    if (i == 35 || (i >= 77 && i <= 80)) continue;
    const uint8_t* e = palette + 4 * i;
    const int db = b - e[0], dg = g - e[1], dr = r - e[2];
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) best = i, best_distance = distance;
  }
  return best;
}

uint8_t* dither(const BmpView& bmp, int bits, const uint8_t* palette, int count, size_t* out_size) {
  if ((bmp.bit_count != 24 && bmp.bit_count != 32) || bits != 8) return nullptr;
  if (!palette || count <= 0) palette = default_palette(), count = kDefaultPaletteCount;
  count = std::min(count, 256);  // an index is one byte
  size_t size = 0;
  uint8_t* out = new_bmp(bmp.width, bmp.height, 8, bmp.top_down, 0, &size);
  if (!out) return nullptr;
  // Header of the source with the new depth and sizes.
  qe_bitmap_fileheader file;
  qe_bitmap_infoheader info;
  read_header(out, file, info);
  info = bmp.info;
  info.bit_count = 8;
  info.compression = 0;
  info.image_size = uint32_t(size - kHeaderSize - kPalette8Size);
  info.x_pels_per_meter = info.y_pels_per_meter = 0;
  info.colors_used = info.colors_important = 256;
  write_header(out, file, info);
  std::memcpy(out + kHeaderSize, palette, size_t(count) * 4);

  const int bpp = bmp.bit_count / 8;
  std::vector<uint8_t> work(bmp.pixels, bmp.pixels + bmp.line * size_t(bmp.height));
  const size_t line8 = size_t(bytes_per_line(bmp.width, 8));
  uint8_t* target = out + kHeaderSize + kPalette8Size;
  for (int y = 0; y < bmp.height; y++) {
    uint8_t* row = work.data() + size_t(y) * bmp.line;
    uint8_t* next = y + 1 < bmp.height ? row + bmp.line : nullptr;
    for (int x = 0; x < bmp.width; x++) {
      uint8_t* p = row + size_t(x) * bpp;
      const int index = nearest_entry(palette, count, p[2], p[1], p[0]);
      target[size_t(y) * line8 + size_t(x)] = uint8_t(index);
      const uint8_t* e = palette + 4 * index;
      const bool right = x + 1 < bmp.width;
      for (int c = 0; c < 3; c++) {
        const int error = int(p[c]) - int(e[c]);
        if (right) p[bpp + c] = clamp_add(p[bpp + c], (error * 7) >> 4);
        if (!next) continue;
        uint8_t* below = next + size_t(x) * bpp + c;
        if (x > 0) below[-bpp] = clamp_add(below[-bpp], (error * 3) >> 4);
        below[0] = clamp_add(below[0], (error * 5) >> 4);
        if (right) below[bpp] = clamp_add(below[bpp], error >> 4);
      }
    }
  }
  *out_size = size;
  return out;
}

}  // namespace qe::image

using namespace qe::image;

QE_API void* qe_dither(const void* bmp, int bit_count, const void* palette, int palette_count) {
  if (!bmp || !_qe_addr_check(intptr_t(bmp))) return nullptr;
  // The caller vouches for the bytes its header states.
  const auto* p = static_cast<const uint8_t*>(bmp);
  const int64_t stated = stated_size(p, SIZE_MAX);
  if (image_type(p, SIZE_MAX) != QE_IMAGE_BMP || stated < int64_t(kHeaderSize)) return nullptr;
  auto view = parse_bmp(Bytes(p, size_t(stated)));
  if (!view) return nullptr;
  size_t size = 0;
  return dither(*view, bit_count, static_cast<const uint8_t*>(palette), palette_count, &size);
}

QE_API int qe_convert_bitmapA(const char* path, int bit_count) {
  if (!path || (bit_count != 8 && bit_count != 24)) return -1;
  const std::vector<uint8_t> data = read_whole(qe_openA(path, 0x400));
  auto bmp = parse_bmp(data);
  if (!bmp) return -1;
  if (bmp->bit_count == bit_count) return 0;
  if (bit_count == 8 && bmp->bit_count != 24 && bmp->bit_count != 32) return -1;
  if (bit_count == 24 && bmp->bit_count == 16) return -1;
  return write_converted(path, *bmp, bit_count);
}
