// Shadow and face-effect masks: 8-bit coverage surfaces blurred in place and laid onto a
// 24- or 32-bit target in one or two colours.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/vector/standin_raster.h"

namespace qe {

inline constexpr int kFlagNoAlphaMarker = 228;  // state flag: blits never mark alpha

// Box blur of the mask with a window of width x height; the offsets by which the result
// moved towards the top left. Windows of 0 count as 1; one larger than the mask changes nothing.
void blur_mask(display_rec* mask, int32_t width, int32_t height, int32_t* offset_x, int32_t* offset_y);
void invert_mask(uint8_t* bytes, int64_t count);

struct mask_blit {
  uint32_t colour;
  int64_t second_colour = -1;          // face effects: the colour where the shifted mask wins
  const uint8_t* extra_alpha = nullptr;  // one byte per pixel of the target rectangle, row by row
  int32_t mask_dx = 0, mask_dy = 0;    // where the rectangle's corner lies in the mask
  bool marker = false;
  int32_t strength = 255;
};
// Lays the mask onto the part `rect` of a 3- or 4-byte target: with the state's element-box
// clip through its clip list (or the rectangle) cut to its clip box, else through the
// rectangle's visible pieces in the current window; inside the target's shaped region,
// whose bytes weigh each pixel. Other depths are left alone.
void blit_mask(const display_rec* mask, display_rec* target, const QeRect& rect, const figure_style* state,
               const mask_blit& how);

}  // namespace qe
