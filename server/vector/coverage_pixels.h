// Lists of coverage pixels (anti-aliased glyphs and thin lines) drawn in one colour onto
// a surface or, without one, onto the window.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"

namespace qe {

struct coverage_pixel {
  int32_t x, y, alpha;
};

// Angle in 1/1000 degree about a centre in 1/256 pixel.
struct rotation_record {
  int32_t angle, cx, cy;
};

// Alphas are changed in place by the opacity and the coverage mask.
void draw_coverage_pixels(display_rec* d, coverage_pixel* pixels, int32_t count, uint32_t colour,
                          const rotation_record* rotation, int bold);

}  // namespace qe
