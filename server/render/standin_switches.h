// Stand-in of the vector figures of switches until graphic boxes are drawn.
#pragma once
#include <cstdint>
#include <functional>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
// Draws the built-in vector figure `name` ("SwitchBox.qvo", "CheckBox.qvo")
// into `gbox`, the switch turned into a temporary graphic box, with the
// figure's variables "STATUS", "MOUSE_OVER" and "DISABLED" set and the view
// mode given; false while graphic boxes are not drawn: the figures then count
// as missing and the classic box draws.
bool draw_switch_figure(const char* name, int32_t status, int32_t mouse_over, int32_t disabled, obj_rec* gbox,
                        int32_t view_mode);
// While set, draw_switch_figure hands its call over and answers what it
// answers (tests).
extern std::function<bool(const char*, int32_t, int32_t, int32_t, obj_rec*, int32_t)> switch_figure_observer;

}  // namespace qe
