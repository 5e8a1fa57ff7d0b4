// Ellipse and arc outlines: the half-ellipse table, thinning, closing and the exact ends
// of arcs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/vector/arc_path.h"

namespace qe::test {
namespace {

struct Outline {
  std::vector<path_point> pts;
  arc_work work{};
  int32_t count = 0;
  Outline(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep, int mode = 0) {
    int32_t n = 0;
    const int64_t big = std::max(std::llabs(int64_t(w)), std::llabs(int64_t(h)));
    if (ellipse_entry* t = ellipse_table(int32_t(std::min<int64_t>(big, INT32_MAX)), int32_t(std::min<int64_t>(big, INT32_MAX)), &n))
      release_ellipse_table(t);
    pts.assign(size_t(n) * 2 + 4 + 2, path_point{});
    const int32_t box[4] = {x, y, w, h};
    count = arc_path(box, start, sweep, pts.data(), mode, &work);
  }
  const path_point& operator[](int32_t i) const { return pts[size_t(i)]; }
  const path_point& back() const { return pts[size_t(count - 1)]; }
  double angle_of(const path_point& p) const {
    // Direction parameter t of the point on the ellipse, in 1/1000 degree.
    double a = std::atan2(double(p.y - work.cy) / work.ry, double(p.x - work.cx) / work.rx) * 180000.0 / M_PI;
    return a;
  }
};

int32_t manhattan(const path_point& a, const path_point& b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

TEST(EllipseTable, OnePixelCircleAndEllipseRadii) {
  int32_t n = 0;
  ellipse_entry* t = ellipse_table(256, 256, &n);
  ASSERT_NE(t, nullptr);
  ASSERT_GE(n, 3);
  EXPECT_EQ(t[0].x, 0);
  EXPECT_EQ(t[0].y, 128);
  EXPECT_EQ(t[0].owner, 1);
  EXPECT_EQ(t[n - 1].x, 0);
  EXPECT_EQ(t[n - 1].y, -128);
  EXPECT_EQ(t[n / 2].x, 128);
  EXPECT_EQ(t[n / 2].y, 0);
  release_ellipse_table(t);

  // 40 x 20 pixels: radii 19.5 and 9.5 pixels, scaled from the larger.
  t = ellipse_table(40 * 256, 20 * 256, &n);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[0].y, 2432);
  EXPECT_EQ(t[n / 2].x, 4992);
  for (int32_t i = 1; i < n; ++i) {
    EXPECT_LE(t[i].y, t[i - 1].y) << i;  // one sweep from +ry to -ry
    EXPECT_GE(t[i].x, 0) << i;
  }
  release_ellipse_table(t);
}

TEST(EllipseTable, TooLargeOrNoMemory) {
  int32_t n = 7;
  EXPECT_EQ(ellipse_table(600000000, 600000000, &n), nullptr);
  EXPECT_EQ(n, 0);
  mem_inject_failures(1);
  EXPECT_EQ(ellipse_table(4096, 4096, &n), nullptr);
  mem_inject_failures(0);
  EXPECT_EQ(error_word, kAllocErrorWord);
  error_word = 0;
}

TEST(EllipseTable, HugeRadiiStayOnTheCircle) {
  // 40,000 pixels across: the radius is halved several times to keep its square in range.
  int32_t n = 0;
  ellipse_entry* t = ellipse_table(40000 * 256, 40000 * 256, &n);
  ASSERT_NE(t, nullptr);
  const double r = (40000.0 * 256 - 256) / 2;
  for (int32_t i = 0; i < n; i += 97) EXPECT_NEAR(std::hypot(t[i].x, t[i].y), r, r * 0.001) << i;
  release_ellipse_table(t);
}

TEST(ArcPath, BoxesNarrowerThanAPixelGiveTheirLine) {
  struct Case {
    int32_t w, h;
    path_point a, b;
  } cases[] = {
      {128, 2560, {0, 0}, {256, 2560}},
      {2560, 100, {0, 0}, {2560, 256}},
      {0, 0, {0, 0}, {256, 256}},
  };
  for (const Case& c : cases) {
    path_point out[4]{};
    const int32_t box[4] = {0, 0, c.w, c.h};
    ASSERT_EQ(arc_path(box, 0, 0, out, 2, nullptr), 2);
    EXPECT_EQ(out[0].x, c.a.x);
    EXPECT_EQ(out[0].y, c.a.y);
    EXPECT_EQ(out[1].x, c.b.x);
    EXPECT_EQ(out[1].y, c.b.y);
    EXPECT_EQ(out[1].aux, 0);
  }
}

TEST(ArcPath, SmallCircleIsThinnedAndClosed) {
  const Outline o(1000, 2000, 16 * 256, 16 * 256, 0, 0);
  ASSERT_GT(o.count, 8);
  EXPECT_EQ(o.back().x, o[0].x);
  EXPECT_EQ(o.back().y, o[0].y);
  for (int32_t i = 1; i < o.count; ++i) EXPECT_GE(manhattan(o[i], o[i - 1]), 256) << i;
  // Every point on the circle of radius 7.5 pixels about the box's centre.
  for (int32_t i = 0; i < o.count; ++i)
    EXPECT_NEAR(std::hypot(o[i].x - (1000 + 8 * 256), o[i].y - (2000 + 8 * 256)), 1920, 20) << i;
}

TEST(ArcPath, LargerEllipsesAreSpacedMoreCoarsely) {
  // Spacing 1,024 once the half table is longer than 100 entries; tangent mode 1: 2,560.
  const Outline fine(0, 0, 400 * 256, 300 * 256, 0, 0, 0);
  const Outline coarse(0, 0, 400 * 256, 300 * 256, 0, 0, 1);
  ASSERT_GT(fine.count, 20);
  for (int32_t i = 1; i + 1 < fine.count; ++i) {
    const bool middle = fine[i].y == fine.work.cy || fine[i - 1].y == fine.work.cy;  // always kept
    if (!middle) {
      EXPECT_GE(manhattan(fine[i], fine[i - 1]), 1024) << i;
    }
  }
  EXPECT_LT(coarse.count, fine.count);
}

TEST(ArcPath, ArcAcrossAngleZeroIsOneRun) {
  const Outline o(0, 0, 200 * 256, 100 * 256, 350000, 20000);
  ASSERT_GE(o.count, 3);
  for (int32_t i = 0; i < o.count; ++i) {
    EXPECT_GT(o[i].x, o.work.cx) << i;  // never the far side of the ellipse
    const double a = o.angle_of(o[i]);
    EXPECT_GE(a, -10000 - 300) << i;
    EXPECT_LE(a, 10000 + 300) << i;
  }
  for (int32_t i = 1; i < o.count; ++i) EXPECT_LT(manhattan(o[i], o[i - 1]), 2048) << i;
  // From the start direction to the end direction.
  EXPECT_NEAR(o.angle_of(o[0]), -10000, 150);
  EXPECT_NEAR(o.angle_of(o.back()), 10000, 150);
}

TEST(ArcPath, ArcEndsLieOnTheExactDirections) {
  struct Case {
    int32_t start, sweep;
  } cases[] = {{0, 90000}, {90000, -90000}, {45000, 90000}, {200000, 100000}, {80000, 30000}};
  for (const Case& c : cases) {
    const Outline o(-3000, 500, 90 * 256, 60 * 256, c.start, c.sweep);
    ASSERT_GE(o.count, 2);
    auto on_ray = [&](const path_point& p, int32_t angle) {
      const double t = angle * M_PI / 180000.0;
      const double dx = o.work.rx * std::cos(t), dy = o.work.ry * std::sin(t);
      const double px = p.x - o.work.cx, py = p.y - o.work.cy;
      // Across the ray within a unit or two (the integer sine), and on its side.
      EXPECT_NEAR((dx * py - dy * px) / std::hypot(dx, dy), 0.0, 40.0) << c.start << " " << c.sweep;
      EXPECT_GT(dx * px + dy * py, 0.0);
    };
    on_ray(o[0], c.start);
    on_ray(o.back(), c.start + c.sweep);
  }
  // The quarter from 0: the first point on the +x axis, the last on the +y axis.
  const Outline q(0, 0, 90 * 256, 60 * 256, 0, 90000);
  EXPECT_NEAR(q[0].y, q.work.cy, 2);
  EXPECT_NEAR(q.back().x, q.work.cx, 2);
  EXPECT_GT(q.back().y, q.work.cy);
}

TEST(ArcPath, NegativeSizesGiveTheNormalisedBox) {
  const Outline a(1000, 1000, 50 * 256, 30 * 256, 30000, 200000, 2);
  const Outline b(1000 + 50 * 256 - 1, 1000 + 30 * 256 - 1, -50 * 256, -30 * 256, 30000, 200000, 2);
  ASSERT_EQ(a.count, b.count);
  for (int32_t i = 0; i < a.count; ++i) {
    EXPECT_EQ(a[i].x, b[i].x) << i;
    EXPECT_EQ(a[i].y, b[i].y) << i;
    EXPECT_EQ(a[i].aux, b[i].aux) << i;
  }
}

TEST(ArcPath, TangentsFollowTheWalk) {
  const Outline o(0, 0, 100 * 256, 100 * 256, 0, 0, 2);
  ASSERT_GT(o.count, 8);
  EXPECT_EQ(o[0].aux, 0);  // the bottom of the ellipse, heading along +x
  for (int32_t i = 0; i < o.count; ++i) {
    // The tangent is square to the radius on a circle.
    const double t = o[i].aux * M_PI / 180000.0;
    const double rx = o[i].x - o.work.cx, ry = o[i].y - o.work.cy;
    EXPECT_NEAR((rx * std::cos(t) + ry * std::sin(t)) / std::hypot(rx, ry), 0.0, 0.08) << i;
  }
  // Without tangent mode no angles are stored.
  const Outline plain(0, 0, 100 * 256, 100 * 256, 0, 0, 0);
  for (int32_t i = 0; i < plain.count; ++i) EXPECT_EQ(plain[i].aux, 0);
}

TEST(ArcPath, NoTableNoPoints) {
  path_point out[4]{};
  const int32_t huge[4] = {0, 0, INT32_MAX, INT32_MAX};
  EXPECT_EQ(arc_path(huge, 0, 0, out, 0, nullptr), 0);
  const int32_t box[4] = {0, 0, 4096, 4096};
  mem_inject_failures(1);
  EXPECT_EQ(arc_path(box, 0, 0, out, 0, nullptr), 0);
  mem_inject_failures(0);
  error_word = 0;
}

TEST(CutPathEnd, MovesTheEndOntoTheRay) {
  const arc_work w{0, 0, 1000, 1000};
  path_point p[2] = {{-500, 100, 0, 0, 0, 0, 0}, {500, 100, 0, 0, 0, 0, 0}};
  const GeoPoint up{0, 1000};
  ASSERT_EQ(cut_path_end(&w, &up, p, 0, 1), 1);  // shortened to x = 0
  EXPECT_EQ(p[1].x, 0);
  EXPECT_EQ(p[1].y, 100);
  path_point q[2] = {{100, 100, 0, 0, 0, 0, 0}, {200, 100, 0, 0, 0, 0, 0}};
  const GeoPoint right{1000, 0};  // parallel to the segment
  EXPECT_EQ(cut_path_end(&w, &right, q, 0, 1), 0);
  EXPECT_EQ(q[1].x, 200);
}

}  // namespace
}  // namespace qe::test
