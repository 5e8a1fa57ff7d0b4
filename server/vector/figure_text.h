// The text inside a figure: its lines laid out along the figure's first side,
// placed by the anchor code and drawn through the font's text output.
#pragma once
#include <cstdint>

#include "server/vector/figure_render.h"

namespace qe {

// Server state flags of the text stage: characters without a glyph draw no box;
// glyphs write no coverage pixels (the text only grows the bounds collector).
inline constexpr int kFlagFigureText = 67;
inline constexpr int kFlagNoCoverageText = 268;

// Anchor codes of the text inside a figure.
inline constexpr int32_t kAnchorBottomLeft = 0x20000000, kAnchorBottomCentre = 0x10000000,
                         kAnchorBottomRight = 0x200, kAnchorCentre = 0x2, kAnchorRight = 0x1, kAnchorTopCentre = 0x40,
                         kAnchorTopLeft = 0x1000000, kAnchorTopRight = 0x8000000;
// Transform flag: text positions in whole pixels.
inline constexpr uint32_t kTfWholeTextPixels = 0x8000;

// The working copy a shortened last line is made in.
inline constexpr long kTextWorkBytes = 20000;

// Draws the style's text into the figure whose path (1/256 pixel, placed on the
// surface) is `points`; P0 to P3 span the text box.
void draw_figure_text(display_rec* d, const path_point* points, int32_t count, figure_style* style);

}  // namespace qe
