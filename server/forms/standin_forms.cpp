#include "server/forms/standin_forms.h"

#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"

namespace qe {

void set_clip(int32_t x, int32_t y, int32_t w, int32_t h) {
  DrawingState& s = drawing_state();
  QeRect r{x, y, w, h};
  if (s.clip_limit_on) intersect_rects(r, s.clip_limit, &r);
  s.clip = r;
}

void set_colors(int32_t line_colour, int32_t colour_index) {
  drawing_state().line_colour = line_colour;
  drawing_state().colour_index = colour_index;
}

void calc_window_areas(const window_rec* w, area_rec* areas) {
  if (w && areas) areas->client = {w->x, w->y, w->w, w->h};
}

}  // namespace qe
