// Vector objects rendered into 32-bit BMP or icon images, and private copies
// of the images objects and pool entries hold.
#pragma once
#include <cstdint>

namespace qe {

inline constexpr int32_t kErrNoImageObject = 0x21085506;
inline constexpr int32_t kIconHeaderSize = 22;  // icon file directory with its one entry

// A new 32-bit BMP image of width x height, or in icon mode a one-image icon
// file of width x width; null for a size below 1, data the vector-object
// reader refuses, or no surface to draw on. *size_out gets its size.
uint8_t* render_vector_to_bitmap(const uint8_t* data, long size, int32_t width, int32_t height, long* size_out,
                                 bool icon_mode);

// A private copy of an image: kind -7 the vector pool's entry `index` as a
// 32 x 32 icon file, kind -3 the icon pool entry's bytes, else the image of
// object `index` of tree `kind`. Null (0x21085506 for an unknown object).
uint8_t* copy_object_image(int32_t kind, int32_t index, long* size_out);

}  // namespace qe
