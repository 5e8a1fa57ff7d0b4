// The image readers on arbitrary bytes: BMP, PNG, JPEG and icon files, with the
// conversions and the dithering that take what they return. Seeds:
// tests/library/fixtures.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/bitmap_internal.h"
#include "library/heap.h"
#include "library/icon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qe::image;
  const Bytes bytes(data, size);
  (void)image_type(data, size);
  (void)stated_size(data, size);
  const int wanted = size ? data[size / 2] % 64 : 0;
  qe_set_image_size(wanted, 0);
  long n = 0;
  int entry = 0;
  qe_free(qe_convert_png_to_bmp(data, long(size), &n, 0));
  qe_free(qe_convert_jpeg_to_bmp(data, long(size), &n, 0));
  qe_free(qe_convert_icon_to_bmp(data, long(size), &n, &entry, size ? data[0] : 0));
  qe_set_image_size(0, 0);
  if (auto bmp = parse_bmp(bytes); bmp && uint64_t(bmp->width) * uint64_t(bmp->height) <= (1u << 20)) {
    qe_free(qe_convert_bmp_to_png(data, long(size), &n, 1));
    size_t out = 0;
    qe_free(dither(*bmp, 8, default_palette(), kDefaultPaletteCount, &out));
  }
  if (size == QE_ICON_IMAGE_SIZE) {
    std::vector<uint8_t> copy(data, data + size);
    qe_swap_icon_format(reinterpret_cast<icon_image*>(copy.data()), 0);
  }
  return 0;
}
