// Conversions between BMP and the PNG and JPEG codecs, and from icon files to BMP.
#include <algorithm>
#include <cstring>
#include <vector>

#include "library/images/bitmap_internal.h"
#include "library/core/heap.h"
#include "library/files/files.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"

namespace qe::image {
namespace {

constexpr uint8_t kEntryMarker = 0x0C;
constexpr uint8_t kExitMarker = 0x9D;

using Decoder = int (*)(const void*, long, image_buffer*);
using Encoder = long (*)(void*, long, const image_buffer*, int);

unsigned hex(const void* p) { return unsigned(uintptr_t(p)); }

void* decode_to_bmp(const char* name, Decoder decoder, const void* data, long size, long* out_size, int flags) {
  qe_write_protoA("%c%s(data=0x%x,size=%d,flags=0x%x", kEntryMarker, name, hex(data), int(size), unsigned(flags));
  if (out_size) *out_size = 0;
  uint8_t* bmp = nullptr;
  size_t bmp_size = 0;
  if (data && size > 0) {
    image_buffer image{};
    image.width = wanted_size().width;
    image.height = wanted_size().height;
    if (decoder(data, size, &image) == 1) {
      bmp = bmp_from_image(image, &bmp_size);
      qe_write_protoA("qe_write_bmp(data=0x%x,size=%d", hex(bmp), int(bmp_size));
      decoder(nullptr, 0, &image);
    }
  }
  if (out_size) *out_size = long(bmp_size);
  qe_write_protoA("%cret = 0x%x, size=%d", kExitMarker, hex(bmp), int(bmp_size));
  return bmp;
}

void* encode_bmp(const char* name, const char* writer, Encoder encoder, const void* data, long size,
                 long* out_size, int flags) {
  qe_write_protoA("%c%s(data=0x%x,size=%d,flags=0x%x", kEntryMarker, name, hex(data), int(size), unsigned(flags));
  if (out_size) *out_size = 0;
  void* result = nullptr;
  long written = 0;
  auto bmp = data && size > 0 ? parse_bmp(Bytes(static_cast<const uint8_t*>(data), size_t(size))) : std::nullopt;
  image_buffer image{};
  std::vector<uint8_t*> rows;
  std::vector<uint8_t> palette;
  if (bmp && image_from_bmp(*bmp, image, rows, palette)) {
    // Room for codec framing even on data that does not compress.
    const uint64_t capacity = uint64_t(image.image_size) + uint64_t(image.image_size) / 32 + 2000;
    std::vector<uint8_t> out;
    if (capacity < 0x7FFFFFF0u && (out.resize(size_t(capacity)), true)) {
      written = encoder(out.data(), long(capacity), &image, flags);
      qe_write_protoA("%s(data=0x%x,size=%d", writer, hex(out.data()), int(written));
      if (written > 0) result = heap_copy(Bytes(out.data(), size_t(written)));
      if (!result) written = 0;
    }
  }
  if (out_size) *out_size = written;
  qe_write_protoA("%cret = 0x%x, size=%d", kExitMarker, hex(result), int(written));
  return result;
}

// In-memory layout of a 766-byte icon image: first pixel in the low mask bit.
uint8_t* icon_image_to_bmp(const uint8_t* icon, size_t* out_size) {
  uint8_t* bmp = new_bmp(32, 32, 32, false, 0, out_size);
  if (!bmp) return nullptr;
  const uint8_t* colours = icon + 62;
  const uint8_t* plane = icon + 126;
  const uint8_t* mask = icon + 638;
  uint8_t* out = bmp + kHeaderSize;
  for (int i = 0; i < 32 * 32; i++, out += 4) {
    if (mask[i / 8] & (1 << (i % 8))) continue;
    const int index = (plane[i / 2] >> (i % 2 ? 0 : 4)) & 15;
    std::memcpy(out, colours + 4 * index, 3);
    out[3] = 255;
  }
  return bmp;
}

}  // namespace

uint8_t* bmp_from_image(const image_buffer& image, size_t* out_size) {
  const int bits = image.bit_count;
  if ((bits != 8 && bits != 24 && bits != 32) || !image.rows) return nullptr;
  uint8_t* bmp = new_bmp(image.width, image.height, bits, false, 0, out_size);
  if (!bmp) return nullptr;
  uint8_t* pixels = bmp + kHeaderSize;
  if (bits == 8) {
    const int count = image.palette_count > 0 && image.palette_count <= 256 ? image.palette_count : 256;
    for (int i = 0; i < count && image.palette; i++) {
      pixels[4 * i] = image.palette[3 * i + 2];
      pixels[4 * i + 1] = image.palette[3 * i + 1];
      pixels[4 * i + 2] = image.palette[3 * i];
    }
    pixels += kPalette8Size;
  }
  const size_t line = size_t(bytes_per_line(image.width, bits));
  const size_t used = size_t(image.width) * size_t(bits / 8);
  for (int32_t y = 0; y < image.height; y++)
    std::memcpy(pixels + size_t(image.height - 1 - y) * line, image.rows[y], used);
  return bmp;
}

bool image_from_bmp(const BmpView& bmp, image_buffer& image, std::vector<uint8_t*>& rows,
                    std::vector<uint8_t>& palette_rgb) {
  const int bits = bmp.bit_count;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  if (uint64_t(bmp.line) * uint64_t(bmp.height) > 0x7FFFFFF0u) return false;
  rows.resize(size_t(bmp.height));
  for (int y = 0; y < bmp.height; y++) rows[size_t(y)] = const_cast<uint8_t*>(bmp.shown_line(y));
  palette_rgb.assign(768, 0);
  for (size_t i = 0; i < bmp.palette_count; i++) {
    palette_rgb[3 * i] = bmp.palette[4 * i + 2];
    palette_rgb[3 * i + 1] = bmp.palette[4 * i + 1];
    palette_rgb[3 * i + 2] = bmp.palette[4 * i];
  }
  image = image_buffer{};
  image.width = bmp.width;
  image.height = bmp.height;
  image.bit_count = bits;
  image.palette_count = int32_t(bmp.palette_count);
  image.top_down = bmp.top_down ? 1 : 0;
  image.bytes_per_line = int32_t(bmp.line);
  image.image_size = int32_t(bmp.line * size_t(bmp.height));
  image.palette = palette_rgb.data();
  image.rows = rows.data();
  image.pixels = const_cast<uint8_t*>(bmp.pixels);
  return true;
}

uint8_t* icon_to_bmp(Bytes data, size_t* out_size, int* chosen, int flags) {
  *out_size = 0;
  const uint8_t* d = data.data();
  const size_t n = data.size();
  if (image_type(d, n) != QE_IMAGE_ICON_FILE) return nullptr;
  const int wanted = (flags & 0xFF) ? (flags & 0xFF) : 256;
  int best = -1, best_width = -1;
  for (int i = 0; i < icon_entry_count(d, n); i++) {
    auto e = icon_entry(d, n, i);
    if (!e || e->data_offset < 22 || e->data_offset >= n) break;
    const int width = e->width ? e->width : 256;
    if (width == wanted) {
      best = i;
      break;
    }
    if (width > best_width) best = i, best_width = width;
  }
  if (chosen) *chosen = best;
  if (best < 0) return nullptr;
  const qe_icon_entry e = *icon_entry(d, n, best);
  const uint8_t* entry = d + e.data_offset;
  const size_t length = std::min<size_t>(e.data_size, n - e.data_offset);

  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(entry, 0, length));
  const size_t text = zero ? size_t(zero - entry) : length;
  static constexpr uint8_t kPngTag[] = {'P', 'N', 'G'};
  if (std::search(entry, entry + text, kPngTag, kPngTag + 3) != entry + text) {
    long size = 0;
    void* bmp = qe_convert_png_to_bmp(entry, long(length), &size, 0);
    *out_size = size_t(size);
    return static_cast<uint8_t*>(bmp);
  }
  if (n == 766 && best == 0 && e.data_offset == 22 && e.data_size == 744 && e.width == 32 && e.height == 32)
    return icon_image_to_bmp(d, out_size);
  if (length >= 40 && le32(entry) == 40 && le16(entry + 14) == 32) {
    const int32_t w = e.width ? e.width : 256, h = e.height ? e.height : 256;
    if (length < 40 + uint64_t(w) * uint64_t(h) * 4) return nullptr;
    const size_t size = length + 14;
    auto* bmp = static_cast<uint8_t*>(qe_alloc(long(size)));
    if (!bmp) return nullptr;
    std::memcpy(bmp + 14, entry, length);
    qe_bitmap_fileheader file{0x4D42, uint32_t(size), 0, 0, uint32_t(kHeaderSize)};
    qe_bitmap_infoheader info;
    qe_bitmap_fileheader ignored;
    uint8_t head[kHeaderSize];
    std::memcpy(head + 14, entry, 40);
    std::memset(head, 0, 14);
    read_header(head, ignored, info);
    info.width = w;
    info.height = h;
    info.compression = 0;
    info.image_size = uint32_t(w) * uint32_t(h) * 4;
    write_header(bmp, file, info);
    *out_size = size;
    return bmp;
  }
  return nullptr;
}

}  // namespace qe::image

