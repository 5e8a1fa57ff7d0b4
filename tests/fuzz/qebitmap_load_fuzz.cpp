// Fuzz harness of the bitmap tool's loader (libFuzzer): file bytes through the
// BMP, PNG or JPEG path (picked by the first byte), then the header text and
// the image dialog's depth change and canvas size. Built with -DQE_FUZZ=ON
// (tests/fuzz); seed it with small BMP, PNG and JPEG files, each behind a mode byte.
#include <cstdint>
#include <vector>

#include "library/images/bitmap.h"
#include "tools/QeBitmap/bitmap_image.h"
#include "tools/QeBitmap/image_dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  using namespace qe::bitmap;
  const uint8_t mode = data[0];
  const Bytes bytes(data + 1, data + size);
  const int format = mode % 3 == 0 ? QE_IMAGE_BMP : mode % 3 == 1 ? QE_IMAGE_PNG : QE_IMAGE_JPEG;
  (void)header_text(bytes);
  auto image = decode_file_image(bytes, format);
  // Large images only pass the loader: the dialog's work on them is slow, not unsafe.
  if (!image || int64_t(image->width) * image->height > 4096) return 0;
  (void)analyse(*image);
  (void)change_depth(*image, {.depth = mode & 8 ? 24 : 8, .grey = bool(mode & 16)});
  (void)resize(*image, 1 + (mode & 7), 1 + (mode >> 5));
  return 0;
}
