// Polylines of software surfaces: the simple route, dashes across corners, the
// anti-aliased route and its edge pixels, measuring, and far or long paths.
#include <cstdlib>
#include <set>
#include <vector>

#include "server/objects/lookup.h"
#include "server/vector/lines.h"
#include "server/vector/polyline.h"
#include "server/vector/scratch.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

class Polylines : public RasterTest {
 protected:
  void TearDown() override {
    clear_state_flag(208);
    clear_state_flag(258);
    segment_counter = -1;
    RasterTest::TearDown();
  }
};

std::vector<path_point> path(std::initializer_list<std::pair<int32_t, int32_t>> xy) {
  std::vector<path_point> p;
  for (auto [x, y] : xy) {
    path_point q{};
    q.x = x, q.y = y;
    p.push_back(q);
  }
  return p;
}

TEST_F(Polylines, ARepeatedLastPointClosesOnce) {
  TestSurface s(32, 20, 20);
  s.d.color = int32_t(rgb(255, 255, 255));
  s.d.draw_mode = kModeXor;
  auto p = path({{2, 2}, {10, 2}, {10, 8}, {2, 8}, {2, 2}});
  surface_polyline(&s.d, p.data(), int32_t(p.size()), 0);
  int lit = 0;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const bool edge = (x >= 2 && x <= 10 && (y == 2 || y == 8)) || (y >= 2 && y <= 8 && (x == 2 || x == 10));
      lit += s.px32(x, y) != 0;
      EXPECT_EQ(s.px32(x, y) != 0, edge) << x << "," << y;
    }
  EXPECT_EQ(lit, 28);
  EXPECT_EQ(segment_counter, -1);
}

TEST_F(Polylines, ChangedBoxGrowsByThePoints) {
  TestSurface s(32, 20, 20);
  bounding_box box{100, -100, 100, -100};
  s.d.changed_box = &box;
  s.d.line_width = 2;
  auto p = path({{3, 4}, {9, 12}});
  surface_polyline(&s.d, p.data(), 2, 0);
  EXPECT_EQ(box.x0, 3);
  EXPECT_EQ(box.x1, 9);
  EXPECT_EQ(box.y0, 3);  // one more row on the low side for width 2
  EXPECT_EQ(box.y1, 12);
  EXPECT_EQ(s.d.changed_box, &box);
}

