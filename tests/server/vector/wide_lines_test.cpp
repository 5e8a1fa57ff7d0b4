// Wide lines in every direction and width, and line-end sizes.
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "server/objects/lookup.h"
#include "server/vector/lines.h"
#include "server/vector/polyline.h"
#include "server/vector/wide_lines.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

class WideLines : public RasterTest {
 protected:
  void TearDown() override {
    clear_state_flag(208);
    RasterTest::TearDown();
  }
};

TEST_F(WideLines, AxisParallelBands) {
  struct Case {
    const char* name;
    int32_t width, x0, y0, x1, y1;
    Pixels want;
  } cases[] = {
      {"horizontal width 4", 4, 10, 20, 20, 20, block(10, 19, 18, 21)},
      {"horizontal leftwards", 4, 20, 20, 10, 20, block(11, 20, 18, 21)},
      {"vertical width 3 upwards", 3, 8, 5, 8, 15, block(7, 9, 5, 14)},
      {"vertical width 3 downwards", 3, 8, 15, 8, 5, block(7, 9, 6, 15)},
      {"horizontal width 2 rightwards", 2, 10, 20, 20, 20, block(9, 18, 19, 20)},
      {"horizontal width 2 leftwards", 2, 20, 20, 10, 20, block(10, 20, 19, 20)},
      {"vertical width 2 upwards", 2, 8, 5, 8, 15, block(7, 8, 4, 13)},
      {"width 1", 1, 3, 3, 7, 3, block(3, 6, 3, 3)},
  };
  for (int aa : {0, 1})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (aa ? " aa" : ""));
      if (aa) set_state_flag(208);
      else clear_state_flag(208);
      TestSurface s(32, 32, 32);
      s.d.color = int32_t(rgb(200, 200, 200));
      s.d.line_width = c.width;
      EXPECT_EQ(surface_wide_line(&s.d, c.x0, c.y0, c.x1, c.y1), 0);
      EXPECT_EQ(lit(s), c.want);
      EXPECT_EQ(s.d.line_width, c.width);
    }
}

TEST_F(WideLines, FortyFiveDegreesHasNoGaps) {
  TestSurface s(32, 20, 20);
  s.d.color = int32_t(rgb(1, 1, 1));
  s.d.line_width = 2;
  surface_wide_line(&s.d, 3, 3, 12, 12);
  for (int32_t i = 3; i < 12; ++i) {
    EXPECT_NE(s.px32(i, i), 0u);
    EXPECT_NE(s.px32(i - 1, i), 0u);
    EXPECT_NE(s.px32(i, i - 1), 0u);
  }
  EXPECT_EQ(s.px32(12, 12), 0u);
}

TEST_F(WideLines, SlopedTwoPixelLinesUseBlocks) {
  TestSurface s(32, 20, 20);
  s.d.color = int32_t(rgb(1, 1, 1));
  s.d.line_width = 2;
  surface_wide_line(&s.d, 2, 2, 7, 4);
  EXPECT_EQ(int(lit(s).size()), 14);
  EXPECT_EQ(s.d.line_width, 2);
}

TEST_F(WideLines, SlopedWideLinesFillABandOfTheirWidth) {
  set_state_flag(208);
  TestSurface s(8, 60, 40);
  s.d.line_width = 5;
  EXPECT_EQ(surface_wide_line(&s.d, 5, 8, 50, 30), 0);
  // Sum the coverage across the band at columns in the middle: width / cos(angle).
  const double angle = std::atan2(22.0, 45.0);
  for (int32_t x = 20; x <= 35; x += 5) {
    double sum = 0;
    for (int32_t y = 0; y < 40; ++y) sum += *s.at(x, y) / 255.0;
    EXPECT_NEAR(sum, 5 / std::cos(angle), 0.3) << x;
  }
  EXPECT_EQ(*s.at(55, 30), 0);
}

TEST_F(WideLines, PolylinesOfWidthTwoGoThroughWideLines) {
  TestSurface s(32, 20, 20);
  s.d.color = int32_t(rgb(1, 1, 1));
  s.d.line_width = 2;
  std::vector<path_point> p(5);
  const int32_t xy[5][2] = {{4, 4}, {14, 4}, {14, 14}, {4, 14}, {4, 4}};
  for (int i = 0; i < 5; ++i) p[i].x = xy[i][0], p[i].y = xy[i][1];
  surface_polyline(&s.d, p.data(), 5, 0);
  EXPECT_EQ(lit(s).count({3, 3}), 1u);    // bottom side from x 3, rows 3 and 4
  EXPECT_EQ(lit(s).count({13, 13}), 1u);
  EXPECT_EQ(lit(s).count({9, 9}), 0u);
  EXPECT_EQ(s.d.line_width, 2);
}

TEST_F(WideLines, FarWideLinesStayInside) {
  const int32_t far = 1 << 30;
  for (int32_t w : {2, 3, 6})
    for (int aa : {0, 1}) {
      if (aa) set_state_flag(208);
      else clear_state_flag(208);
      TestSurface s(32, 16, 16);
      s.d.color = 9;
      s.d.line_width = w;
      surface_wide_line(&s.d, -far, 3, far, 3);
      surface_wide_line(&s.d, 5, far, 5, -far);
      surface_wide_line(&s.d, -far, -far, far, far - 7);
      surface_wide_line(&s.d, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
      EXPECT_TRUE(s.guard_intact());
    }
}

TEST(LineEnds, SizesByStyleAndWidth) {
  struct Case {
    int32_t width, style;
    bool shape;
    int32_t length, across;
  } cases[] = {
      // a = max(w, 1) x 256; c = 512 below 512, a + 128 for widths 2 and 3, else a.
      {1, 5 * 0x1000, false, 1144, 1152},      {1, 5 * 0x100000, false, 1144, 1152},
      {2, 5 * 0x1000, false, 1319, 1344},      {10, 5 * 0x1000, false, 4025, 4224},
      {1, 6 * 0x1000, false, 1773, 2048},      {1, 6 * 0x1000, true, 1241, 2048},
      {2, 7 * 0x1000, false, 2216, 2560},      {2, 7 * 0x1000, true, 1108, 2560},
      {3, 8 * 0x1000, false, 3487, 3584},      {3, 8 * 0x1000, true, 2440, 3584},
      {10, 8 * 0x100000, false, 10147, 10240}, {1, 9 * 0x1000, false, 832, 1357},
      {2, 9 * 0x1000, false, 896, 1628},       {3, 9 * 0x1000, false, 960, 1900},
      {10, 9 * 0x1000, true, 2560, 5429},      {0, 9 * 0x1000, false, 640, 1085},
      {4, 0x1000, false, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t length = -1, across = -1;
    int shape = 0;
    line_end_size(c.width, c.style, &length, &across, c.shape ? &shape : nullptr);
    EXPECT_EQ(length, c.length) << c.width << " " << std::hex << c.style;
    EXPECT_EQ(across, c.across) << c.width << " " << std::hex << c.style;
  }
  line_end_size(1, 5 * 0x1000, nullptr, nullptr, nullptr);
}

}  // namespace
}  // namespace qe::test
