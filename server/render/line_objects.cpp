#include "server/render/line_objects.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "server/render/draw2d.h"
#include "server/render/object_colors.h"
#include "server/render/server_palette.h"
#include "server/render/state_colors.h"

namespace qe {
namespace {

constexpr uint32_t kAttrInvisible = 0x100;
constexpr int32_t kStylePlain = 0, kStyleRaised = 2, kStyleVector = 3;

int32_t dark_of(int32_t colour) {
  int32_t dark = colour;
  shade_colors(colour, nullptr, &dark);
  return dark;
}

// Palette colour or -1 stored in a byte.
int32_t byte_colour(uint8_t c) { return c == 0xff ? -1 : c; }

struct LineColours {
  int32_t line, first, last;  // the rows at the object's edge and at the far edge
};

LineColours line_colours(obj_rec* o, int32_t kind, int32_t count, bool vertical) {
  int32_t line = byte_colour(o->color);
  if (line == -1) line = (kind == kStylePlain || count == 1) ? 0 : darken_too_light(object_color(o));
  if (kind == kStylePlain) return {line, line, line};
  int32_t light = line, dark = line;
  shade_colors(line, &light, &dark);
  if ((palette_entry(dark) & 0xffffff) != 0 && color_brightness(line) - color_brightness(dark) < 32)
    dark = dark_of(dark);
  if (color_brightness(light) > 230) light = 15;
  if (kind == kStyleRaised) std::swap(light, dark);
  // Vertical lines start light at the left; horizontal ones dark at the object's y.
  return vertical ? LineColours{line, light, dark} : LineColours{line, dark, light};
}

// The box of an invisible line, shown only while its window is being designed.
void draw_invisible_line(obj_rec* o, int32_t count) {
  const obj_rec* window = tree_head(o);
  if (window->event_mode == 0) return;
  const int32_t w = std::max(o->width, count), h = std::max(o->height, count);
  const int32_t own = byte_colour(o->color);
  fill_area(o->x, o->y, w, h, dark_of(own == -1 ? object_color(o) : own));
}

}  // namespace

void draw_line_object(obj_rec* o) {
  if (!o || (o->typ != QE_H_LINE && o->typ != QE_V_LINE)) return;
  // A line has no thickness along its other axis: its rows give it.
  if (o->typ == QE_H_LINE) o->height = 0;
  else o->width = 0;
  const int32_t count = std::max(o->design & 0x0f, 1);
  const int32_t kind = o->design >> 4;
  if (o->attr & kAttrInvisible) return draw_invisible_line(o, count);
  if (kind >= kStyleVector) return draw_joined_line(o);

  // The box decides the direction: the forced zero leaves the run's own axis.
  const bool vertical = std::abs(o->width) < std::abs(o->height);
  const LineColours c = line_colours(o, kind, count, vertical);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t colour = count == 1 ? c.line : i == 0 ? c.first : i == count - 1 ? c.last : c.line;
    if (vertical) fill_area(o->x + i, o->y, 1, o->height, colour);
    else fill_area(o->x, o->y + i, o->width, 1, colour);
  }
}

}  // namespace qe
