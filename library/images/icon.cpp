// The icon_image planes in their two layouts, and loading icons and images from files.
#include "library/images/icon.h"

#include <cstring>
#include <vector>

#include "library/images/bitmap_internal.h"
#include "library/core/heap.h"
#include "library/files/files.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"

static_assert(sizeof(icon_image) == QE_ICON_IMAGE_SIZE);
static_assert(offsetof(icon_image, entry) == 6);
static_assert(offsetof(icon_image, info) == 22);
static_assert(offsetof(icon_image, palette) == 62);
static_assert(offsetof(icon_image, colour) == 126);
static_assert(offsetof(icon_image, mask) == 638);

namespace qe::image {
namespace {

constexpr int kPixels = 32 * 32;
constexpr int kMaskedInMemory = 15;
constexpr int kMaskedInFile = 0;
// Files this short hold no image.
constexpr long kSmallestImage = 52;
// A vector object may carry a 28-byte background record its size does not count.
constexpr int64_t kBackgroundRecord = 28;

bool file_bit(const uint8_t* mask, int i) { return mask[i / 8] & (0x80 >> (i % 8)); }
bool memory_bit(const uint8_t* mask, int i) { return mask[i / 8] & (1 << (i % 8)); }
int colour_of(const uint8_t* plane, int i) { return (plane[i / 2] >> (i % 2 ? 0 : 4)) & 15; }
void set_colour(uint8_t* plane, int i, int c) {
  const int shift = i % 2 ? 0 : 4;
  plane[i / 2] = uint8_t((plane[i / 2] & ~(15 << shift)) | (c << shift));
}

}  // namespace

// Leaves an image already in memory layout alone (0), converts one in file layout (1).
int normalise_icon(icon_image& icon) {
  for (int i = 0; i < kPixels; i++) {
    if (!memory_bit(icon.mask, i)) continue;
    const int c = colour_of(icon.colour, i);
    if (c != kMaskedInFile && c != kMaskedInMemory) {
      qe_swap_icon_format(&icon, 0);
      return 1;
    }
  }
  return 0;
}

}  // namespace qe::image

using namespace qe::image;

QE_API int qe_swap_icon_format(icon_image* icon, int direction) {
  if (!icon) return direction;
  uint8_t mask[sizeof icon->mask] = {};
  for (int i = 0; i < kPixels; i++) {
    if (direction == 0 ? file_bit(icon->mask, i) : memory_bit(icon->mask, i)) {
      mask[i / 8] |= direction == 0 ? uint8_t(1 << (i % 8)) : uint8_t(0x80 >> (i % 8));
      set_colour(icon->colour, i, direction == 0 ? kMaskedInMemory : kMaskedInFile);
    }
  }
  std::memcpy(icon->mask, mask, sizeof mask);
  return direction;
}

QE_API int qe_load_iconW(icon_image* buffer, const qe_wchar* name) {
  if (!buffer) return -1;
  const int id = qe_openW(name, 0x400);
  if (id < 0) return -1;
  const long size = qe_get_size(id);
  std::memset(buffer, 0, sizeof *buffer);
  if (size < 0 || size > long(sizeof *buffer)) {
    qe_close(id);
    return -1;
  }
  const long n = qe_read(id, buffer, size);
  qe_close(id);
  if (n != size) return -1;
  if (image_type(reinterpret_cast<const uint8_t*>(buffer), size_t(size)) != QE_IMAGE_ICON_FILE) return -1;
  return normalise_icon(*buffer);
}

QE_API int qe_load_iconA(icon_image* buffer, const char* name) {
  qe_wchar* wide = qe_alloc_wcs_filename_from_mb(name);
  const int r = wide ? qe_load_iconW(buffer, wide) : -1;
  qe_free(wide);
  return r;
}

QE_API void* qe_load_imageW(const qe_wchar* name, int spare, long* size) {
  if (size) *size = 0;
  std::vector<uint8_t> data = name ? read_whole(qe_openW(name, 0x400)) : std::vector<uint8_t>{};
  if (long(data.size()) < kSmallestImage) return nullptr;
  const int type = image_type(data.data(), data.size());
  bool keep = type == QE_IMAGE_PNG || type == QE_IMAGE_JPEG;
  if (data.size() == QE_ICON_IMAGE_SIZE) {
    normalise_icon(*reinterpret_cast<icon_image*>(data.data()));
    keep = true;
  } else if (!keep) {
    const int64_t stated = stated_size(data.data(), data.size());
    keep = stated > 0 && (stated == int64_t(data.size()) || stated + kBackgroundRecord == int64_t(data.size()));
  }
  if (!keep) return nullptr;
  void* block = heap_copy(data);
  if (block && size) *size = long(data.size());
  return block;
}

QE_API void* qe_load_imageA(const char* name, int spare, long* size) {
  qe_wchar* wide = qe_alloc_wcs_filename_from_mb(name);
  void* r = wide ? qe_load_imageW(wide, spare, size) : nullptr;
  if (!wide && size) *size = 0;
  qe_free(wide);
  return r;
}

QE_API int icon_get_pixel(const icon_image* icon, int x, int y) {
  if (!icon || x < 0 || x > 31 || y < 0 || y > 31) return 255;
  const int i = x + 32 * y;
  if (qe_get_bit(icon->mask, i)) return 255;
  return colour_of(icon->colour, i);
}

QE_API void icon_set_pixel(icon_image* icon, int x, int y, int colour) {
  if (!icon || x < 0 || x > 31 || y < 0 || y > 31) return;
  const int i = x + 32 * y;
  set_colour(icon->colour, i, colour & 15);
  qe_set_bit(icon->mask, i, colour == 255 ? 1 : 0);
}
