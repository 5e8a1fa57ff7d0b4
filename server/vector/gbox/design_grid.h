// The translucent design grid drawn over a magnified picture, one line per picture pixel.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"

namespace qe {

inline constexpr int32_t kDesignGridColour = 7;

// `rects` holds x, y, width, height in picture pixels (`count` of them; the whole surface
// when null). Every tenth line is stronger; the others are left out below a step of 4.
void draw_design_grid(display_rec* surface, const int32_t* rects, int32_t count, int32_t step_x, int32_t step_y,
                      int32_t first_tick_x, int32_t first_tick_y);

}  // namespace qe
