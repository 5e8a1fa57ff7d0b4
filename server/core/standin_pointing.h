// Stand-in until the icon layout exists.
#pragma once
#include <cstdint>

#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"

namespace qe {

struct obj_rec;

// Rows the icon layout keeps free at the bottom of a monitor.
int32_t icon_bottom_margin();

}  // namespace qe
