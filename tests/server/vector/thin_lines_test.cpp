// Thin lines, dash patterns and two-pixel Bresenham lines of software surfaces.
#include <cstdlib>
#include <set>
#include <utility>

#include "server/objects/lookup.h"
#include "server/vector/lines.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

class ThinLines : public RasterTest {
 protected:
  void TearDown() override {
    segment_counter = -1;
    dash_phase = 0;
    dash_gap_colour = 255;
    clear_state_flag(208);
    RasterTest::TearDown();
  }
};

TEST_F(ThinLines, HorizontalLinesLeaveOutTheirEnd) {
  TestSurface s(32, 16, 8);
  s.d.color = int32_t(rgb(9, 9, 9));
  surface_line(&s.d, 5, 3, 9, 3);
  EXPECT_EQ(lit(s), (Pixels{{5, 3}, {6, 3}, {7, 3}, {8, 3}}));
  TestSurface r(32, 16, 8);
  r.d.color = int32_t(rgb(9, 9, 9));
  surface_line(&r.d, 9, 3, 5, 3);
  EXPECT_EQ(lit(r), (Pixels{{6, 3}, {7, 3}, {8, 3}, {9, 3}}));
}

TEST_F(ThinLines, EveryDirectionIsEightConnectedWithoutItsEnd) {
  const int32_t ends[][2] = {{30, 20}, {30, 27}, {27, 30}, {20, 30}, {13, 30}, {10, 27}, {10, 20}, {10, 13},
                             {13, 10}, {20, 10}, {27, 10}, {30, 13}, {30, 30}, {10, 10}, {26, 17}, {14, 29}};
  for (int routine = 0; routine < 2; ++routine)
    for (const auto& e : ends) {
      SCOPED_TRACE(std::to_string(e[0]) + "," + std::to_string(e[1]) + (routine ? " xor" : ""));
      TestSurface s(32, 40, 40);
      s.d.color = int32_t(rgb(9, 9, 9));
      if (routine) s.d.draw_mode = kModeXor;
      surface_line(&s.d, 20, 20, e[0], e[1]);
      const Pixels p = lit(s);
      EXPECT_EQ(int(p.size()), std::max(std::abs(e[0] - 20), std::abs(e[1] - 20)));
      EXPECT_TRUE(p.count({20, 20}));
      EXPECT_FALSE(p.count({e[0], e[1]}));
      for (const auto& q : p) {
        if (q == std::pair{20, 20}) continue;
        bool neighbour = false;
        for (const auto& o : p) neighbour |= o != q && std::abs(o.first - q.first) <= 1 && std::abs(o.second - q.second) <= 1;
        EXPECT_TRUE(neighbour) << q.first << "," << q.second;
      }
    }
}

TEST_F(ThinLines, HandListedPixelsAtEveryDepth) {
  struct Case {
    int32_t x0, y0, x1, y1;
    Pixels want;
  } cases[] = {
      {2, 2, 7, 4, {{2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}}},
      {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},
      {3, 1, 3, 4, {{3, 1}, {3, 2}, {3, 3}}},
      {6, 6, 5, 1, {{6, 6}, {6, 5}, {6, 4}, {5, 3}, {5, 2}}},
  };
  for (int bits : {32, 24, 16, 8})
    for (const Case& c : cases) {
      TestSurface s(bits, 10, 10);
      s.d.color = 9;
      surface_line(&s.d, c.x0, c.y0, c.x1, c.y1);
      EXPECT_EQ(lit(s), c.want) << bits << " " << c.x1 << "," << c.y1;
    }
}

TEST_F(ThinLines, TwoPixelLinesAreBlocks) {
  TestSurface s(32, 12, 12);
  s.d.color = int32_t(rgb(9, 9, 9));
  s.d.line_width = 2;
  surface_slope_line(&s.d, 2, 2, 7, 4);
  // Points (2,2) (3,2) (4,3) (5,3) (6,4), each the block (x - 1 .. x, y - 1 .. y).
  const Pixels want{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {3, 3}, {4, 3},
                    {5, 3}, {6, 3}, {5, 4}, {6, 4}, {4, 2}};
  EXPECT_EQ(lit(s), want);
  // In XOR every block pixel is written once: nothing cancels out.
  TestSurface x(32, 12, 12);
  x.d.color = int32_t(rgb(9, 9, 9));
  x.d.line_width = 2;
  x.d.draw_mode = kModeXor;
  surface_slope_line(&x.d, 2, 2, 7, 4);
  EXPECT_EQ(lit(x), want);
}

TEST_F(ThinLines, XorTwiceRestores) {
  TestSurface s(32, 20, 20);
  s.fill32(bgra(10, 20, 30, 255));
  s.d.color = int32_t(rgb(0x55, 0x55, 0x55));
  s.d.draw_mode = kModeXor;
  for (int pass = 0; pass < 2; ++pass) {
    surface_line(&s.d, 1, 1, 17, 6);
    surface_line(&s.d, 3, 15, 3, 2);
    surface_line(&s.d, 15, 2, 4, 2);
  }
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(s.px32(x, y), bgra(10, 20, 30, 255));
}

