// The row blenders behind Canvas::draw_coverage on 32-bit targets
// (Xrgb8888, Argb8888Premul): OVER of the opaque colour `src` (0xffRRGGBB)
// through the A8 mask's pixels from (mx, my) onto box `b` of `d`. Pixels of
// coverage 0 keep their stored value. The canvas picks one at run time; both
// give the same bytes.
#pragma once
#include <cstdint>

#include "platform/gfx.h"

namespace qe::platform::gfx {

// Four pixels at a time with 128-bit vectors (a plain loop without them).
void blend_coverage_4(Surface& d, const Rect& b, const Surface& mask, int32_t mx, int32_t my, uint32_t src);

// True when the processor has 256-bit integer vectors.
bool wide_blend_available();
// Eight pixels at a time; falls back to blend_coverage_4 without 256-bit vectors.
void blend_coverage_8(Surface& d, const Rect& b, const Surface& mask, int32_t mx, int32_t my, uint32_t src);

}  // namespace qe::platform::gfx
