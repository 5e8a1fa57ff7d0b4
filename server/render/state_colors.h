// Colour rules of states: colours kept dark enough to show on light grounds.
#pragma once
#include <cstdint>

#include "library/resources/design_file.h"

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

namespace qe {

struct obj_rec;
struct QeRect;

// One scroll-bar design record (design numbers 0..9, selected by an object's
// design byte): the track frame, the thumb frame and the arrow-button frame.
struct scroll_design {
  int32_t track_kind = 0;
  int32_t track_width = 0;
  int32_t track_extra[2] = {};
  frame_style thumb{};
  int32_t extra[2] = {};
  frame_style arrows{};
};
inline constexpr int kScrollDesigns = 10;
// The ten records, filled from the design (zero until the loader fills them).
scroll_design* scroll_designs();
// The record of the object's design byte (record 1 for numbers above 9).
scroll_design& scroll_design_of(const obj_rec* o);

// Track colours of the design: the scroll-track colour (-1 unset) and the
// pair used where the two track colours would look the same.
struct TrackColours {
  int32_t track = -1;
  int32_t alternative[2] = {77, 80};
};
TrackColours& track_colours();

// The state colour (a palette index) of the object: its resolved colour kept
// dark enough to show, or for plain buttons a step below the button colour.
int32_t object_state_color(const obj_rec* o);
// The track colour of the object and (when asked) the second colour of its
// checkerboard or gradient. A null record takes the object's own.
int32_t state_back_color(const obj_rec* o, const scroll_design* sd = nullptr, int32_t* second = nullptr);
// Fills the track r: a gradient along the bar for the gradient kinds above 8
// bits, else the checkerboard of the two track colours. Orientation 0x20000
// is a vertical bar.
void draw_state_background(const obj_rec* o, const scroll_design* sd, int32_t orientation, const QeRect& r);

}  // namespace qe
