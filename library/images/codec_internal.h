// Storage of decoded images shared by the PNG and JPEG codecs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "library/images/bitmap.h"

namespace qe::codec {

// Largest pixel block a decoder hands out: it must still fit a BMP in the checked heap.
inline constexpr uint64_t kMaxImageBytes = 0x7FFFFFF0u - 4096u;

// Fills the record's sizes and gives it one block: row table, 256-entry palette
// and top-down pixels. False (record untouched) when the sizes are too large.
[[nodiscard]] bool allocate(image_buffer& image, int32_t width, int32_t height, int bits, int palette_count);
// Frees what allocate gave and clears the record.
void release(image_buffer& image);

// The size to decode to: the wanted size (0 = own) fitted into the image's
// aspect; a decode is never enlarged.
void target_size(int32_t own_w, int32_t own_h, int32_t want_w, int32_t want_h, int32_t& w, int32_t& h);

// Replaces a decoded image by a nearest-neighbour copy of size w x h. False (and
// the image kept) when memory fails.
[[nodiscard]] bool scale(image_buffer& image, int32_t w, int32_t h);

// What both codecs' entry points do around their own decode and encode: a
// decode call with null data releases the record; a decode gets the wanted size
// and its result is scaled to it; bad arguments fail before the codec is called.
using DecodeFn = int (*)(const uint8_t* data, size_t size, int32_t want_w, int32_t want_h, image_buffer* out);
using EncodeFn = long (*)(uint8_t* output, size_t capacity, const image_buffer* image, int flags);
[[nodiscard]] int read_image(DecodeFn decode, const void* data, long size, image_buffer* image);
[[nodiscard]] long write_image(EncodeFn encode, void* output, long capacity, const image_buffer* image, int flags);

}  // namespace qe::codec
