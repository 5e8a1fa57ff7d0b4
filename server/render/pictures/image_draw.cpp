#include "server/render/pictures/image_draw.h"

#include <algorithm>

// The object model first: its pool kinds are names the image header would take.
#include "server/objects/object.h"
#include "library/images/bitmap.h"
#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/render/pictures/bitmap_draw.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/pictures/display_images.h"
#include "server/vector/gbox/vector_objects.h"

namespace qe {
namespace {

constexpr long kSmallestImage = 19;  // what telling the kinds apart reads

bool converted_kind(int32_t type) {
  return type == QE_IMAGE_VECTOR_OBJECT || type == QE_IMAGE_PNG || type == QE_IMAGE_JPEG ||
         type == QE_IMAGE_ICON_FILE;
}

// A vector object wider than high is drawn into a square picture; the shift
// keeps its drawing where a picture of its own width would put it.
int32_t vector_shift(const uint8_t* image, long size, int32_t picture_width) {
  vector_object* v = get_vector_object(image, size);
  if (!v) return 0;
  const int64_t w = v->box_width, h = v->box_height;
  qe_vector_object_free(v);
  return h < w && w > 0 ? int32_t((w - h) * picture_width / w / 2) : 0;
}

}  // namespace

void draw_image_at(int32_t x, int32_t y, int32_t wanted, const uint8_t* image, long size, int32_t colour,
                   int32_t zoom_x, int32_t zoom_y) {
  if (!image || size < kSmallestImage) return;
  const int32_t type = qe_get_image_type(image);
  const uint8_t* bmp = image;
  uint8_t* converted = nullptr;
  long bmp_size = size;
  if (converted_kind(type)) {
    if (!(converted = get_display_bitmap(image, int32_t(std::min<long>(size, INT32_MAX)), wanted, &bmp_size)))
      return;
    bmp = converted;
  }
  BmpLayout l{};
  if (read_bmp_layout(bmp, bmp_size, &l) && l.info.width > 0 && l.info.height > 0) {
    if (type == QE_IMAGE_VECTOR_OBJECT) x -= vector_shift(image, size, l.info.width);
    const int saved = set_state_flag(kFlagPutWithAlpha);
    put_pixel_rows(x, y, l.info.width, int32_t(l.rows), l.info.bit_count, bmp + l.pixel_offset, colour, zoom_x,
                   zoom_y, nullptr);
    state_flag(kFlagPutWithAlpha, saved);
  }
  mem_free(converted);
}

}  // namespace qe
