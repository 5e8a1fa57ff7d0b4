// The JPEG codec on libjpeg. Decoded pixels are 24 bits in BMP order (blue,
// green, red). libjpeg reports errors by longjmp, so the functions that call it
// hold only plain data. A stream that ends early is an error here, although
// libjpeg itself would pad it with grey.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "library/images/codec_internal.h"

namespace qe::codec {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  bool truncated;
};

[[noreturn]] void fail(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

void note(j_common_ptr info, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  if (level < 0 && err->base.msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

void quiet(j_common_ptr) {}

ErrorManager* install(ErrorManager& err) {
  jpeg_std_error(&err.base);
  err.base.error_exit = fail;
  err.base.emit_message = note;
  err.base.output_message = quiet;
  err.truncated = false;
  return &err;
}

int decode(const uint8_t* data, size_t size, int32_t want_w, int32_t want_h, image_buffer* out) {
  jpeg_decompress_struct info;
  ErrorManager err;
  info.err = &install(err)->base;
  image_buffer image{};
  image_buffer* volatile owned = nullptr;
  if (setjmp(err.jump)) {
    if (owned) release(*owned);
    jpeg_destroy_decompress(&info);
    return 0;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGR;
  // Let the decoder shrink by whole eighths first; the rest is scaled afterwards.
  int32_t w, h;
  target_size(int32_t(info.image_width), int32_t(info.image_height), want_w, want_h, w, h);
  info.scale_num = 8;
  info.scale_denom = 8;
  for (unsigned num = 1; num < 8; num++) {
    if (uint64_t(info.image_width) * num / 8 >= uint64_t(w) && uint64_t(info.image_height) * num / 8 >= uint64_t(h)) {
      info.scale_num = num;
      break;
    }
  }
  jpeg_calc_output_dimensions(&info);
  jpeg_start_decompress(&info);
  if (info.output_components != 3 || info.output_width > 0x7FFFFFFF || info.output_height > 0x7FFFFFFF ||
      !allocate(image, int32_t(info.output_width), int32_t(info.output_height), 24, 0))
    ERREXIT(&info, JERR_OUT_OF_MEMORY);
  owned = &image;
  while (info.output_scanline < info.output_height && !err.truncated) {
    JSAMPROW row = image.rows[info.output_scanline];
    jpeg_read_scanlines(&info, &row, 1);
  }
  if (err.truncated) ERREXIT(&info, JERR_INPUT_EOF);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  *out = image;
  return 1;
}

// Writes straight into the caller's buffer; a full buffer is an error.
struct Destination {
  jpeg_destination_mgr base;
  uint8_t* data;
  size_t capacity;
};

void start_output(j_compress_ptr info) {
  auto* d = reinterpret_cast<Destination*>(info->dest);
  d->base.next_output_byte = d->data;
  d->base.free_in_buffer = d->capacity;
}
boolean output_full(j_compress_ptr info) {
  ERREXIT(info, JERR_OUT_OF_MEMORY);
  return FALSE;
}
void end_output(j_compress_ptr) {}

long encode(uint8_t* output, size_t capacity, const image_buffer* image, int flags) {
  const int bits = image->bit_count;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return 0;
  jpeg_compress_struct info;
  ErrorManager err;
  info.err = &install(err)->base;
  uint8_t* volatile line = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    std::free(line);
    return 0;
  }
  jpeg_create_compress(&info);
  Destination dest{{}, output, capacity};
  dest.base.init_destination = start_output;
  dest.base.empty_output_buffer = output_full;
  dest.base.term_destination = end_output;
  info.dest = &dest.base;
  info.image_width = JDIMENSION(image->width);
  info.image_height = JDIMENSION(image->height);
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  const int quality = flags & 0xFF;
  jpeg_set_quality(&info, quality >= 1 && quality <= 100 ? quality : 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  line = static_cast<uint8_t*>(std::malloc(size_t(image->width) * 3 + 4));
  if (!line) ERREXIT(&info, JERR_OUT_OF_MEMORY);
  const int count = image->palette_count > 0 && image->palette_count <= 256 ? image->palette_count : 0;
  for (int32_t y = 0; y < image->height; y++) {
    const uint8_t* row = image->rows[y];
    uint8_t* q = line;
    for (int32_t x = 0; x < image->width; x++, q += 3) {
      if (bits >= 24) {
        std::memcpy(q, row + size_t(x) * size_t(bits / 8), 3);
        continue;
      }
      int index = bits == 8   ? row[x]
                  : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                              : (row[x / 8] >> (7 - x % 8)) & 1;
      if (index >= count) index = 0;
      const uint8_t* rgb = count ? image->palette + 3 * index : nullptr;
      q[0] = rgb ? rgb[2] : 0;
      q[1] = rgb ? rgb[1] : 0;
      q[2] = rgb ? rgb[0] : 0;
    }
    JSAMPROW rowp = line;
    jpeg_write_scanlines(&info, &rowp, 1);
  }
  jpeg_finish_compress(&info);
  const long written = long(capacity - dest.base.free_in_buffer);
  jpeg_destroy_compress(&info);
  std::free(line);
  return written;
}

}  // namespace
}  // namespace qe::codec

QE_API int qe_read_jpeg(const void* data, long size, image_buffer* image) {
  return qe::codec::read_image(qe::codec::decode, data, size, image);
}

QE_API long qe_write_jpeg(void* output, long capacity, const image_buffer* image, int flags) {
  return qe::codec::write_image(qe::codec::encode, output, capacity, image, flags);
}
