// Stand-in of the monitor choice that the window geometry work brings.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

// The rectangle (server coordinates, y upwards) of the monitor that holds the
// point, else of the first whose horizontal range holds x, else the screen.
void fit_to_monitor(int32_t x, int32_t y, QeRect* out);

}  // namespace qe
