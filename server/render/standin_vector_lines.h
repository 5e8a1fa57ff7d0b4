// Stand-in of the software renderer's graphic-box drawing for the temporary
// box of a joined line, until vector graphics draw graphic boxes.
#pragma once
#include <cstdint>
#include <functional>

#include "server/render/line_joins.h"

namespace qe {

// Draws the temporary graphic box `box` of `o`: until vector graphics, each
// segment of its polyline as a plain run of the pen width in the pen colour.
// 0.
int32_t draw_g_obj(obj_rec* o, const line_gbox& box, int32_t mode, int32_t first, int32_t count);
// Called with every box handed over while set (tests read the element lists).
extern std::function<void(const obj_rec*, const line_gbox&)> line_gbox_observer;

}  // namespace qe
