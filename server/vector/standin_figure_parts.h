// Stand-ins for the figure effects (shadow and glow), the text inside a figure and the
// picture fill: they draw nothing; while a test records they note each call.
#pragma once
#include <cstdint>
#include <vector>

#include "server/vector/figure_render.h"

namespace qe {

void draw_figure_effect(display_rec* d, path_point* points, int32_t count, int32_t kind, figure_style* style,
                        int slot);
void draw_figure_text(display_rec* d, path_point* points, int32_t count, int32_t kind, figure_style* style);
void draw_figure_picture(display_rec* d, path_point* points, int32_t count, int32_t kind, figure_style* style);

struct FigurePartCall {
  char part;  // 'e' effect, 't' text, 'p' picture
  int slot;
  int32_t count;
  int32_t clip[4];  // the surface's clip x0, y0, x1, y1 during the call
};
std::vector<FigurePartCall>& figure_part_calls();

}  // namespace qe
