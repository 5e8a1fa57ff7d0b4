#include "server/forms/standin_forms.h"

#include <map>

#include "server/core/design_colors.h"
#include "server/core/window_stack.h"
#include "library/core/heap.h"
#include "server/forms/draw_env.h"
#include "server/objects/window_areas.h"

namespace qe {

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

obj_rec* active_window_object() { return nullptr; }
obj_rec* scrolled_view_object() { return nullptr; }

namespace {
std::map<int32_t, WindowFrame>& noted_frames() {
  static std::map<int32_t, WindowFrame> m;
  return m;
}
}  // namespace

WindowFrame window_frame_style(const window_rec& w) {
  const auto it = noted_frames().find(w.window);
  return it == noted_frames().end() ? WindowFrame{} : it->second;
}

void note_window_frame_style(int32_t window, const WindowFrame& frame) { noted_frames()[window] = frame; }

int32_t design_frame_width(int32_t) { return design_state().frame_inset; }

}  // namespace qe
