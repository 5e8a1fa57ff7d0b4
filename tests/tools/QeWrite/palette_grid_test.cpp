// The settings dialog's colour grid: its cells, its picture and the mark.
#include "tools/QeWrite/palette_grid.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qe::write {
namespace {

uint32_t word(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, &b[at], 4);
  return v;
}

TEST(PaletteGrid, RowsAsListed) {
  EXPECT_EQ(palette_colour(0, 0), 88);
  EXPECT_EQ(palette_colour(3, 4), 13);
  EXPECT_EQ(palette_colour(11, 9), 15);
  EXPECT_EQ(palette_colour(12, 0), -1);
  EXPECT_EQ(palette_colour(0, 10), -1);
  EXPECT_EQ(palette_colour(-1, 0), -1);
}

// The mark follows the cell of a colour; colours the grid lacks mark nothing.
TEST(PaletteGrid, EveryCellIsFoundByItsColour) {
  for (int row = 0; row < kPaletteRows; ++row)
    for (int column = 0; column < kPaletteColumns; ++column)
      EXPECT_EQ(palette_cell(palette_colour(row, column)), row * kPaletteColumns + column) << row << "," << column;
  EXPECT_EQ(palette_cell(-1), -1);
  EXPECT_EQ(palette_cell(255), -1);
}

// One 8-bit pixel a cell in rows padded to 4 bytes, the cell's colour number
// in it, and the server's colours in the table.
TEST(PaletteGrid, PictureHoldsEachCellsColourNumber) {
  const std::vector<uint8_t> bmp = palette_picture([](int n) { return uint32_t(0x010203 * (n & 0x3f)); });
  const size_t header = 54 + 256 * 4, stride = 12;
  ASSERT_EQ(bmp.size(), header + stride * kPaletteRows);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(word(bmp, 2), bmp.size());
  EXPECT_EQ(word(bmp, 10), header);
  EXPECT_EQ(word(bmp, 18), uint32_t(kPaletteColumns));
  EXPECT_EQ(word(bmp, 22), uint32_t(kPaletteRows));
  EXPECT_EQ(bmp[28], 8);
  EXPECT_EQ(word(bmp, 46), 256u);
  for (int row = 0; row < kPaletteRows; ++row) {
    for (int column = 0; column < kPaletteColumns; ++column)
      EXPECT_EQ(bmp[header + row * stride + column], palette_colour(row, column)) << row << "," << column;
    EXPECT_EQ(bmp[header + row * stride + 10], 0);
    EXPECT_EQ(bmp[header + row * stride + 11], 0);
  }
  // Entry 13 as blue, green, red.
  const uint32_t c = 0x010203 * 13;
  EXPECT_EQ(bmp[54 + 4 * 13], uint8_t(c));
  EXPECT_EQ(bmp[54 + 4 * 13 + 1], uint8_t(c >> 8));
  EXPECT_EQ(bmp[54 + 4 * 13 + 2], uint8_t(c >> 16));
}

TEST(PaletteGrid, TheMarkStandsOutOfItsCell) {
  struct Case {
    uint32_t rgb;
    int mark;
  } cases[] = {{0xffffff, 0}, {0xffff00, 0}, {0x00ff00, 0}, {0x000000, 15}, {0x0000ff, 15}, {0x800000, 15}};
  for (const Case& c : cases) EXPECT_EQ(mark_colour(c.rgb), c.mark) << std::hex << c.rgb;
}

}  // namespace
}  // namespace qe::write