TEST_F(Polylines, DashRhythmRunsAroundTheCorners) {
  TestSurface s(32, 40, 40);
  s.d.color = int32_t(rgb(255, 255, 255));
  s.d.line_style = 1;
  auto p = path({{5, 5}, {25, 5}, {25, 25}, {5, 25}, {5, 5}});
  surface_polyline(&s.d, p.data(), int32_t(p.size()), 0);
  // Walk the outline once; the drawn steps follow 1111 1000 without a break.
  std::vector<std::pair<int32_t, int32_t>> walk;
  for (int32_t x = 5; x < 25; ++x) walk.push_back({x, 5});
  for (int32_t y = 5; y < 25; ++y) walk.push_back({25, y});
  for (int32_t x = 25; x > 5; --x) walk.push_back({x, 25});
  for (int32_t y = 25; y > 5; --y) walk.push_back({5, y});
  std::string seen;
  for (auto [x, y] : walk) seen += s.px32(x, y) ? '1' : '0';
  int off_runs_of_three = 0, on_runs_of_five = 0;
  for (size_t i = 0; i + 8 <= seen.size(); ++i) {
    off_runs_of_three += seen.compare(i, 8, "10001111") == 0;
    on_runs_of_five += seen.compare(i, 7, "0111110") == 0;
  }
  EXPECT_GE(on_runs_of_five, 8) << seen;
  EXPECT_EQ(seen.find("0000"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("111111"), std::string::npos) << seen;
  EXPECT_GE(off_runs_of_three, 8) << seen;
}

TEST_F(Polylines, HalfPixelStartLinesAreNotAntiAliased) {
  set_state_flag(208);
  struct Case {
    int32_t y0;
    bool aa;
  } cases[] = {{512, true}, {512 + 128, false}};
  for (const Case& c : cases) {
    TestSurface s(32, 20, 20);
    s.d.color = int32_t(rgb(255, 255, 255));
    bounding_box box{100, -100, 100, -100};
    s.d.changed_box = &box;
    auto p = path({{2688, c.y0}, {2688, 2304}});
    surface_polyline(&s.d, p.data(), 2, 0x100);
    // The anti-aliased route grows the box by one pixel around the points.
    EXPECT_EQ(box.x0, c.aa ? 9 : 10) << c.y0;
    EXPECT_EQ(box.x1, c.aa ? 11 : 10) << c.y0;
    EXPECT_TRUE(test_state_flag(208));
    EXPECT_NE(s.px32(10, 5), 0u);
  }
}

TEST_F(Polylines, PartnersTakeTheRestOfTheCoverage) {
  set_state_flag(208);
  TestSurface s(32, 10, 10);
  s.d.color = int32_t(rgb(255, 255, 255));
  edge_cell cells[3] = {{3, 3, 0, 200, 0, kPartnerBelow, 255},
                        {5, 3, 0, 200, 0, kPartnerLeft, 128},
                        {7, 7, 0, 255, 0, 0, 255}};
  draw_aa_pixels(cells, &s.d, 3);
  EXPECT_EQ(s.px32(3, 3) >> 24, 200u);
  EXPECT_EQ(s.px32(3, 4) >> 24, 54u);   // 55, bit 0 cleared
  EXPECT_EQ(s.px32(5, 3) >> 24, 100u);  // 200 x 128 / 255
  EXPECT_EQ(s.px32(4, 3) >> 24, 26u);   // 55 x 128 / 255
  EXPECT_EQ(s.px32(7, 7), bgra(255, 255, 255, 255));
}

TEST_F(Polylines, WithoutAntiAliasingWeakPixelsMoveToTheirPartner) {
  TestSurface s(32, 10, 10);
  s.d.color = int32_t(rgb(255, 255, 255));
  edge_cell cells[4] = {{3, 3, 0, 40, 0, kPartnerBelow, 255},
                        {3, 4, 0, 200, 0, kPartnerAbove, 255},
                        {6, 3, 0, 64, 0, kPartnerRight, 255},
                        {1, 1, 0, 30, 0, 0, 255}};
  draw_aa_pixels(cells, &s.d, 4);
  EXPECT_EQ(s.px32(3, 3), 0u);
  EXPECT_EQ(s.px32(3, 4), bgra(255, 255, 255, 255));
  EXPECT_EQ(s.px32(6, 3), bgra(255, 255, 255, 255));
  EXPECT_EQ(s.px32(1, 1), bgra(255, 255, 255, 255));
  EXPECT_EQ(s.changed_pixels(), 3);
}

TEST_F(Polylines, FirstAndLastCellOfAClosedPathJoin) {
  set_state_flag(208);
  TestSurface s(32, 10, 10);
  s.d.color = int32_t(rgb(255, 255, 255));
  edge_cell cells[3] = {{2, 2, 0, 100, 0, 0, 128}, {4, 4, 0, 255, 0, 0, 255}, {2, 2, 0, 100, 0, 0, 128}};
  draw_aa_pixels(cells, &s.d, 3);
  EXPECT_EQ(s.px32(2, 2) >> 24, 200u);
}

TEST_F(Polylines, MeasureOnlyGrowsTheBoxAlone) {
  set_state_flag(258);
  for (bool aa : {false, true}) {
    if (aa) set_state_flag(208);
    TestSurface s(32, 20, 20);
    s.d.color = 9;
    bounding_box box{100, -100, 100, -100};
    s.d.changed_box = &box;
    auto p = path({{2, 2}, {12, 7}, {4, 15}});
    surface_polyline(&s.d, p.data(), 3, 0);
    EXPECT_EQ(s.changed_pixels(), 0);
    EXPECT_LE(box.x0, 2);
    EXPECT_GE(box.y1, 15);
  }
}

TEST_F(Polylines, AntiAliasedRouteDrawsSlopedPaths) {
  set_state_flag(208);
  TestSurface s(32, 30, 30);
  s.d.color = int32_t(rgb(255, 255, 255));
  auto p = path({{512, 512}, {20 * 256, 9 * 256}, {6 * 256, 25 * 256}});
  surface_polyline(&s.d, p.data(), 3, 0x100);
  int partial = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const uint32_t a = s.px32(x, y) >> 24;
      partial += a > 0 && a < 250;
    }
  EXPECT_GT(partial, 20);
  EXPECT_EQ(scratch_pool, nullptr);
}

