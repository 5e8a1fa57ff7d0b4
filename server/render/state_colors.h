// Colour rules of states: colours kept dark enough to show on light grounds.
#pragma once
#include <cstdint>

namespace qe {

// A palette colour whose red, green and blue average at most 240: packed RGB
// is mapped to the palette, pure white becomes 35, and a colour too light
// steps down the shade table until it is dark enough.
int32_t darken_too_light(int32_t colour);
// The mean of red, green and blue of a colour value.
int32_t color_brightness(int32_t colour);

}  // namespace qe

namespace qe {

struct obj_rec;

// Shades of a pressed colour: the first (returned) for a normal track thumb,
// the second while pressed, the third the fallback. Outputs may be null.
int32_t pressed_shades(int32_t colour, int32_t fallback, int32_t* first, int32_t* second, int32_t* third);
// True for the button-like types whose frame style has no width.
bool object_has_plain_frame(obj_rec* o);

}  // namespace qe

namespace qe {

struct QeRect;
// A checkerboard of two colours over the rectangle: `first` on the pixels
// whose absolute coordinates have an even sum, `second` on the others, so
// that pieces drawn apart join without a seam.
void draw_dither_fill(const QeRect& r, int32_t first, int32_t second);

}  // namespace qe