TEST_F(ThinLines, EveryStyleLightsItsPatternTwice) {
  for (int style = 0; style < 32; ++style) {
    TestSurface s(32, 40, 2);
    s.d.color = int32_t(rgb(9, 9, 9));
    s.d.line_style = style;
    surface_line(&s.d, 0, 0, 32, 0);
    for (int32_t x = 0; x < 32; ++x) {
      const bool on = style >= 30 || (line_styles[style] >> (15 - (x & 15)) & 1);
      EXPECT_EQ(s.px32(x, 0) != 0, on) << style << " " << x;
    }
    EXPECT_EQ(s.px32(32, 0), 0u);
  }
}

TEST_F(ThinLines, GapColourPaintsTheOffSteps) {
  TestSurface s(32, 20, 2);
  s.d.color = int32_t(rgb(9, 9, 9));
  s.d.line_style = 1;
  dash_gap_colour = int32_t(rgb(0, 0, 200));
  surface_line(&s.d, 0, 0, 16, 0);
  for (int32_t x = 0; x < 16; ++x)
    EXPECT_EQ(s.px32(x, 0), (x & 7) < 5 ? bgra(9, 9, 9, 255) : bgra(0, 0, 200, 255)) << x;
}

TEST_F(ThinLines, PhaseRunsOnAcrossPolylineSegments) {
  TestSurface s(32, 20, 4);
  s.d.color = int32_t(rgb(9, 9, 9));
  s.d.line_style = 1;
  segment_counter = 0;
  surface_line(&s.d, 0, 1, 3, 1);
  segment_counter = 1;
  surface_line(&s.d, 3, 1, 16, 1);
  segment_counter = -1;
  for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(s.px32(x, 1) != 0, (x & 7) < 5) << x;
  // A line outside a polyline starts again at step 0.
  surface_line(&s.d, 3, 2, 10, 2);
  EXPECT_NE(s.px32(3, 2), 0u);
  EXPECT_EQ(s.px32(8, 2), 0u);
}

TEST_F(ThinLines, VerticalCopyLinesGoToTheOwnersFill) {
  static int calls;
  static int32_t got[5];
  calls = 0;
  TestSurface s(32, 10, 10);
  s.d.flags |= kOwnFillRectOp;
  s.d.op_fill_rect = [](display_rec*, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
    ++calls;
    got[0] = x, got[1] = y, got[2] = w, got[3] = h, got[4] = int32_t(c);
    return 0;
  };
  s.d.color = 7;
  surface_line(&s.d, 4, 8, 4, 2);
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(got[1], 3);
  EXPECT_EQ(got[3], 6);
  surface_line(&s.d, 4, 2, 4, 3);  // one pixel: drawn here
  EXPECT_EQ(calls, 1);
  EXPECT_NE(s.px32(4, 2), 0u);
}

TEST_F(ThinLines, AntiAliasedSlopesSplitEachStep) {
  TestSurface s(32, 12, 12);
  s.fill32(bgra(0, 0, 0, 255));
  s.d.color = int32_t(rgb(255, 255, 255));
  set_state_flag(208);
  surface_line(&s.d, 0, 0, 8, 4);
  // Step 1 lies half way between rows 0 and 1: both get about half.
  EXPECT_NEAR(double(s.px32(1, 0) & 0xFF), 127.0, 2.0);
  EXPECT_NEAR(double(s.px32(1, 1) & 0xFF), 127.0, 2.0);
  EXPECT_GT(s.px32(0, 0) & 0xFF, 250u);
  EXPECT_EQ(s.px32(8, 4) & 0xFF, 0u);
  EXPECT_EQ(s.d.draw_mode, kModeCopy);
}

TEST_F(ThinLines, FarLinesStayInsideAndTakeNoTime) {
  const int32_t far = 1 << 30;
  for (int bits : {8, 16, 24, 32})
    for (int style : {0, 1})
      for (int aa : {0, 1}) {
        TestSurface s(bits, 16, 16);
        s.d.color = 9;
        s.d.line_style = style;
        s.d.rows[15] = int64_t(far);
        if (aa) set_state_flag(208);
        surface_line(&s.d, -far, -far, far, far);
        surface_line(&s.d, -far, 3, far, 3);
        surface_line(&s.d, 5, far, 5, -far);
        surface_line(&s.d, -far, 7, far, 9);
        surface_line(&s.d, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX - 5);
        clear_state_flag(208);
        EXPECT_TRUE(s.guard_intact());
      }
}

TEST_F(ThinLines, PixelListLinesStopAtAMillion) {
  TestSurface s(32, 16, 16);
  s.d.draw_mode = kModePixelList;
  s.d.line_style = 2;
  surface_line(&s.d, -(1 << 30), 3, 1 << 30, 3);
  EXPECT_EQ(pixel_list.count, 1000001);
  EXPECT_EQ(pixel_list.entries[0].x, -1000000);
}

TEST_F(ThinLines, AFailedPointListDrawsNothing) {
  TestSurface s(32, 400, 300);
  s.d.color = 9;
  mem_inject_failures(1);
  testing::internal::CaptureStderr();
  surface_line(&s.d, 0, 0, 399, 150);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Sarvint9: calloc(size="), std::string::npos);
  EXPECT_EQ(error_word, kAllocErrorWord);
  EXPECT_EQ(s.changed_pixels(), 0);
}

}  // namespace
}  // namespace qe::test
