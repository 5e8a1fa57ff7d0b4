// Integer geometry of the vector engine: roots, distances, angles, offsets, intersections
// and the nearest point of a path.
#include <gtest/gtest.h>

#include <cmath>

#include "server/vector/geometry.h"

namespace qe::test {
namespace {

TEST(IntSqrt, TableEdgesAndLargeValues) {
  struct Case {
    int64_t v;
    int32_t want;
  } cases[] = {{65535, 255}, {65536, 256}, {65537, 256}, {0x40000000, 32768}, {-5, 0}, {0, 0},
               {1, 1},       {3, 1},       {4, 2},       {0x3FFFFFFF, 32767}, {2147483647, 46340}};
  for (const Case& c : cases) EXPECT_EQ(int_sqrt(c.v), c.want) << c.v;
}

TEST(IntSqrt, FloorOfTheRootUpTo2To31) {
  for (int64_t v = 0; v < 2147483648LL; v += v < 200000 ? 1 : 7919 + (v & 1023)) {
    const int64_t r = int_sqrt(v);
    ASSERT_TRUE(r * r <= v && (r + 1) * (r + 1) > v) << v << " " << r;
  }
  // Around every square.
  for (int64_t k = 2; k <= 46340; k += 3)
    for (int64_t v : {k * k - 1, k * k, k * k + 1}) {
      const int64_t r = int_sqrt(v);
      ASSERT_TRUE(r * r <= v && (r + 1) * (r + 1) > v) << v;
    }
}

TEST(Geometry, TablesDistancesAndAngles) {
  EXPECT_EQ(hypot_table[0], 1000);
  EXPECT_EQ(hypot_table[500], 1118);
  EXPECT_EQ(hypot_table[1000], 1414);
  EXPECT_EQ(atan_table[0], 0);
  EXPECT_EQ(atan_table[500], 463);
  EXPECT_EQ(atan_table[1000], 785);
  const GeoPoint o{0, 0}, p{3, 4}, q{7, 7}, r{0, -9};
  EXPECT_EQ(point_distance(&o, &p), 5);
  EXPECT_EQ(point_distance(&o, &q), 9);  // 7 x 1414 / 1000
  EXPECT_EQ(point_distance(&o, &r), 9);
  EXPECT_EQ(point_distance(nullptr, &p), 0);
  struct Case {
    int32_t dx, dy, want;
  } angles[] = {{1, 1, 45000},       {-5, 0, 180000}, {0, 0, 0},          {0, 3, 90000},      {0, -3, 270000},
                {4, 0, 0},           {-2, -2, 225000}, {3, -3, 315000},   {-3, 3, 135000},
                // atan_table[500] = 463: t = 463, 3140 -/+ 463, 6280 - 463, 1570 - 463; x 57,324 / 1000
                {1000, 500, 26541},  {-1000, 500, 153456}, {-1000, -500, 206538}, {1000, -500, 333453},
                {500, 1000, 63457}};
  for (const Case& c : angles) EXPECT_EQ(vector_angle(c.dx, c.dy), c.want) << c.dx << "," << c.dy;
  // Large components are divided in double precision.
  EXPECT_NEAR(vector_angle(2000000000, 1000000000), 26540, 60);
}

TEST(Geometry, PolarOffsetsReduceTheAngleOnce) {
  GeoPoint a, b;
  polar_offset(-90000, &a, 1000, 1000);
  polar_offset(270000, &b, 1000, 1000);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(b.y, -1000);
  polar_offset(720000, &a, 1000, 500);
  polar_offset(360000, &b, 1000, 500);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  polar_offset(0, &a, 700, 300);
  EXPECT_EQ(a.x, 700);
  EXPECT_EQ(a.y, 0);
}

TEST(Geometry, LinesAndSegments) {
  GeoPoint out{};
  EXPECT_EQ(line_intersection({0, 0}, {10, 10}, {0, 5}, {10, 15}, &out), 0);  // parallel
  EXPECT_EQ(line_intersection({3, 0}, {3, 10}, {7, 0}, {7, 9}, &out), 0);     // both vertical
  ASSERT_EQ(line_intersection({3, -5}, {3, 10}, {-4, 6}, {9, 6}, &out), 1);
  EXPECT_EQ(out.x, 3);
  EXPECT_EQ(out.y, 6);
  ASSERT_EQ(line_intersection({0, 0}, {100, 100}, {0, 100}, {100, 0}, &out), 1);
  EXPECT_EQ(out.x, 50);
  EXPECT_EQ(out.y, 50);
  // Segments that touch within half a pixel cross; further apart they do not.
  const GeoPoint a[2] = {{0, 0}, {1000, 0}}, b[2] = {{500, 100}, {500, 2000}}, c[2] = {{500, 300}, {500, 2000}};
  EXPECT_EQ(segment_intersection(a, b, &out), 1);
  EXPECT_EQ(out.x, 500);
  EXPECT_EQ(out.y, 0);
  EXPECT_EQ(segment_intersection(a, c, &out), 0);
  const GeoPoint far[2] = {{2000, -50}, {2000, 50}};
  EXPECT_EQ(segment_intersection(a, far, &out), 0);
}

TEST(Geometry, NearestPointOfAPath) {
  path_point p[3] = {};
  p[0].x = 100, p[0].y = 100;
  p[1].x = 1100, p[1].y = 100;
  p[2].x = 1100, p[2].y = 600;
  const ObjectOrigin origin{50, 20};
  int32_t d = -1, x = 0, y = 0, found = 0;
  // Beside the middle of the first segment, within reach.
  EXPECT_EQ(path_nearest_point(&origin, p, 2, 650, 150, &d, &x, &y, 100, &found), 500);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(d, 30);
  EXPECT_EQ(x, 650);
  EXPECT_EQ(y, 120);
  // Beyond the end: the nearest vertex and its arc length.
  EXPECT_EQ(path_nearest_point(&origin, p, 3, 1400, 1000, &d, &x, &y, 100, &found), 1500);
  EXPECT_EQ(x, 1150);
  EXPECT_EQ(y, 620);
  // Too few points.
  found = 0;
  EXPECT_EQ(path_nearest_point(&origin, p, 1, 0, 0, &d, nullptr, nullptr, 100, &found), 1000);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(path_nearest_point(nullptr, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 0, nullptr), 1000);
}

}  // namespace
}  // namespace qe::test
