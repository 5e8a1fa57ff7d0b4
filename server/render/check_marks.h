// The marks inside switch boxes: the dot of a radio box, the tick of a check box.
#pragma once
#include <cstdint>

#include "library/resources/design_file.h"

namespace qe {

// The margin between a box of `side` pixels and its radio dot.
inline int32_t check_mark_margin(int32_t side) { return (side - 4) / 4 + 2; }
// The mark colour: the entry's second colour for selectable objects, else a
// shade that shows on the current colour.
int32_t check_mark_color(uint32_t handle, const frame_style& entry);
// Draws the mark inside the box {x, y, w, h} (made square around its centre).
void draw_check_mark(int32_t x, int32_t y, int32_t w, int32_t h, int32_t radio, uint32_t handle,
                     const frame_style& entry);

}  // namespace qe
