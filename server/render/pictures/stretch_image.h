// Scaling of pixel rows and of whole BMP images: nearest neighbour through
// two cached step tables, block copies for small whole factors, and smooth
// scaling (area averaging down, linear interpolation up) of 24- and 32-bit
// pixels while state flag 232 is set.
#pragma once
#include <cstdint>

namespace qe {

inline constexpr int kFlagSmoothScaling = 232;

// Scales source rows (bytes_per_line each, padded rows of `depth` bits) to
// dst_w x dst_h rows of the same depth padded to 4 bytes. Without `out` a
// cleared block is allocated. Null for an extent below 1 or no memory.
// Smooth enlarging along rows makes only the columns x0..x1-1 of
// `stretch_window` (server/objects/object.h) while it is set; nothing sets it
// yet, so every column is made.
uint8_t* StretchImage(const uint8_t* pixels, int32_t depth, int32_t src_w, int32_t src_bytes_per_line,
                      int32_t src_h, int32_t dst_w, int32_t dst_h, uint8_t* out);

// A new BMP image of width x height with the source's depth, headers and
// colour table; null (size 0) for a size below 1 or a header that does not
// describe its pixels.
uint8_t* stretch_bitmap(const uint8_t* bmp, int32_t width, int32_t height, long* size_out);

// Bytes per row of `depth` bits padded to 4 bytes (15 bits take 16).
int32_t row_bytes(int32_t width, int32_t depth);

}  // namespace qe
