#include "editors/vecedit/vecedit_view.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editors/vecedit/vecedit_window.h"
#include "library/Sarvint9.h"
#include "library/images/bitmap.h"
#include "library/vectors/graphic.h"

namespace qe::vecedit {

namespace {
constexpr int kSliderMax = 18;
}

int zoom_of_slider(int position) { return position == 9 ? 1 : position < 9 ? position - 10 : position - 8; }
int slider_of_zoom(int zoom) { return zoom >= 2 ? zoom + 8 : zoom <= -2 ? zoom + 10 : 9; }

int slider_zoom() {
  int length = 0, position = 9;
  if (qe_get_slider(0, kZoomSlider, &length, &position) < 0) return 1;
  return zoom_of_slider(std::clamp(position, 0, kSliderMax));
}

void vecedit_set_zoom(vecedit_state& state, int z) {
  vector_object* o = state.object;
  if (!o) return;
  if (z == 0 || z == -1) z = 1;
  const long percent = z >= 2 ? z * 100L : z <= -2 ? -100L / z : 100;
  char text[32];
  std::snprintf(text, sizeof text, "%ld %%", percent);
  qe_set_text_unformatedA(0, kZoomText, text, 0);
  state.zoom = z;
  state.hit_tolerance = vecedit_defaults().hit_tolerance;
  int ww = 0, wh = 0, sw = 0, sh = 0;
  qe_get_work_area(0, kCanvas, &ww, &wh);
  qe_get_screen_size(&sw, &sh);
  int64_t w = z > 0 ? 2LL * ww / z : 2LL * ww * -z, h = z > 0 ? 2LL * wh / z : 2LL * wh * -z;
  w = std::max<int64_t>({w, int64_t{o->box_width} + 200, (sw + 99) / 100 * 100LL});
  h = std::max<int64_t>({h, int64_t{o->box_height} + 200, (sh + 99) / 100 * 100LL});
  w = std::min<int64_t>(w, 1 << 30), h = std::min<int64_t>(h, 1 << 30);
  qe_set_obj_tool(0, kCanvas, 0, 0, 0, 0, -1, -1, state.hit_tolerance);
  int mode = 0, x = 0, y = 0, vw = 0, vh = 0, sx = 0, sy = 0, zx = 0, zy = 0;
  qe_get_g_view(0, kCanvas, &mode, &x, &y, &vw, &vh, &sx, &sy, &zx, &zy);
  qe_set_g_view(0, kCanvas, mode, -100, static_cast<int>(100 - h), static_cast<int>(w), static_cast<int>(h), sx, sy,
                z, z);
  int length = 0, position = 0;
  qe_get_slider(0, kZoomSlider, &length, &position);
  qe_set_slider(0, kZoomSlider, length, slider_of_zoom(z));
}

void zoom_step(vecedit_state& state, int object) {
  int length = 0, position = 9;
  qe_get_slider(0, kZoomSlider, &length, &position);
  if (object == kZoomDown) --position;
  if (object == kZoomUp) ++position;
  position = std::clamp(position, 0, kSliderMax);
  qe_set_slider(0, kZoomSlider, length, position);
  vecedit_set_zoom(state, zoom_of_slider(position));
}

int& grid_state() {
  static int on = -1;
  return on;
}

int vecedit_set_grid(vecedit_state& state, int on) {
  const int before = grid_state();
  if (on == before) return before;
  grid_state() = on;
  qe_set_state(0, kGridSwitch, kSelectedState, on ? 1 : 0);
  const int z = state.zoom ? state.zoom : 1;
  if (on)
    qe_set_obj_grid(0, kCanvas, 0x107, 0, 0, 0, 0, z, z);
  else
    qe_set_obj_grid(0, kCanvas, 0, -1, -1, -1, -1, -1, -1);
  return before;
}

void vecedit_translate(vecedit_state& state, int dx, int dy) {
  for (int i = 0; i < state.count; ++i) {
    vector_element& e = state.elements[i];
    const int kind = kind_of(e);
    if (e.p2 & kRelative) continue;
    const bool moves = is_figure_starter(kind) || is_point_shape(kind) || kind == kGroupEnd ||
                       (kind == kRotatePos && !(e.code & kMarked));
    if (!moves) continue;
    e.value1 += dx;
    e.value2 += dy;
  }
}

void vecedit_animations_first(vecedit_state& state) {
  std::vector<vector_element> front, rest;
  for (int i = 0; i < state.count; ++i) {
    const vector_element& e = state.elements[i];
    if (e.code == kAnimationReference && i + 1 < state.count && state.elements[i + 1].code == kName) {
      front.push_back(e);
      front.push_back(state.elements[++i]);
      if (i + 1 < state.count && state.elements[i + 1].code == kAnimateMode) front.push_back(state.elements[++i]);
      continue;
    }
    rest.push_back(e);
  }
  front.insert(front.end(), rest.begin(), rest.end());
  if (!front.empty()) std::memcpy(state.elements, front.data(), front.size() * sizeof(vector_element));
}

int vecedit_read_number(int tree, int object) {
  char text[64] = {};
  if (qe_get_textA(tree, object, text, 0) < 0) return 0;
  // A typed number past the 32-bit range is held at its end.
  return static_cast<int>(std::clamp<long>(std::strtol(text, nullptr, 10), INT32_MIN, INT32_MAX));
}

}  // namespace qe::vecedit
