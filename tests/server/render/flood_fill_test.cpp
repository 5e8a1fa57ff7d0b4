#include "server/render/flood_fill.h"

#include <gtest/gtest.h>

#include <string>

#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

// Draws a one-pixel frame of value v around the box [x0, x1] x [y0, y1] (8 bits).
void frame8(TestSurface& s, int x0, int y0, int x1, int y1, uint8_t v) {
  for (int x = x0; x <= x1; ++x) *s.at(x, y0) = v, *s.at(x, y1) = v;
  for (int y = y0; y <= y1; ++y) *s.at(x0, y) = v, *s.at(x1, y) = v;
}

TEST(FloodFill, PackedColourOn24BitsWritesBlueGreenRed) {
  TestSurface s(24, 8, 6);
  flood_fill(&s.d, 3, 2, int32_t(0x10203000));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t* p = s.at(x, y);
      ASSERT_EQ(p[0], 0x30);
      ASSERT_EQ(p[1], 0x20);
      ASSERT_EQ(p[2], 0x10);
    }
}

TEST(FloodFill, PaletteIndexOn24BitsTakesThePaletteColour) {
  reset_server_palette(24);
  TestSurface s(24, 4, 4);
  flood_fill(&s.d, 0, 0, 12);
  EXPECT_EQ(s.px24(3, 3), palette_entry(12) & 0xFFFFFF);
  EXPECT_NE(s.px24(3, 3), 0u);
}

TEST(FloodFill, StopsAtOtherValuesAndIsFourConnected) {
  TestSurface s(8, 12, 10);
  frame8(s, 2, 2, 8, 7, 9);
  *s.at(5, 5) = 9;  // an island inside
  // Diagonal-only contact must not leak out of the box.
  *s.at(9, 8) = 0;
  flood_fill(&s.d, 4, 4, 3);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool inside = x > 2 && x < 8 && y > 2 && y < 7 && !(x == 5 && y == 5);
      const bool border = (x == 2 || x == 8) && y >= 2 && y <= 7 ? true : (y == 2 || y == 7) && x >= 2 && x <= 8;
      const uint8_t want = inside ? 3 : (border || (x == 5 && y == 5)) ? 9 : 0;
      ASSERT_EQ(*s.at(x, y), want) << x << "," << y;
    }
}

TEST(FloodFill, AreaAtTheRightEdgeDoesNotWrapIntoTheNextRow) {
  // Width 4 at 8 bits: rows are exactly 4 bytes apart, so a step right from the
  // last column by address would land on the next row's first pixel.
  for (int order : {kRowsTopDown, kRowsBottomUp}) {
    TestSurface s(8, 4, 4, order);
    for (int y = 0; y < 4; ++y) *s.at(2, y) = 9;  // a wall: columns 0-1 and column 3
    flood_fill(&s.d, 3, 1, 5);
    for (int y = 0; y < 4; ++y) {
      EXPECT_EQ(*s.at(3, y), 5);
      EXPECT_EQ(*s.at(0, y), 0) << "order " << order;
      EXPECT_EQ(*s.at(1, y), 0);
    }
    EXPECT_EQ(s.buffer[s.buffer.size() - 1], TestSurface::kGuardByte);
  }
}

TEST(FloodFill, RowPaddingAndGuardStayUntouched) {
  // Width 5 at 8 bits: three padding bytes end every row, holding the old value 0.
  TestSurface s(8, 5, 3);
  flood_fill(&s.d, 4, 2, 6);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) ASSERT_EQ(*s.at(x, y), 6);
    for (int pad = 5; pad < s.d.bytes_per_line; ++pad) EXPECT_EQ(*s.at(pad, y), 0) << "row " << y;
  }
  for (size_t i = s.buffer.size() - TestSurface::kGuard; i < s.buffer.size(); ++i)
    ASSERT_EQ(s.buffer[i], TestSurface::kGuardByte);
}

TEST(FloodFill, StartsThatDoNothing) {
  struct Case {
    const char* name;
    int bits, x, y, colour;
  } cases[] = {
      {"left of the surface", 8, -1, 0, 4},
      {"below the surface", 8, 0, 5, 4},
      {"right of the surface", 8, 5, 0, 4},
      {"already the fill value", 8, 1, 1, 0},
      {"already the fill colour at 24 bits", 24, 1, 1, 0x00000000},
      {"a depth without fill", 32, 1, 1, 4},
  };
  for (const Case& c : cases) {
    TestSurface s(c.bits, 5, 5);
    const std::vector<uint8_t> before = s.buffer;
    flood_fill(&s.d, c.x, c.y, c.colour);
    EXPECT_EQ(s.buffer, before) << c.name;
  }
}

TEST(FloodFill, AreaLargerThanOneStackChunkIsFilledCompletely) {
  TestSurface s(24, 1000, 1000);
  flood_fill(&s.d, 500, 500, int32_t(0xFF804000));
  for (int y = 0; y < 1000; ++y)
    for (int x = 0; x < 1000; ++x) ASSERT_EQ(s.px24(x, y), 0xFF8040u) << x << "," << y;
}

TEST(FloodFill, StackThatCannotGrowStopsWithTheAllocationError) {
  TestSurface s(8, 400, 400);
  error_word = -1;
  // The two tables and the first chunk pair succeed; the second chunk fails.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  mem_inject_failures(1, 4);
  flood_fill(&s.d, 0, 0, 7);
  mem_inject_failures(0);
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Sarvint9: calloc(size=262144) failed\n"), std::string::npos) << out;
  EXPECT_EQ(error_word, kAllocErrorWord);
  long filled = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x) filled += *s.at(x, y) == 7;
  EXPECT_GT(filled, 0);
  EXPECT_LT(filled, 400 * 400);
  error_word = -1;
}

}  // namespace
}  // namespace qe::test
