// Stand-in of the pointer position until pointing at forms comes.
#pragma once
#include <cstdint>

namespace qe {

// The current pointer position in the active input mode; the stand-in reports a
// point off every screen, so no button sees the pointer over it.
void read_pointer_pos(int32_t* x, int32_t* y);

}  // namespace qe
