// Glyphs of bitmap fonts: the search of a code in a font, the glyph a character is
// drawn with (including its substitutes) and scans of a glyph's ink.
#pragma once
#include <cstdint>

#include "library/qe_types.h"
#include "server/text/qef_font.h"

namespace qe {

struct font_entry;

// Units a decomposition appends: the base letter, up to two marks, a terminator.
inline constexpr int kDecompositionUnits = 4;

// The glyph record of `code`, or null. 0x80 is searched as the euro sign and
// U+2010 as the hyphen-minus.
[[nodiscard]] const uint8_t* font_search_code(const qef_font* font, qe_wchar code);

// The canonical decomposition of a Vietnamese letter U+1EA0..U+1EF9 into its base
// letter and one or two combining marks (the unused slot 0); false for other codes.
bool vietnamese_decomposition(qe_wchar code, qe_wchar out[3]);

// The pixel data of the glyph that draws text[at] in `entry` (or in a substitute,
// whose entry goes to `used`), with its decoded metrics in `m` when wanted; null
// (metrics cleared) when no font has it. `found` is a record the caller already
// looked up. A decomposed Vietnamese letter appends its base and marks to the
// zero-terminated text in `decomposition` (capacity `capacity` units) when it has room.
const uint8_t* font_glyph_or_fallback(font_entry* entry, const qe_wchar* text, int at, font_entry** used,
                                      glyph_metrics* m, qe_wchar* decomposition = nullptr, int capacity = 0,
                                      const uint8_t* found = nullptr);

// Mode (low nibble): 0 / 1 scan column 0 / the last column from row 0 (from the
// last row up with 0x40) and give the bit index of the first ink pixel; 2 / 4 scan
// row 0 / the last row from the left (from the right with 0x10) and give the
// column of the first ink pixel plus the horizontal offset. No ink gives 0.
[[nodiscard]] int glyph_first_column(const qef_font* font, const glyph_metrics& m, const uint8_t* pixels, int mode);

}  // namespace qe
