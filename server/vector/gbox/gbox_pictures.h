// A graphic box as a picture: the picture record a client gave it, and the
// box drawn into a BMP in named shared memory for a client.
#pragma once
#include <cstdint>

namespace qe {

struct image_rec;
struct obj_rec;

// The picture record of a graphic box; null for none or another object.
image_rec* gbox_bitmap_record(obj_rec* box);
// Draws the whole picture of a graphic box (its raster size, `depth` 8, 24 or
// 32 bits; 24 is drawn at 32 and packed) into a BMP in the shared module
// `name`; the BMP's size, or -1 for no box, a box without zoom, or no module.
int32_t gbox_to_shared_bitmap(obj_rec* object, int32_t depth, const char* name);

}  // namespace qe
