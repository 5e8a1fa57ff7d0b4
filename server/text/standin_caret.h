// Stand-in until the caret draws itself: the XOR block in lists and the
// filled block with its character redrawn in edit fields.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// Draws (state 1) or removes (0) the caret at `rect` (noted with the state).
void draw_caret(obj_rec* object, const QeRect* rect, int32_t colour, int32_t state, int32_t* shown_flag);

}  // namespace qe
