// Radio dots and ticks drawn on the memory display.
#include "server/render/check_marks.h"

#include "window_fixture.h"

namespace qe {
namespace {

using test::packed;

class CheckMarksTest : public test::WindowTest {
 protected:
  static int32_t rgb(int32_t colour) {
    const uint32_t e = palette_entry(colour);
    return packed(int(e >> 16 & 0xff), int(e >> 8 & 0xff), int(e & 0xff));
  }
  frame_style entry_{9, 1, 0, 4};  // second colour 4
};

TEST(CheckMarkMargin, GrowsWithTheBox) {
  struct Case {
    int32_t side, margin;
  } cases[] = {{30, 8}, {9, 3}, {13, 4}, {4, 2}, {5, 2}, {8, 3}};
  for (const Case& c : cases) EXPECT_EQ(check_mark_margin(c.side), c.margin) << c.side;
}

TEST_F(CheckMarksTest, RadioDotsKeepTheirMargin) {
  struct Case {
    int32_t x, side, margin;
  } cases[] = {{10, 30, 8}, {60, 9, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    draw_check_mark(c.x, 20, c.side, c.side, 1, 0x1, entry_);
    const int32_t mid = c.side / 2;
    EXPECT_EQ(pixel(c.x + mid, 20 + mid), rgb(4));
    EXPECT_EQ(drawn_in(c.x, 20, c.margin, c.side), 0);
    EXPECT_EQ(drawn_in(c.x, 20, c.side, c.margin), 0);
    EXPECT_EQ(drawn_in(c.x + c.side - c.margin, 20, c.margin, c.side), 0);
  }
}

TEST_F(CheckMarksTest, TicksStayInsideAndShowOnWhite) {
  // A wide box is made square around its centre.
  drawing_state().current_color = 15;
  draw_check_mark(20, 30, 60, 30, 0, 0, entry_);
  EXPECT_EQ(drawn_in(20, 30, 15, 30), 0);
  EXPECT_EQ(drawn_in(65, 30, 15, 30), 0);
  int ticks = 0;
  for (int32_t y = 30; y < 60; ++y)
    for (int32_t x = 35; x < 65; ++x) {
      const int32_t p = pixel(x, y);
      if (p == white_) continue;
      ++ticks;
      // Disabled on white: the dark text colour.
      EXPECT_EQ(p, rgb(7)) << x << "," << y;
    }
  EXPECT_GT(ticks, 60);
  // A selectable box takes the entry's colour.
  draw_check_mark(100, 30, 30, 30, 0, 0x1, entry_);
  EXPECT_GT(drawn_in(100, 30, 30, 30), 60);
  EXPECT_EQ(check_mark_color(0x1, entry_), 4);
}

}  // namespace
}  // namespace qe
