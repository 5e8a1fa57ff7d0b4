// Drawing the text caret: an XOR block in text lists, so that a second draw
// restores the picture; elsewhere a filled block with the character under it
// drawn again in the contrasting colour.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// Draws (state 1) or removes (0) the caret at `rect` (relative to the drawing
// origin) in `object`, null for the one the caret record remembers. Without a
// rectangle, with state -1 and no flag, the last draw is repeated.
void draw_caret(obj_rec* object, const QeRect* rect, int32_t colour, int32_t state, int32_t* shown_flag);
// The caret, text and selected-text colours of the caret record for `object`.
void caret_set_colors(const obj_rec* object);
// Draws the caret record's line copy clipped to `rect`: the character under a
// block caret shows in the colour that contrasts with `colour`.
void caret_redraw_char(const QeRect& rect, int32_t state, int32_t colour);

}  // namespace qe
