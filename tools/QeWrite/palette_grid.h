// The settings dialog's colour grid: 12 rows of 10 palette colours, shown as
// a bitmap of one pixel a cell, the current colour's cell marked.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace qe::write {

inline constexpr int kPaletteRows = 12, kPaletteColumns = 10;

// The colour of a cell, -1 outside.
[[nodiscard]] int palette_colour(int row, int column);
// The cell (row * kPaletteColumns + column) of a colour; -1 when the grid lacks it.
[[nodiscard]] int palette_cell(int colour);
// The grid's picture, a BMP file image: 8 bits a pixel holding the cell's
// colour number, row 0 stored first; `rgb` gives a palette number's 0xRRGGBB
// for the colour table.
[[nodiscard]] std::vector<uint8_t> palette_picture(const std::function<uint32_t(int)>& rgb);
// What a marked cell shows: black (0) on a light colour, white (15) on a dark one.
[[nodiscard]] int mark_colour(uint32_t rgb);

}  // namespace qe::write
