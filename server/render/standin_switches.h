// Stand-in of the vector figures of switches until graphic boxes are drawn.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
// Draws the built-in vector figure `name` ("SwitchBox.qvo", "CheckBox.qvo")
// over r with its variables "STATUS", "MOUSE_OVER" and "DISABLED" set; false
// while graphic boxes are not drawn: the figures then count as missing and
// the classic box draws.
bool draw_switch_figure(const char* name, int32_t status, int32_t mouse_over, int32_t disabled, obj_rec* o,
                        const QeRect& r);

}  // namespace qe