using namespace qe::image;

QE_API void* qe_convert_png_to_bmp(const void* data, long size, long* out_size, int flags) {
  return decode_to_bmp("qe_convert_png_to_bmp", qe_read_png, data, size, out_size, flags);
}

QE_API void* qe_convert_jpeg_to_bmp(const void* data, long size, long* out_size, int flags) {
  return decode_to_bmp("qe_convert_jpeg_to_bmp", qe_read_jpeg, data, size, out_size, flags);
}

QE_API void* qe_convert_bmp_to_png(const void* data, long size, long* out_size, int flags) {
  return encode_bmp("qe_convert_bmp_to_png", "qe_write_png", qe_write_png, data, size, out_size, flags);
}

QE_API void* qe_convert_bmp_to_jpeg(const void* data, long size, long* out_size, int flags) {
  return encode_bmp("qe_convert_bmp_to_jpeg", "qe_write_jpeg", qe_write_jpeg, data, size, out_size, flags);
}

QE_API void* qe_convert_icon_to_bmp(const void* icon_file, long size, long* out_size, int* entry, int flags) {
  size_t n = 0;
  uint8_t* bmp = nullptr;
  if (entry) *entry = -1;
  if (icon_file && size > 0) bmp = icon_to_bmp(Bytes(static_cast<const uint8_t*>(icon_file), size_t(size)), &n, entry, flags);
  if (out_size) *out_size = long(n);
  return bmp;
}
