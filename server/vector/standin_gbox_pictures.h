// Stand-ins of the graphic boxes' pictures until vector graphics draw them:
// the bitmap record of a graphic box and its rendering into shared memory.
#pragma once
#include <cstdint>

#include "server/vector/gbox/bmp_data.h"

namespace qe {

struct image_rec;
struct obj_rec;

// The bitmap record of a graphic box; null until graphic boxes keep one.
image_rec* gbox_bitmap_record(obj_rec* box);
// Renders a graphic box at `depth` bits into the client's shared memory
// "BMP%ld" and returns its size; 0 until graphic boxes are drawn.
int32_t gbox_to_shared_bitmap(obj_rec* object, int32_t depth);

}  // namespace qe
