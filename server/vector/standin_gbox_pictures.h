// Stand-ins of the graphic boxes' pictures until vector graphics read and draw
// them: stored picture data turned into a BMP image, and the bitmap record of
// a graphic box. Neither is there yet.
#pragma once
#include <cstdint>

namespace qe {

struct image_rec;
struct obj_rec;

// A BMP image made from `size` bytes of stored picture data (`flags` as the
// bitmap loader takes them); null until pictures of graphic boxes come.
uint8_t* load_bmp_data(const uint8_t* data, int32_t size, int32_t flags);
// The bitmap record of a graphic box; null until graphic boxes keep one.
image_rec* gbox_bitmap_record(obj_rec* box);
// Renders a graphic box at `depth` bits into the client's shared memory
// "BMP%ld" and returns its size; 0 until graphic boxes are drawn.
int32_t gbox_to_shared_bitmap(obj_rec* object, int32_t depth);

}  // namespace qe
