// Pointer commands of clients.
#pragma once
#include <cstdint>

namespace qe {

// Frees the pointer's confinement and puts the pointer at (x, y), y counted
// up from the bottom of the display; 0, or -1 without a display.
int32_t move_cursor(int32_t x, int32_t y);

}  // namespace qe
