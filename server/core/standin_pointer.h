// Stand-in of the pointer position until pointing at forms comes.
#pragma once
#include <cstdint>

namespace qe {

// The pointer in display pixels, y counted up from the bottom edge. The
// stand-in keeps a point off every screen, so no button sees the pointer over
// it, until a test puts it elsewhere.
struct PointerPosition {
  int32_t x = -0x40000000;
  int32_t y = -0x40000000;
};
PointerPosition& pointer_position();

// The current pointer position in the active input mode.
void read_pointer_pos(int32_t* x, int32_t* y);

}  // namespace qe
