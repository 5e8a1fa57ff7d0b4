#include "server/forms/standin_forms.h"

#include "server/core/window_stack.h"
#include "library/core/heap.h"
#include "server/forms/draw_env.h"
#include "server/objects/window_areas.h"
#include "server/vector/standin_raster.h"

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

void set_text_style(int32_t font_height, int32_t font_type, int32_t text_colour, int32_t text_background) {
  DrawingState& s = drawing_state();
  s.font_height = font_height, s.font_type = font_type;
  s.text_colour = text_colour, s.text_background = text_background;
  current_font_height = font_height;
  text_background_colour = text_background;
}

void calc_window_areas(const window_rec* w, area_rec* areas) {
  if (!w || !areas) return;
  areas->client = {w->x, w->y, w->w, w->h};
  const obj_rec* tree = w->tree;
  if (!tree || !_qe_addr_check(reinterpret_cast<intptr_t>(tree))) return;
  // The window's own rectangle divided by its style and parts; the record
  // keeps the client area so far.
  const int32_t style = (tree->attr & 0x840) ? 4 : tree->design;
  WindowAreas all;
  if (calculate_window(w->x, w->y, w->w, w->h, tree->elements, style, &all, 0, 0) == 0)
    areas->client = all.rect[kAreaClient];
}

}  // namespace qe
