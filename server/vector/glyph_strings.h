// Runs of 16-bit text in the current bitmap font written onto the current
// software surface as coverage pixels.
#pragma once
#include <cstdint>

#include "library/qe_types.h"

namespace qe {

struct rotation_record;

// The exact start and angle of a figure's text line while its text stage draws
// it (null otherwise): glyph pixels are turned about it as they are written.
extern const rotation_record* text_origin;

// Draws `text` (zero-terminated) with its line's top-left corner at (x, y) onto
// vector_target, else onto the current shadow display (rows downwards), else
// onto the current window (y upwards: the line's rows lie at y and below).
// Nothing is drawn without a loaded bitmap font or text.
void draw_glyph_string(int32_t x, int32_t y, const qe_wchar* text);

}  // namespace qe
