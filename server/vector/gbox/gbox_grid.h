// The grid a graphic box draws under its picture.
#pragma once
#include <cstdint>

#include "server/objects/object.h"
#include "server/render/display_rec.h"

namespace qe {

// The grid settings among a box's stored words: flags, colour, line style,
// origin x and y, step x and y (picture units).
inline constexpr int kGboxGrid = 9;
inline constexpr int32_t kGridVertical = 0x1, kGridHorizontal = 0x6, kGridNoVertical = 0x4,
                         kGridFromViewEdge = 0x8, kGridFromWidth = 0x10, kGridFromHalfWidth = 0x20,
                         kGridNotOnRefresh = 0x100;  // drawn over the figures, not in cleared areas

// Draws the box's grid in its colour and line style into its raster surface
// `d`, moved by (dx, dy) pixels; with no surface onto the window inside the
// box's work area, (dx, dy) being the picture's origin there. Nothing without
// grid flags.
void draw_gbox_grid(display_rec* d, const obj_rec* object, int32_t dx, int32_t dy);

}  // namespace qe
