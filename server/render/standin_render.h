// Stand-ins of the rendering layer that later issues bring.
#pragma once
#include <cstdint>

namespace qe {

struct QeRect;

// The renderer's cached vector drawing of a text plate (a rounded box) over
// the rectangle; until vector figures come, the rectangle filled plainly in
// the fill colour.
void draw_plate_figure(const QeRect& r);

}  // namespace qe
