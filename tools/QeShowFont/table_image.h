// The character table's picture and the 8-bit BMP files the server takes.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/QeShowFont/font_table.h"
#include "tools/QeShowFont/glyph_image.h"

namespace qe::showfont {

inline constexpr uint8_t kGridColour = 8;
// The character-table mode's page: 8 rows of cells 19 pixels square.
inline constexpr int kPickRows = 8;
inline constexpr int kPickCell = 19;

struct TableLayout {
  int cell_width = 17, cell_height = 0;
  int columns = 16, rows = 16;
  int width = 0, height = 0;
};
// Cells max_width + 3 wide (17 below 14), cell_height + 3 high; in the
// character-table mode 19 x 19.
TableLayout table_layout(const FontTable& font, int rows);
// A page of `rows` × 16 codes from `first`, each glyph centred in its cell by
// its advance, the bottom of its line cell 2 pixels above the grid line.
EditImage table_image(const FontTable& font, const TableLayout& layout, uint32_t first);
// The code under point (x, y from the top left) of the table, or -1.
long code_at(const TableLayout& layout, uint32_t first, int x, int y);

// An image as an 8-bit BMP with the 17-colour palette, and back (-1: not one).
std::vector<uint8_t> to_bmp(const EditImage& image);
bool from_bmp(const uint8_t* data, size_t size, EditImage* out);

}  // namespace qe::showfont
