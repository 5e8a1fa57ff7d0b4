// The drawing of the special codes of text lines (line art, tree cells, plus
// and minus boxes) and the plain fills and lines text output draws with.
#pragma once
#include <cstdint>

#include "library/qe_types.h"

namespace qe {

struct display_rec;

// Where text output draws: the software target, or null for the window.
display_rec* text_target();
// Rows count downwards from a line's top; on the window (y upwards) they are
// mirrored about the top of the line being drawn, set here.
void set_text_line_top(int32_t y);
// A rectangle filled in a colour value (rows downwards from y).
void text_fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour);
// A straight line, both ends included, `thickness` pixels wide (to the right of
// vertical, below horizontal lines).
void text_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour, int32_t thickness = 1);
// Whether columns x .. x + w - 1 meet the horizontal clip of the target.
bool in_horizontal_clip(int32_t x, int32_t w);

// Draws the line-art or tree code `code` in a cell at x of `width` columns whose
// rows are top .. top + height - 1; `engraved` adds a lighter twin one pixel off.
void draw_special_code(qe_wchar code, int32_t x, int32_t top, int32_t width, int32_t height, int32_t colour,
                       bool engraved);

// Codes with a drawing of their own.
[[nodiscard]] bool is_line_art_code(qe_wchar code);

}  // namespace qe
