// Clearing the parts of a box's raster that a drawing pass paints again.
#pragma once
#include <cstdint>

#include "server/objects/object.h"
#include "server/render/display_rec.h"
#include "server/vector/standin_raster.h"

namespace qe {

// Colour that clears to zero bytes (a transparent box's nothing).
inline constexpr int32_t kClearToZero = 254;

// Clears each rectangle of the state's clip list (its bounds when the list is
// empty), cut to the surface and its clip, to `colour`.
void clear_refresh_areas(display_rec* d, const obj_rec* object, int32_t colour, const figure_style* vs);

}  // namespace qe
