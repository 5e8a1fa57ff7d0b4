#include "web_encode.h"

#include "library/images/bitmap.h"

namespace qe {

long encode_picture(uint8_t** rows, int32_t width, int32_t height, bool jpeg, uint8_t* out, long capacity) {
  constexpr int kCodecFlags = 0x8000;
  image_buffer image{};
  image.width = width;
  image.height = height;
  image.bit_count = 32;
  image.top_down = 1;
  image.bytes_per_line = width * 4;
  image.image_size = width * 4 * height;
  image.rows = rows;
  image.pixels = height > 0 ? rows[0] : nullptr;
  return jpeg ? qe_write_jpeg(out, capacity, &image, kCodecFlags) : qe_write_png(out, capacity, &image, kCodecFlags);
}

}  // namespace qe
