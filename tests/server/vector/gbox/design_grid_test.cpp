// The design grid over a 32-bit surface: which rows and columns get lines, and how strong.
#include "server/vector/gbox/design_grid.h"

#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

class DesignGrid : public RasterTest {};

// Alpha of the grid line through pixel (x, y) on white: 0 for untouched.
int strength(TestSurface& s, int32_t x, int32_t y) { return 255 - int(s.px32(x, y) >> 16 & 255); }

TEST_F(DesignGrid, TenthLinesStrongerAndFaintOnesOnlyFromStepFour) {
  struct Case {
    int32_t step, tick_x, tick_y;
    int tenth_col, faint_col, tenth_row, faint_row;  // expected lit state
  };
  // 40 x 40 pixels: columns from 0 numbered up from tick_x, rows from 39 numbered down.
  for (const Case& c : {Case{4, 10, 10, 0, 4, 39, 35}, Case{3, 10, 10, 0, 3, 39, 36}}) {
    SCOPED_TRACE(c.step);
    TestSurface s(32, 40, 40);
    s.fill32(bgra(255, 255, 255, 255));
    draw_design_grid(&s.d, nullptr, 0, c.step, c.step, c.tick_x, c.tick_y);
    const int tenth = strength(s, c.tenth_col, 20);
    const int faint = strength(s, c.faint_col, 20);
    EXPECT_GT(tenth, 0);
    EXPECT_GT(strength(s, 20, c.tenth_row), 0);
    if (c.step < 4) {
      EXPECT_EQ(faint, 0);
      EXPECT_EQ(strength(s, 20, c.faint_row), 0);
    } else {
      EXPECT_GT(faint, 0);
      EXPECT_LT(faint, tenth);
    }
    // Between lines nothing is drawn, and the surface is back to copy mode.
    EXPECT_EQ(strength(s, 1, 1), 0);
    EXPECT_EQ(s.d.draw_mode, kModeCopy);
    EXPECT_EQ(s.d.alpha, 255);
    EXPECT_TRUE(s.guard_intact());
  }
}

TEST_F(DesignGrid, RectanglesAreScaledByTheStepsAndClipped) {
  TestSurface s(32, 40, 40);
  s.fill32(bgra(255, 255, 255, 255));
  const int32_t clip_before[4] = {s.d.clip_x0, s.d.clip_y0, s.d.clip_x1, s.d.clip_y1};
  // Picture pixels 0..1 x 0..1 at step 5: surface pixels 0..9.
  const int32_t rects[] = {0, 0, 2, 2};
  draw_design_grid(&s.d, rects, 1, 5, 5, 0, 0);
  EXPECT_GT(strength(s, 5, 2), 0);
  EXPECT_EQ(strength(s, 15, 2), 0);
  EXPECT_EQ(strength(s, 15, 39), 0);
  EXPECT_EQ(s.d.clip_x0, clip_before[0]);
  EXPECT_EQ(s.d.clip_x1, clip_before[2]);
  EXPECT_EQ(s.d.clip_y1, clip_before[3]);
}

TEST_F(DesignGrid, ZoomedOutOrHugeRectanglesDrawNothingOutside) {
  TestSurface s(32, 20, 20);
  s.fill32(bgra(255, 255, 255, 255));
  draw_design_grid(&s.d, nullptr, 0, 0, 5, 0, 0);
  draw_design_grid(&s.d, nullptr, 0, 5, -2, 0, 0);
  EXPECT_EQ(strength(s, 0, 19), 0);
  // Rectangles far outside or overflowing when scaled stay inside the surface.
  const int32_t rects[] = {2147483647, 2147483647, 2147483647, 2147483647, -1000000000, -1000000000, 2147483647, 2147483647};
  draw_design_grid(&s.d, rects, 2, 4, 4, 0, 0);
  EXPECT_GT(strength(s, 0, 10), 0);
  EXPECT_TRUE(s.guard_intact());
}

}  // namespace
}  // namespace qe::test
