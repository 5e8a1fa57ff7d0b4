// The PNG codec on libpng. Decoded pixels are in BMP order (blue, green, red,
// alpha): palette and grey images as 8-bit indices, images with transparency as
// 32 bits, the rest as 24 bits. libpng reports errors by longjmp, so the
// functions that call it hold only plain data.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "library/images/codec_internal.h"

namespace qe::codec {
namespace {

// A PNG's pixel data cannot inflate to more than about 1,032 times its size;
// a header that claims more is not believed (with room for small images).
constexpr uint64_t kMaxInflation = 1100;
constexpr uint64_t kSmallImage = 1u << 20;

struct Source {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void read_bytes(png_structp png, png_bytep out, size_t n) {
  auto* s = static_cast<Source*>(png_get_io_ptr(png));
  if (n > s->size - s->pos) png_error(png, "truncated");
  std::memcpy(out, s->data + s->pos, n);
  s->pos += n;
}

[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore(png_structp, png_const_charp) {}

struct Sink {
  uint8_t* data;
  size_t capacity;
  size_t pos;
  bool alpha;  // kept here, in memory, where longjmp leaves it intact
};

void write_bytes(png_structp png, png_bytep in, size_t n) {
  auto* s = static_cast<Sink*>(png_get_io_ptr(png));
  if (n > s->capacity - s->pos) png_error(png, "output full");
  std::memcpy(s->data + s->pos, in, n);
  s->pos += n;
}
void flush_nothing(png_structp) {}

// The decode proper; the caller scales afterwards. `out` is filled on success only.
int decode(const uint8_t* data, size_t size, int32_t, int32_t, image_buffer* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return 0;
  }
  Source src{data, size, 0};
  image_buffer image{};
  image_buffer* volatile owned = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    if (owned) release(*owned);
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
  }
  png_set_read_fn(png, &src, read_bytes);
  png_read_info(png, info);
  const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const uint64_t raw = (uint64_t(w) * 8 + 1) * h;  // at most 8 bytes a pixel plus the filter byte
  if (raw > kSmallImage && raw / kMaxInflation > size) png_error(png, "sizes beyond the data");

  int bits;
  int palette_count = 0;
  png_colorp palette = nullptr;
  if (depth == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE && !trns) {
    bits = 8;
    png_get_PLTE(png, info, &palette, &palette_count);
    png_set_packing(png);
  } else if (type == PNG_COLOR_TYPE_GRAY && !trns) {
    bits = 8;
    palette_count = 256;
    if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  } else {
    png_set_expand(png);  // palette to RGB, tRNS to alpha, small grey to 8 bits
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    bits = (type & PNG_COLOR_MASK_ALPHA) || trns ? 32 : 24;
  }
  if (png_set_interlace_handling(png) < 1) png_error(png, "interlace");
  png_read_update_info(png, info);
  if (w > 0x7FFFFFFF || h > 0x7FFFFFFF || !allocate(image, int32_t(w), int32_t(h), bits, palette_count))
    png_error(png, "too large");
  owned = &image;
  if (png_get_rowbytes(png, info) > size_t(image.bytes_per_line)) png_error(png, "row size");
  if (palette) {
    for (int i = 0; i < palette_count && i < 256; i++) {
      image.palette[3 * i] = palette[i].red;
      image.palette[3 * i + 1] = palette[i].green;
      image.palette[3 * i + 2] = palette[i].blue;
    }
  } else if (bits == 8) {
    for (int i = 0; i < 256; i++) std::memset(image.palette + 3 * i, i, 3);
  }
  png_read_image(png, image.rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  *out = image;
  return 1;
}

// Whether a 32-bit image uses its fourth byte: BMPs often leave it 0 throughout.
bool has_alpha(const image_buffer& image) {
  for (int32_t y = 0; y < image.height; y++)
    for (int32_t x = 0; x < image.width; x++)
      if (image.rows[y][4 * size_t(x) + 3] != 0) return true;
  return false;
}

long encode(uint8_t* output, size_t capacity, const image_buffer* image, int flags) {
  const int bits = image->bit_count;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return 0;
  }
  Sink sink{output, capacity, 0, bits == 32 && has_alpha(*image)};
  png_bytep volatile line = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_free(png, line);
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &sink, write_bytes, flush_nothing);
  const int level = flags & 0xFF;
  if (level >= 1 && level <= 9) png_set_compression_level(png, level);
  const int type = bits <= 8 ? PNG_COLOR_TYPE_PALETTE : sink.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, uint32_t(image->width), uint32_t(image->height), bits <= 8 ? bits : 8, type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (bits <= 8) {
    png_color colors[256] = {};
    int count = image->palette_count;
    if (count <= 0 || count > (1 << bits)) count = 1 << bits;
    for (int i = 0; i < count; i++)
      colors[i] = {image->palette[3 * i], image->palette[3 * i + 1], image->palette[3 * i + 2]};
    png_set_PLTE(png, info, colors, count);
  }
  png_write_info(png, info);
  const size_t out_bpp = sink.alpha ? 4 : 3;
  line = static_cast<png_bytep>(png_malloc(png, size_t(image->width) * 4 + 4));
  for (int32_t y = 0; y < image->height; y++) {
    const uint8_t* row = image->rows[y];
    if (bits <= 8) {
      png_write_row(png, const_cast<png_bytep>(row));
      continue;
    }
    const size_t in_bpp = size_t(bits / 8);
    for (int32_t x = 0; x < image->width; x++) {
      const uint8_t* p = row + size_t(x) * in_bpp;
      uint8_t* q = line + size_t(x) * out_bpp;
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
      if (sink.alpha) q[3] = p[3];
    }
    png_write_row(png, line);
  }
  png_write_end(png, info);
  png_free(png, line);
  png_destroy_write_struct(&png, &info);
  return long(sink.pos);
}

}  // namespace
}  // namespace qe::codec

QE_API int qe_read_png(const void* data, long size, image_buffer* image) {
  return qe::codec::read_image(qe::codec::decode, data, size, image);
}

QE_API long qe_write_png(void* output, long capacity, const image_buffer* image, int flags) {
  return qe::codec::write_image(qe::codec::encode, output, capacity, image, flags);
}
