// set_bitmap kinds besides whole pictures: the blocks laid over a bitmap's
// picture, a vector object drawn into one, and the item images of element
// objects.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "image_data.h"
#include "image_setters.h"
#include "lookup.h"
#include "server/core/memory.h"
#include "server/render/icons/icon_layout.h"
#include "server/render/icons/icon_lists.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/render/pictures/display_images.h"
#include "server/render/pictures/object_images.h"
#include "server/render/pictures/vector_images.h"
#include "server/vector/gbox/vector_objects.h"
#include "set_handlers.h"
#include "trees.h"

namespace qe {
namespace {

constexpr int32_t kLayerSlack = 1024;
constexpr uint8_t kNoCell = 255;  // a layer byte naming no cell icon
constexpr int64_t kMostVectorPixels = 4096 * 4096;
constexpr int64_t kLargestBlock = 256L << 20;  // as receive_block takes

// A received block of at least `least` bytes; what was not sent is `fill`.
uint8_t* sized_block(const Incoming& in, int64_t n, int64_t slack, int64_t least, uint8_t fill) {
  if (least > kLargestBlock) return set_fail(kErrBmpHeader), nullptr;
  const int64_t room = std::max(n + slack, least);
  uint8_t* block = receive_block(in, n, room - n);
  if (block && room > n) std::memset(block + n, fill, size_t(room - n));
  return block;
}

}  // namespace

int32_t bitmap_side_block(obj_rec* o, const Incoming& in, int32_t kind, int32_t size) {
  image_rec* r = bitmap_object_record(o);
  if (!r) return set_fail(kErrBitmapNoRecord);
  const int64_t n = std::abs(int64_t(size)), pixels = int64_t(r->width) * r->height;
  // The drawing reads a whole layer row by row and the copies a whole mask.
  uint8_t* block = nullptr;
  if (n > 0) {
    block = kind == 1 ? sized_block(in, n, kLayerSlack, pixels, kNoCell) : sized_block(in, n, 0, pixels / 8 + 1, 0);
    if (!block) return -1;
  }
  uint8_t*& slot = kind == 1 ? r->byte_map : r->masks[kind - 2];
  checked_free(slot);
  slot = block;
  drop_image_cache_entry(r->pixels);
  redraw_changed(o, true);
  return 0;
}

int32_t bitmap_from_vector(obj_rec* o, const Incoming& in, int32_t size) {
  image_rec* r = bitmap_object_record(o);
  if (!r) return set_fail(kErrBitmapNoRecord);
  const int64_t n = std::abs(int64_t(size));
  uint8_t* data = receive_block(in, n, 0);
  if (!data) return n ? -1 : set_fail(kErrBmpHeader);
  int32_t width = 0, height = 0;
  if (vector_object* vo = get_vector_object(data, long(n))) {
    width = vo->box_width, height = vo->box_height;
    free_vector_group(vo);
  }
  long bmp_size = 0;
  // The box size comes with the data: a few bytes must not cost the server gigabytes.
  const bool sized = width > 0 && height > 0 && int64_t(width) * height <= kMostVectorPixels;
  uint8_t* bmp = sized ? render_vector_to_bitmap(data, long(n), width, height, &bmp_size, false) : nullptr;
  mem_free(data);
  if (!bmp) return set_fail(kErrBmpHeader);
  Incoming drawn;
  drawn.memory = bmp;
  const int32_t result = bmp_into_record(o, r, drawn, int32_t(bmp_size), nullptr);
  mem_free(bmp);
  return result;
}

int32_t element_image(obj_rec* o, int32_t item, const Incoming& in, int32_t size) {
  int32_t lists = 0;
  ltext_rec* table = ltext_table(&lists);
  ltext_rec* t = o->structur >= 0 && o->structur < lists ? &table[o->structur] : nullptr;
  if (!t || item < 0 || item >= t->line_count) return set_fail(kErrImageCombination);
  if (item >= t->item_image_count) {
    // Items sent without images get room for one now.
    auto** grown = static_cast<uint8_t**>(mem_alloc(long(t->line_count) * long(sizeof(uint8_t*))));
    if (!grown) return set_fail(kAllocErrorWord);
    if (t->item_images) std::memcpy(grown, t->item_images, size_t(t->item_image_count) * sizeof(uint8_t*));
    checked_free(t->item_images);
    t->item_images = grown;
    t->item_image_count = t->line_count;
  }
  const int64_t n = std::abs(int64_t(size));
  uint8_t* block = n ? receive_block(in, n, 0) : nullptr;
  if (n && !block) return -1;
  checked_free(t->item_images[item]);
  t->item_images[item] = block;
  // The converted images are kept per list.
  drop_icon_list_images(*t);
  if (!obj_hidden(o)) (void)draw_icon_list(o, nullptr, nullptr, item, 1);
  return 0;
}

}  // namespace qe
