// The changed-area box that drawing on an off-screen surface grows.
#pragma once
#include <cstdint>

namespace qe {

struct display_rec;

// Set while a window or graphic-box scroll moves pixels: the moved area is
// accounted for by the scroll itself.
extern bool render_scroll_in_progress;
// Supersampling factor of graphic-box drawing (1 outside it): the box is kept
// in output pixels.
extern int32_t render_supersampling;

// Grows the display's changed box so that it holds both corners.
void extend_bounding_box(display_rec* d, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

}  // namespace qe
