// Stand-ins until the task bar and the icon layout exist.
#pragma once
#include <cstdint>

#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"

namespace qe {

struct obj_rec;

// Whether the object is the task bar.
bool is_taskbar_obj(const obj_rec* object);
// Rows the icon layout keeps free at the bottom of a monitor.
int32_t icon_bottom_margin();

}  // namespace qe
