#include "server/render/standin_render.h"

#include "server/render/draw2d.h"
#include "server/forms/draw_env.h"

#include "server/objects/lookup.h"
#include "server/win32/display_open.h"

namespace qe {

IconGrid& icon_grid() {
  static IconGrid g;
  return g;
}

void set_icon_grid() {
  const ScreenState& s = screen_state();
  icon_grid() = {s.width_1 <= 1024 ? 120 : 140, s.height_1 <= 800 ? 80 : 100, 12};
}

void layout_register(const obj_rec* reg, QeRect* page) {
  if (reg && page) *page = {reg->x, reg->y, reg->width, reg->height};
}

void draw_plate_figure(const QeRect& r) { fill_area(r.x, r.y, r.w, r.h, drawing_state().fill_color); }

}  // namespace qe
