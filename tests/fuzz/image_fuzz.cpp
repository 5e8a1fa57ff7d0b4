// The image readers on arbitrary bytes, through the library's exported calls:
// BMP, PNG, JPEG and icon files, with the conversions and the dithering that
// take what they return. Seeds: tests/library/fixtures.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "library/images/bitmap.h"
#include "library/core/heap.h"
#include "library/images/icon.h"

namespace {

// The calls without a size read no further than a header: at most an icon
// directory of 255 entries. A zeroed tail of that length keeps them inside the copy.
constexpr size_t kHeaderReach = 6 + 255 * 16;
constexpr int64_t kMaxDitherPixels = int64_t{1} << 20;

// Dithers a BMP whose header states no more than the `size` bytes it has.
void dither_whole(const void* bmp, long size) {
  if (!bmp || size < 54 || qe_get_image_type(bmp) != QE_IMAGE_BMP) return;
  const long stated = qe_get_image_size(bmp);
  if (stated < 54 || stated > size) return;
  qe_bitmap_fileheader file;
  qe_bitmap_infoheader info;
  qe_read_bitmap_structur(reinterpret_cast<intptr_t>(bmp), &file, &info);
  if (int64_t{info.width} * std::llabs(int64_t{info.height}) > kMaxDitherPixels) return;
  qe_free(qe_dither(bmp, 8, nullptr, 0));
}

void convert_and_dither(void* bmp, long size) {
  dither_whole(bmp, size);
  qe_free(bmp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> padded(data, data + size);
  padded.resize(size + kHeaderReach, 0);
  (void)qe_get_image_type(padded.data());
  (void)qe_get_image_size(padded.data());

  const int wanted = size ? data[size / 2] % 64 : 0;
  qe_set_image_size(wanted, 0);
  long n = 0;
  int entry = 0;
  convert_and_dither(qe_convert_png_to_bmp(data, long(size), &n, 0), n);
  convert_and_dither(qe_convert_jpeg_to_bmp(data, long(size), &n, 0), n);
  convert_and_dither(qe_convert_icon_to_bmp(data, long(size), &n, &entry, size ? data[0] : 0), n);
  qe_set_image_size(0, 0);

  qe_free(qe_convert_bmp_to_png(data, long(size), &n, 1));
  dither_whole(padded.data(), long(size));
  if (size == QE_ICON_IMAGE_SIZE) qe_swap_icon_format(reinterpret_cast<icon_image*>(padded.data()), 0);
  return 0;
}
