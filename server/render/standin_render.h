// Stand-ins of the rendering layer that later issues bring.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct QeRect;
// The client page rectangle of a register (its own coordinates): the
// register's own rectangle until tabs are laid out.
void layout_register(const obj_rec* reg, QeRect* page);

// The renderer's cached vector drawing of a text plate (a rounded box) over
// the rectangle; until vector figures come, the rectangle filled plainly in
// the fill colour.
void draw_plate_figure(const QeRect& r);

}  // namespace qe
