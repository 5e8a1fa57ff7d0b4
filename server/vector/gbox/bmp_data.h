// Pictures a graphic box's elements carry compressed: a whole BMP file as a
// gzip member or an LZW stream, decoded on demand.
#pragma once
#include <cstdint>

namespace qe {

// No clip rectangle: the picture is decoded wherever it lies.
inline constexpr int32_t kNoClip = -1;

// Decodes `size` bytes of compressed BMP data. A picture placed at (x, y)
// that does not touch the clip rectangle is not decoded (null). gzip data
// come back with their pixel rows moved 2 bytes on (file size and pixel
// offset 2 larger); LZW data keep the file's layout. The decoded block
// (mem_alloc) and its size, or null for damaged, short or oversized data.
uint8_t* load_bmp_data(const uint8_t* data, int32_t size, int32_t x, int32_t y, int32_t clip_x, int32_t clip_y,
                       int32_t clip_w, int32_t clip_h, int32_t* out_size, bool header_only);
// The whole picture, unclipped (`flags` as the bitmap loader takes them).
uint8_t* load_bmp_data(const uint8_t* data, int32_t size, int32_t flags);

}  // namespace qe
