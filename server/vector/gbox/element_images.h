// Pictures of a graphic box's image elements as the walk draws them: the
// data of a BITMAP_MEM decoded into a BMP and kept in its element, the file
// of a BITMAP loaded once, the pool or object picture of a BITMAP_FROM.
#pragma once
#include <cstdint>

#include "library/vectors/vector.h"

namespace qe {

struct image_rec;

// Vector objects drawn as pictures may hold pictures themselves; deeper
// nesting than this is not drawn.
inline constexpr int32_t kImageNestLimit = 4;
// Decoded pictures kept in elements, all boxes together, in bytes by default.
inline constexpr int64_t kImageCacheLimit = int64_t(256) << 20;
// Target size of a picture whose box gives none.
inline constexpr int32_t kDefaultImageSide = 1024;

// A picture ready for one drawing; release_element_image gives it back.
struct element_image {
  const uint8_t* bmp = nullptr;
  uint8_t* owned = nullptr;       // decoded for this drawing only
  uint8_t* pool_ref = nullptr;    // a bitmap-pool reference to drop
  image_rec* shared = nullptr;    // a record whose shared module to close
};

// Decodes picture data of `size` bytes into a BMP (mem block): BMP (mapped
// onto the palette on 8-bit displays), PNG, JPEG, icon file, vector object
// (drawn at width x height), or a compressed BMP (gzip or the library's
// LZW; `compressed` or gzip data). Null for anything damaged or empty.
uint8_t* decode_element_picture(const uint8_t* data, int64_t size, bool compressed, int32_t width,
                                int32_t height);

// The picture of a BITMAP_MEM element. With `keep` the decoded picture stays
// in the element (its data word names the record, its size word is 0) while
// the cache bound allows; `fresh` decodes a kept one again.
bool bitmap_mem_image(vector_element* e, int32_t width, int32_t height, bool keep, bool fresh, element_image* out);
// The picture a BITMAP element names: a relative file name without "..";
// with `keep` the loaded picture stays in its second word.
bool bitmap_file_image(vector_element* e, bool keep, bool fresh, element_image* out);
// The picture of a BITMAP_FROM element (resource, pool kind and id in its
// first word); the current resource and the error word stay as they were.
bool bitmap_from_image(const vector_element& e, element_image* out);
void release_element_image(element_image* image);

// Decodes made so far (all kinds), and the bound of kept pictures (tests lower it).
int64_t gbox_image_decodes();
void set_gbox_image_cache_limit(int64_t bytes);

}  // namespace qe
