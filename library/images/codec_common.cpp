// Decoded-image storage and scaling for the codecs.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "library/images/codec_internal.h"

namespace qe::codec {

bool allocate(image_buffer& image, int32_t width, int32_t height, int bits, int palette_count) {
  if (width <= 0 || height <= 0 || (bits != 8 && bits != 24 && bits != 32)) return false;
  const uint64_t line = (uint64_t(bits) * uint64_t(width) + 31) / 32 * 4;
  if (line > kMaxImageBytes / uint64_t(height)) return false;
  const uint64_t pixels = line * uint64_t(height);
  const uint64_t table = uint64_t(height) * sizeof(uint8_t*);
  const uint64_t total = table + 768 + pixels;
  auto* block = static_cast<uint8_t*>(std::calloc(1, size_t(total)));
  if (!block) return false;
  image.width = width;
  image.height = height;
  image.bit_count = bits;
  image.palette_count = bits <= 8 ? palette_count : 0;
  image.top_down = 1;
  image.bytes_per_line = int32_t(line);
  image.image_size = int32_t(pixels);
  image.rows = reinterpret_cast<uint8_t**>(block);
  image.palette = block + table;
  image.pixels = block + table + 768;
  for (int32_t y = 0; y < height; y++) image.rows[y] = image.pixels + uint64_t(y) * line;
  return true;
}

void release(image_buffer& image) {
  std::free(image.rows);
  image = image_buffer{};
}

void target_size(int32_t own_w, int32_t own_h, int32_t want_w, int32_t want_h, int32_t& w, int32_t& h) {
  w = own_w;
  h = own_h;
  if (want_w <= 0 && want_h <= 0) return;
  // Scale factor = the smaller of the two ratios given, never above 1.
  double f = 1.0;
  if (want_w > 0 && want_w < own_w) f = double(want_w) / own_w;
  if (want_h > 0 && want_h < own_h) f = std::min(f, double(want_h) / own_h);
  w = std::max<int32_t>(1, int32_t(own_w * f + 0.5));
  h = std::max<int32_t>(1, int32_t(own_h * f + 0.5));
}

bool scale(image_buffer& image, int32_t w, int32_t h) {
  if (w == image.width && h == image.height) return true;
  image_buffer out{};
  if (!allocate(out, w, h, image.bit_count, image.palette_count)) return false;
  std::memcpy(out.palette, image.palette, 768);
  const int bpp = image.bit_count / 8;
  for (int32_t y = 0; y < h; y++) {
    const uint8_t* src = image.rows[int64_t(y) * image.height / h];
    uint8_t* dst = out.rows[y];
    for (int32_t x = 0; x < w; x++)
      std::memcpy(dst + size_t(x) * bpp, src + size_t(int64_t(x) * image.width / w) * bpp, size_t(bpp));
  }
  release(image);
  image = out;
  return true;
}

int read_image(DecodeFn decode, const void* data, long size, image_buffer* image) {
  if (!image) return 0;
  if (!data) {
    release(*image);
    return 1;
  }
  if (size <= 0) return 0;
  const int32_t want_w = image->width, want_h = image->height;
  image_buffer decoded{};
  if (decode(static_cast<const uint8_t*>(data), size_t(size), want_w, want_h, &decoded) != 1) return 0;
  int32_t w, h;
  target_size(decoded.width, decoded.height, want_w, want_h, w, h);
  if (!scale(decoded, w, h)) {
    release(decoded);
    return 0;
  }
  *image = decoded;
  return 1;
}

long write_image(EncodeFn encode, void* output, long capacity, const image_buffer* image, int flags) {
  if (!output || capacity <= 0 || !image || !image->rows || image->width <= 0 || image->height <= 0) return 0;
  return encode(static_cast<uint8_t*>(output), size_t(capacity), image, flags);
}

}  // namespace qe::codec
