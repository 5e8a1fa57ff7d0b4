#include "server/render/group_boxes.h"

#include "server/core/standin_server.h"
#include "server/objects/lookup.h"
#include "server/render/draw2d.h"
#include "server/render/object_colors.h"
#include "server/render/server_palette.h"

namespace qe {
namespace {

int32_t dark_of(int32_t colour) {
  int32_t d = colour;
  shade_colors(colour, nullptr, &d);
  return d;
}

// The palette colour nearest to three quarters of the colour's components.
int32_t three_quarters(int32_t colour) {
  const uint32_t e = palette_entry(colour);
  return find_palette_rgb(int(e >> 16 & 0xff) * 3 / 4, int(e >> 8 & 0xff) * 3 / 4, int(e & 0xff) * 3 / 4, 0);
}

}  // namespace

GroupBoxColors group_box_colors(obj_rec* o, const frame_style& f) {
  GroupBoxColors c{};
  c.background = object_color(o);
  if (o->typ == QE_REGISTER) c.second = o->ext_data[2];
  else c.second = int8_t(o->event_mode) == -1 ? c.background : int8_t(o->event_mode);
  const bool own_caption = o->active_color != 0xff;
  c.caption = own_caption ? o->active_color : design_looks().group_box_color;
  if (c.caption == -1) c.caption = c.background;
  if (f.kind == 14 || f.kind == 17) c.caption = dark_of(c.caption);
  // Without a caption colour of its own the frame still shows on its background.
  if (!own_caption && c.caption == c.background && (f.width < 1 || f.kind == 7))
    c.caption = three_quarters(c.background);
  return c;
}

void draw_group_frame_lines(obj_rec* o, const frame_style& f, const GroupBoxColors& c) {
  if (f.width < 0) return;
  const int32_t line = c.caption == c.background ? dark_of(c.caption) : c.caption;
  const int32_t x = o->x, y = o->y, w = o->width, h = o->height;
  for (int32_t i = 0; i < f.width && 2 * i < w && 2 * i < h; ++i) {
    fill_area(x + i, y + i, w - 2 * i, 1, line);
    fill_area(x + i, y + h - 1 - i, w - 2 * i, 1, line);
    fill_area(x + i, y + i, 1, h - 2 * i, line);
    fill_area(x + w - 1 - i, y + i, 1, h - 2 * i, line);
  }
  const int32_t inner_w = w - 2 * f.width, inner_h = h - 2 * f.width;
  if (o->color != 0xfe && inner_w > 0 && inner_h > 0)
    fill_area(x + f.width, y + f.width, inner_w, inner_h, c.background);
  for (int flag : {97, 119, 120, 121}) clear_state_flag(flag);
}

}  // namespace qe
