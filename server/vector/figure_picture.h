// The picture fill of a figure: the style's BMP stretched to the figure's box,
// with the stretched copy kept in the style for the next drawing.
#pragma once
#include <cstdint>

#include "server/vector/figure_render.h"

namespace qe {

// Draws the style's picture into the box spanned by points 0 and 2 (1/256 pixel,
// placed on the surface): those of the stroked outline when the figure has one.
void draw_figure_picture(display_rec* d, const path_point* points, figure_style* style);

// Frees the style's stretched copy of its picture.
void free_stretched_picture(figure_style* style);

// Pictures made by stretching since the server started (for tests and benches).
extern int64_t figure_picture_stretches;

}  // namespace qe
