// What the bitmap editor shows about its picture: the pixel under the pointer
// as text, and where the picture of a bitmap object starts in its window.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// Writes "(x,y)" of picture pixel (x, y) of a bitmap or icon object into the
// text object, with the pixel's colour when bit 7 of the picture object's
// first v_length byte is set; an empty text outside the picture. Nothing
// while an error is pending or without a picture.
void show_pixel_readout(int32_t x, int32_t y, obj_rec* picture, obj_rec* text);

// The window position of the picture's origin inside a bitmap object.
void object_origin(obj_rec* o, int32_t* x, int32_t* y);

}  // namespace qe
