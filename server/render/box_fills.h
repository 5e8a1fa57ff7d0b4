// Box fills: one colour or the current gradient row by row, with rounded corners
// from the corner lists, and the light shadings and shade rows of frames.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// While set, fill_box_lightened fills with a gradient from the light shade.
inline constexpr int kFlagFillLightened = 110;

// Fills {x, y, w, h} (relative to the drawing origin) with colour1, or with the
// gradient from colour1 to colour2 under the gradient state flags, the highlight and
// the corner shape. A zero width or height draws nothing.
void fill_box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour1, int32_t colour2);
// Under state flag 110 on a display deeper than 8 bits, with mode_a 0 and mode_b
// below 2: a gradient from the colour's second light shade to the colour; else plain.
void fill_box_lightened(int32_t x, int32_t y, int32_t w, int32_t h, int32_t mode_a, int32_t mode_b,
                        int32_t colour);
// A one-pixel vertical gradient line from (x, y1) to (x, y2).
void gradient_line(int32_t x, int32_t y1, int32_t x2, int32_t y2, int32_t colour1, int32_t colour2);
// A light vertical shading of the colour; direction 2 starts at the bottom.
void shaded_fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour, int32_t direction);
// The four corner squares of size + 1 pixels take the object's background.
void clear_box_corners(obj_rec* o, int32_t x, int32_t y, int32_t w, int32_t h, int32_t size, int32_t colour);
// count + 1 shades of the design background for frame rings into row[0..count].
void make_shade_row(int32_t count, int32_t* row);
// The object's background colour.
int32_t object_bg_color(const obj_rec* o);

// The design background: the window colour of the design as a palette index.
int32_t design_background();

}  // namespace qe
