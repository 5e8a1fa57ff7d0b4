// Image pixels from memory onto the current drawing target.
#pragma once
#include <cstdint>

namespace qe {

// Draws w x h pixels from (sx, sy) of an image of `line_bytes` per row and
// `source_height` rows (negative: top-down; sy counts rows in the image's own
// order) with its bottom-left pixel at server (x, y). `bits` 8, 24 or 32, bit 0
// set: 32-bit pixels with straight alpha, blended. 8-bit pixels are server
// palette indices through `colour_map` when given.
void put_pixels(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t line_bytes,
                int32_t source_height, const uint8_t* pixels, int32_t bits, const uint8_t* colour_map);

}  // namespace qe
