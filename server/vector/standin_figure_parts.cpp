#include "server/vector/standin_figure_parts.h"

#include "server/core/standin_recording.h"

namespace qe {
namespace {

void note(char part, int slot, const display_rec* d, int32_t count) {
  if (!standin_recording()) return;
  FigurePartCall c{part, slot, count, {}};
  if (d) c.clip[0] = d->clip_x0, c.clip[1] = d->clip_y0, c.clip[2] = d->clip_x1, c.clip[3] = d->clip_y1;
  figure_part_calls().push_back(c);
}

}  // namespace

std::vector<FigurePartCall>& figure_part_calls() {
  static std::vector<FigurePartCall> calls;
  return calls;
}

void draw_figure_effect(display_rec* d, path_point*, int32_t count, int32_t, figure_style*, int slot) {
  note('e', slot, d, count);
}
void draw_figure_text(display_rec* d, path_point*, int32_t count, int32_t, figure_style*) { note('t', 0, d, count); }
void draw_figure_picture(display_rec* d, path_point*, int32_t count, int32_t, figure_style*) {
  note('p', 0, d, count);
}

}  // namespace qe
