// Angle arithmetic, walks along point lists, round arcs, curve handles and flattening.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/vector/geometry/curves.h"
#include "server/vector/geometry/figure_points.h"
#include "server/vector/geometry/path_walk.h"
#include "server/vector/geometry/round_arc.h"

namespace qe::test {
namespace {

using Points = std::vector<path_point>;

path_point pt(int32_t x, int32_t y, uint8_t flags = 0) {
  path_point p{x, y};
  p.flags = flags;
  return p;
}

TEST(PathGeometry, AngleDifferenceAcrossTheSeam) {
  struct Case {
    int32_t a, b, want;
  } cases[] = {{10000, 350000, 20000}, {350000, 10000, 20000}, {0, 0, 0},          {90000, 270000, 180000},
               {45000, 315000, 90000}, {100000, 30000, 70000}, {359999, 0, 1}, {80000, 280000, 160000}};
  for (const Case& c : cases) EXPECT_EQ(angle_difference(c.a, c.b), c.want) << c.a << " " << c.b;
}

TEST(PathGeometry, PolarPointsTurnTowardsScreenDown) {
  int32_t x, y;
  polar_point(1000, 0, &x, &y);
  EXPECT_EQ(x, 1000); EXPECT_EQ(y, 0);
  polar_point(1000, 90000, &x, &y);
  EXPECT_EQ(x, 0); EXPECT_EQ(y, 1000);
  polar_point(1000, 270000, &x, &y);
  EXPECT_EQ(x, 0); EXPECT_EQ(y, -1000);
  polar_point(1000, 45000, &x, &y);
  EXPECT_NEAR(x, 707, 2); EXPECT_NEAR(y, 707, 2);
}

TEST(PathGeometry, PointAtDistanceWalksFromEitherEnd) {
  const Points line = {pt(0, 0), pt(1000, 0), pt(2000, 0), pt(2000, 1000)};
  int32_t x, y;
  EXPECT_EQ(point_at_distance(line.data(), 4, 1500, &x, &y), 2);
  EXPECT_NEAR(x, 1500, 4); EXPECT_EQ(y, 0);
  // From the last point backwards: (2000, 1000) - 500 lands on the vertical segment.
  EXPECT_EQ(point_at_distance(line.data(), 4, -500, &x, &y), -1);
  EXPECT_EQ(x, 2000); EXPECT_NEAR(y, 500, 4);
  // Farther than every point: the near end moved that far towards the far end.
  const Points two = {pt(0, 0), pt(300, 400)};
  EXPECT_EQ(point_at_distance(two.data(), 2, 1000, &x, &y), 2);
  EXPECT_NEAR(x, 600, 3); EXPECT_NEAR(y, 800, 3);
  EXPECT_EQ(point_at_distance(two.data(), 2, -1000, &x, &y), 2);
  EXPECT_NEAR(x, -300, 3); EXPECT_NEAR(y, -400, 3);
}

TEST(PathGeometry, PointOnSegmentBehindItsStartUsesTheFoot) {
  // `from` lies beside the segment's start, behind it: measured from the foot (0, 0).
  int32_t x, y;
  point_on_segment({-1000, 0}, {0, 0}, {0, 4000}, 2000, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_GT(y, 1000);
  EXPECT_LT(y, 2000);
  // Large operands keep their ratio.
  point_on_segment({0, 0}, {0, 0}, {400000, 0}, 100000, &x, &y);
  EXPECT_NEAR(x, 100000, 8); EXPECT_EQ(y, 0);
}

TEST(PathGeometry, PointBeforeDistanceAndSmallHelpers) {
  Points l = {pt(0, 0), pt(100, 0), pt(500, 0), pt(900, 0), pt(1000, 0)};
  EXPECT_EQ(point_before_distance(l.data(), 5, 450, nullptr), 3);  // (500, 0) is 500 from the end
  EXPECT_EQ(point_before_distance(l.data(), 5, 5000, nullptr), 1);
  EXPECT_EQ(point_before_distance(l.data(), 2, 10, nullptr), 1);
  reverse_points(l.data(), 5);
  EXPECT_EQ(l[0].x, 1000); EXPECT_EQ(l[4].x, 0);
  offset_points(l.data(), 5, 7, -3);
  EXPECT_EQ(l[4].x, 7); EXPECT_EQ(l[4].y, -3);
}

TEST(PathGeometry, BoundsInBothUnits) {
  struct Case {
    Points p;
    int unit;
    int32_t ex, ey;
    QeRect want;
  } cases[] = {
      {{pt(256, 512), pt(2560, 1024)}, 256, 0, 0, {1, 2, 9, 2}},
      {{pt(256, 512), pt(2560 + 0x80, 1024 + 0x7f)}, 256, 0, 0, {1, 2, 10, 2}},  // the 0x80 fraction
      {{pt(300, 300)}, 256, 0, 0, {1, 1, 1, 1}},                                // at least 1
      {{pt(3, 4), pt(10, 20)}, 1, 512, 256, {5, 5, 7, 16}},                      // extras / 256
  };
  for (const Case& c : cases) {
    QeRect r;
    points_bounds(c.p.data(), int32_t(c.p.size()), &r, c.unit, c.ex, c.ey);
    EXPECT_EQ(r.x, c.want.x); EXPECT_EQ(r.y, c.want.y); EXPECT_EQ(r.w, c.want.w); EXPECT_EQ(r.h, c.want.h);
  }
}

TEST(PathGeometry, EdgeDirectionsOfASquare) {
  Points sq = {pt(0, 0), pt(2560, 0), pt(2560, 2560), pt(0, 2560)};
  for (path_point& p : sq) p.subpath_flags = 0x80;
  mark_edge_directions(sq.data(), 4);
  EXPECT_EQ(sq[1].subpath_flags, kEdgeDown) << "the right side runs down";
  EXPECT_EQ(sq[3].subpath_flags, kEdgeUp) << "the left side runs up";
  for (const path_point& p : sq) EXPECT_EQ(p.subpath_flags & 0x80, 0) << "bit 7 is overwritten";
}

TEST(RoundArc, FullCircleHalfCircleAndEmpty) {
  const GeoPoint c{10000, 10000}, east{12560, 10000}, west{7440, 10000};
  Points out(size_t(round_arc_room(2560)));
  // From a direction to itself: the whole circle less the end's own step.
  const int32_t full = round_arc(out.data(), c, 0, 2560, &east, &east, 1, 0);
  const int32_t half = round_arc(out.data(), c, 0, 2560, &east, &west, 1, 0);
  EXPECT_GT(full, 1);
  EXPECT_NEAR(half * 2, full, 4);
  for (int32_t i = 0; i < full; ++i) {
    const GeoPoint p = geo(out[size_t(i)]);
    EXPECT_NEAR(point_distance(&c, &p), 2560, 40) << i;
  }
  // Turn -1 goes the other way round: the half through the top instead of the bottom.
  round_arc(out.data(), c, 0, 2560, &east, &west, 1, 0);
  const int32_t bottom_y = out[size_t(half / 2)].y;
  round_arc(out.data(), c, 0, 2560, &east, &west, -1, 0);
  EXPECT_NE(bottom_y > c.y, out[size_t(half / 2)].y > c.y);
  // Exact ends; nearly equal directions without the check give nothing but the midpoint.
  const int32_t n = round_arc(out.data(), c, 0, 2560, &east, &west, 1, 1);
  EXPECT_EQ(n, half - 2) << "16 points or more lose two";
  EXPECT_EQ(out[size_t(n - 1)].x, west.x);
  const GeoPoint near{12560, 10010};
  EXPECT_EQ(round_arc(out.data(), c, 0, 2560, &east, &near, -1, 1), 1);
  EXPECT_EQ(out[0].x, 12560); EXPECT_EQ(out[0].y, 10005);
  EXPECT_EQ(round_arc(out.data(), c, 0, 2560, nullptr, &west, 1, 1), 0);
}

TEST(CurveHandles, ShortSegmentsStayStraight) {
  const uint8_t k = kCurvePoint;
  Points tri = {pt(0, 0, k), pt(700, 0, k), pt(700, 700, k)};
  GeoPoint s, e;
  EXPECT_EQ(curve_handles(tri.data(), 3, 0, &s, &e), 0) << "700 units is under 3 pixels";
  Points big = {pt(0, 0, k), pt(10000, 0, k), pt(10000, 10000, k), pt(0, 10000, k)};
  EXPECT_EQ(curve_handles(big.data(), 4, 1, &s, &e), 3);
  // The start handle follows next - previous, a quarter of the segment long.
  EXPECT_NEAR(s.x, 10000 + 1767, 10); EXPECT_NEAR(s.y, 1767, 10);
  Points plain = big;
  for (path_point& p : plain) p.flags = 0;
  EXPECT_EQ(curve_handles(plain.data(), 4, 1, &s, &e), 0);
  plain[2].flags = k;  // only the end is a curve point
  EXPECT_EQ(curve_handles(plain.data(), 4, 1, &s, &e), 2);
  EXPECT_EQ(s.x, 10000); EXPECT_EQ(s.y, 0);
}

TEST(Bezier, StepsAndSpacing) {
  struct Case {
    GeoPoint c[4];
    int32_t steps;
  } cases[] = {
      {{{0, 0}, {768, 0}, {768, 768}, {1536, 768}}, 8},          // within 3 pixels: A = 8
      {{{0, 0}, {2560, 0}, {2560, 2560}, {0, 2560}}, 20},        // 10 doubled
      {{{0, 0}, {10240, 0}, {10240, 10240}, {0, 10240}}, 20},    // r / 1024 from 2,816 on
  };
  for (const Case& c : cases) EXPECT_EQ(bezier_steps(c.c), c.steps);
  Points out(64);
  const Case& big = cases[1];
  const int32_t n = flatten_bezier(big.c[0], big.c[1], big.c[2], big.c[3], out.data(), nullptr);
  ASSERT_GT(n, 3);
  EXPECT_EQ(out[0].x, 0); EXPECT_EQ(out[0].y, 0);
  for (int32_t i = 1; i < n; ++i)
    EXPECT_GT(std::abs(out[size_t(i)].x - out[size_t(i - 1)].x) + std::abs(out[size_t(i)].y - out[size_t(i - 1)].y), 512);
  EXPECT_GT(out[1].aux, 0) << "the direction of the last interpolation step";
  EXPECT_LT(out[1].aux, 45000);
  EXPECT_GT(out[n - 1].aux, 90000);
  // The small curve: every step within 2 pixels of the last kept point is skipped.
  const Case& small = cases[0];
  EXPECT_LT(flatten_bezier(small.c[0], small.c[1], small.c[2], small.c[3], out.data(), nullptr), 9);
}

TEST(FlattenPath, CurvesAreFlattenedAndStraightPathsCopied) {
  const uint8_t k = kCurvePoint;
  Points sq = {pt(0, 0, k), pt(25600, 0, k), pt(25600, 25600, k), pt(0, 25600, k)};
  int32_t n = 0;
  path_point* flat = flatten_path(sq.data(), 4, 1, kPathCurves, &n);
  ASSERT_NE(flat, nullptr);
  EXPECT_GT(n, 40);
  EXPECT_EQ(flat[n - 1].x, 0); EXPECT_EQ(flat[n - 1].y, 0) << "the closing segment ends on the start";
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(flat[i].flags, 0);
  mem_free(flat);
  flat = flatten_path(sq.data(), 4, 0, 0, &n);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(n, 4);
  mem_free(flat);
}

TEST(FlattenPath, ManyPointsGrowTheList) {
  Points zig;
  for (int32_t i = 0; i < 30000; ++i) zig.push_back(pt(i * 2000, (i % 2) * 2000, kCurvePoint));
  int32_t n = 0;
  path_point* flat = flatten_path(zig.data(), int32_t(zig.size()), 0, kPathCurves, &n);
  ASSERT_NE(flat, nullptr);
  EXPECT_GT(n, 30000);
  EXPECT_EQ(flat[n - 1].x, zig.back().x);
  mem_free(flat);
}

TEST(FlattenPath, AllocationFailureGivesNoList) {
  const Points l = {pt(0, 0), pt(1000, 0)};
  int32_t n = -1;
  mem_inject_failures(1);
  EXPECT_EQ(flatten_path(l.data(), 2, 0, 0, &n), nullptr);
  mem_inject_failures(0);
  EXPECT_EQ(n, 0);
}

TEST(StraightMiddle, HooksAtTheEndsAreLeftOut) {
  // A hook at each end around a straight middle run.
  const Points p = {pt(0, 1000), pt(0, 0), pt(1000, 0), pt(2000, 0), pt(3000, 0), pt(3000, 1000)};
  int32_t start = -1;
  EXPECT_EQ(straight_middle(p.data(), 6, &start), 4);
  EXPECT_EQ(start, 1);
}

}  // namespace
}  // namespace qe::test

namespace qe::test {
namespace {

TEST(FigurePoints, BoxOutlinesMarkCornersAndLongSides) {
  const path_point ellipse[2] = {{100, 100}, {110, 200}};  // 10 wide, 100 high
  int32_t n = 0;
  path_point* box = figure_points(ellipse, 2, 0x20000, kEllipseType, &n);
  ASSERT_EQ(n, 8);
  const uint8_t want[8] = {255, 0, 255, 255, 255, 0, 255, 255};  // top and bottom midpoints too short
  for (int i = 0; i < 8; ++i) EXPECT_EQ(box[i].marker_kind, want[i]) << i;
  EXPECT_EQ(box[0].flags, kPathClosed);
  EXPECT_EQ(box[3].x, 110); EXPECT_EQ(box[3].y, 150);
  mem_free(box);
  path_point* copy = figure_points(ellipse, 2, 0, kEllipseType, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(copy[1].marker_kind, 255);
  mem_free(copy);
  path_point big[1] = {{0x7ffffff0, 300}};
  stretch_points_x(3, 2, big, big + 1);
  stretch_points_y(3, 2, big, big + 1);
  EXPECT_EQ(big[0].x, 2147483647) << "beyond 32 bits the double ratio, clamped";
  EXPECT_EQ(big[0].y, 450);
}

}  // namespace
}  // namespace qe::test
