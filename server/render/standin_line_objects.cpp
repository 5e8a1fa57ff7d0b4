// Stand-in of the joined vector line until vector graphics are drawn: the
// line as a plain run of its pen width in its colour.
#include "server/render/draw2d.h"
#include "server/render/line_objects.h"

namespace qe {

void draw_joined_line(obj_rec* o) {
  const int32_t pen = o->v_length & 0xff ? o->v_length & 0xff : 1;
  const int32_t colour = o->color == 0xff ? 0 : o->color;
  if (o->typ == QE_H_LINE) fill_area(o->x, o->y, o->width, pen, colour);
  else fill_area(o->x, o->y, pen, o->height, colour);
}

}  // namespace qe