TEST_F(Polylines, CurvePointsAreDrawnAsTheirCurve) {
  set_state_flag(208);
  Pixels drawn[2];
  for (int curve : {0, 1}) {
    TestSurface s(32, 40, 30);
    s.d.color = int32_t(rgb(255, 255, 255));
    auto p = path({{2 * 256, 2 * 256}, {26 * 256, 2 * 256}, {26 * 256, 26 * 256}});
    for (path_point& q : p) q.flags = uint8_t(curve ? 0x20 : 0);
    surface_polyline(&s.d, p.data(), 3, curve ? 0x120 : 0x100);
    drawn[curve] = lit(s);
  }
  // The right side bulges out between its points.
  EXPECT_FALSE(drawn[0].count({29, 14}));
  EXPECT_TRUE(drawn[1].count({29, 14}));
  EXPECT_GT(drawn[1].size(), 30u);
}

TEST_F(Polylines, EmptyShortLongAndFarPathsStayInside) {
  const int32_t far = 1 << 30;
  for (int aa : {0, 1})
    for (int style : {0, 1}) {
      if (aa) set_state_flag(208);
      else clear_state_flag(208);
      TestSurface s(32, 32, 32);
      s.d.color = 9;
      s.d.line_style = style;
      s.d.rows[31] = int64_t(far);
      surface_polyline(&s.d, nullptr, 0, 0);
      auto one = path({{3, 3}});
      surface_polyline(&s.d, one.data(), 1, 0);
      auto huge = path({{-far, -far}, {far, far}, {-far, far}});
      surface_polyline(&s.d, huge.data(), 3, 0);
      surface_polyline(&s.d, huge.data(), 3, 0x100);
      std::vector<path_point> many(100000);
      for (int32_t i = 0; i < 100000; ++i) many[i].x = (i * 7919) % 64 - 16, many[i].y = int32_t((int64_t(i) * 104729) % 64) - 16;
      surface_polyline(&s.d, many.data(), 100000, 0);
      EXPECT_TRUE(s.guard_intact()) << aa << style;
      EXPECT_EQ(scratch_pool, nullptr);
    }
}

TEST_F(Polylines, EstimatedRoomCountsSegmentsPointsAndSubPathEnds) {
  auto open = path({{0, 0}, {1024, 0}, {1024, 300}});
  EXPECT_EQ(estimate_path_pixels(open.data(), 3), (4 + 2) + (1 + 2) + 12);
  auto two = path({{0, 0}, {512, 512}, {5000, 5000}, {5000, 5256}});
  two[1].subpath_flags = kSubpathEnd;  // closes back to (0, 0); no segment to the next point
  EXPECT_EQ(estimate_path_pixels(two.data(), 4), (2 + 2) + (2 + 2) + (1 + 2) + 16);
  EXPECT_EQ(estimate_path_pixels(nullptr, 5), 0);
}

TEST_F(Polylines, AFailedWorkListDrawsNothing) {
  TestSurface s(32, 20, 20);
  s.d.color = 9;
  auto p = path({{1, 1}, {15, 9}});
  mem_inject_failures(1);
  testing::internal::CaptureStderr();
  surface_polyline(&s.d, p.data(), 2, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sarvint9: calloc(size=32) failed\n");
  EXPECT_EQ(error_word, kAllocErrorWord);
  EXPECT_EQ(s.changed_pixels(), 0);
}

}  // namespace
}  // namespace qe::test
