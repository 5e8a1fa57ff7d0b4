// Images of any kind drawn at a window position.
#pragma once
#include <cstdint>

namespace qe {

inline constexpr int kFlagPutWithAlpha = 142;

// Draws `image` (`size` bytes) with its bottom-left corner at window (x, y):
// icon files, vector objects, PNG and JPEG images as 32-bit pictures of
// `wanted` pixels, anything else as a BMP image, blended by its alpha.
void draw_image_at(int32_t x, int32_t y, int32_t wanted, const uint8_t* image, long size, int32_t colour,
                   int32_t zoom_x, int32_t zoom_y);

}  // namespace qe
