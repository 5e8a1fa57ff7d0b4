#include "server/render/check_marks.h"

#include <algorithm>
#include <array>

#include "server/forms/draw_env.h"
#include "server/render/draw2d.h"
#include "server/render/server_palette.h"
#include "server/render/state_colors.h"
#include "server/win32/primitives.h"

namespace qe {
namespace {

constexpr uint32_t kSelectable = 0x1;

// The tick's six corners in the box, y upwards: down the left arm to the tip,
// up the right arm and back along its inner edge.
std::array<path_point, 6> tick_points(int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t lx = w / 10 + 2, ly = h / 10 + 2;
  const int32_t m = std::max(2, (h - 2 * (h / 10) - 4) / 4);
  const int32_t o = w > 0 ? h * m / w : m;
  const int32_t x0 = x + lx, x1 = x + w - 1 - lx, y0 = y + ly, y1 = y + h - 1 - ly;
  const int32_t tip = x0 + (x1 - x0) / 3, middle = y0 + (y1 - y0) / 2;
  std::array<path_point, 6> p{};
  const int32_t xy[6][2] = {{x0, middle}, {tip, y0}, {x1, y1 - o}, {x1, y1}, {tip, y0 + m}, {x0, middle + m}};
  for (size_t i = 0; i < p.size(); ++i) p[i].x = xy[i][0], p[i].y = xy[i][1];
  return p;
}

}  // namespace

int32_t check_mark_color(uint32_t handle, const frame_style& entry) {
  if (handle & kSelectable) return entry.color_2;
  const int32_t c = drawing_state().current_color;
  if (c > 253 || color_brightness(c) >= 240) return 7;
  int32_t dark = c;
  shade_colors(c, nullptr, &dark);
  return dark;
}

void draw_check_mark(int32_t x, int32_t y, int32_t w, int32_t h, int32_t radio, uint32_t handle,
                     const frame_style& entry) {
  if (w <= 0 || h <= 0) return;
  if (w > h) x += (w - h) / 2, w = h;
  else y += (h - w) / 2, h = w;
  const int32_t colour = check_mark_color(handle, entry);
  if (radio) {
    const int32_t g = check_mark_margin(w);
    if (w - 2 * g <= 0 || colour == -1) return;
    const DrawingState& s = drawing_state();
    draw_ellipse(s.origin_x + x + g, s.origin_y + y + g, w - 2 * g, h - 2 * g, colour, colour);
    return;
  }
  std::array<path_point, 6> p = tick_points(x, y, w, h);
  // Without a colour only the outline shows.
  if (colour == -1) draw_polyline(p.data(), int32_t(p.size()), -1, -1, 1);
  else draw_polyline(p.data(), int32_t(p.size()), colour, colour, 0);
}

}  // namespace qe
