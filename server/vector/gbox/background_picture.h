// The picture a client gave a graphic box, drawn under its elements.
#pragma once
#include <cstdint>

#include "server/objects/object.h"
#include "server/render/display_rec.h"

namespace qe {

// Draws the box's picture into surface `d` (rows top down) at (x, y), magnified
// by the box's whole zoom pairs and placed by the view type's alignment bits
// when it is smaller than the surface. `colour` backs a picture's clear pixels.
// False when the box has no picture or it could not be drawn.
bool draw_gbox_background(display_rec* d, gbox_rec* box, int32_t colour, int32_t x, int32_t y);

}  // namespace qe
