// A stretch of one row of the current gradient: on a software surface pixel by pixel from the
// record's tables, on the window through the platform's gradient fill.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"

namespace qe {

// `length` pixels of row y from x. Without a display it draws into cur_shadow_display,
// else onto the window.
void surface_gradient_fill(display_rec* d, int32_t y, int32_t x, int32_t length);

}  // namespace qe
