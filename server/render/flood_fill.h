// The bitmap editor's flood fill on 8- and 24-bit surfaces.
#pragma once
#include <cstdint>

namespace qe {

struct display_rec;

// Fills the 4-connected area of the start pixel's value around (x, y) with
// `colour` (8 bits: the index; 24 bits: a palette index or a packed RGB
// colour). A start outside the surface or already of the fill value does
// nothing. The fill stops with the allocation error when its stack cannot grow.
void flood_fill(display_rec* d, int32_t x, int32_t y, int32_t colour);

}  // namespace qe
