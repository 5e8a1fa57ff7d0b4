#include "server/forms/standin_forms.h"

#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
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

const design_style* task_style_record(int32_t) { return nullptr; }

}  // namespace qe
