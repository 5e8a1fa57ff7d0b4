#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/gfx.h"

using namespace qe::platform;

namespace {

TEST(Region, SetOperations) {
  Region r(Rect{0, 0, 10, 10});
  r.unite(Rect{20, 0, 30, 10});
  EXPECT_EQ(r.rect_count(), 2u);
  EXPECT_EQ(r.bounds(), (Rect{0, 0, 30, 10}));

  Region i(r);
  i.intersect(Rect{5, 5, 25, 20});
  EXPECT_EQ(i.rects(), (std::vector<Rect>{{5, 5, 10, 10}, {20, 5, 25, 10}}));

  Region s(Rect{0, 0, 10, 10});
  s.subtract(Rect{0, 0, 4, 10});
  EXPECT_EQ(s.rects(), (std::vector<Rect>{{4, 0, 10, 10}}));

  s.translate(-4, 3);
  EXPECT_EQ(s.bounds(), (Rect{0, 3, 6, 13}));

  Region other(Rect{0, 3, 6, 13});
  EXPECT_TRUE(s == other);
}

TEST(Region, ContainsAndIntersects) {
  Region r(Rect{0, 0, 4, 4});
  r.unite(Rect{10, 0, 14, 4});
  EXPECT_TRUE(r.contains(Point{0, 0}));
  EXPECT_FALSE(r.contains(Point{4, 0}));  // right edge is outside
  EXPECT_FALSE(r.contains(Point{0, 4}));
  EXPECT_TRUE(r.contains(Rect{1, 1, 3, 3}));
  EXPECT_FALSE(r.contains(Rect{1, 1, 12, 3}));  // spans the gap
  EXPECT_TRUE(r.intersects(Rect{3, 3, 11, 4}));
  EXPECT_FALSE(r.intersects(Rect{4, 0, 10, 4}));
}

TEST(Region, EmptyAndInvertedRectanglesAddNothing) {
  Region r;
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(r.bounds(), Rect{});
  r.unite(Rect{5, 5, 5, 9});
  r.unite(Rect{9, 9, 1, 1});
  EXPECT_TRUE(r.empty());
  r.set(Rect{10, 10, 0, 0});
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(r.rect_count(), 0u);
}

TEST(Region, HugeRectanglesDoNotWrap) {
  Region r(Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX});
  EXPECT_TRUE(r.contains(Point{0, 0}));
  EXPECT_TRUE(r.contains(Point{INT_MIN, INT_MAX - 1}));
  r.intersect(Rect{0, 0, 100, 100});
  EXPECT_EQ(r.bounds(), (Rect{0, 0, 100, 100}));

  // Moving past the int32 limits cuts what would fall off rather than wrapping.
  Region edge(Rect{INT_MAX - 10, 0, INT_MAX, 10});
  edge.translate(5, 0);
  EXPECT_EQ(edge.bounds(), (Rect{INT_MAX - 5, 0, INT_MAX, 10}));
}

TEST(Region, CopyAndMoveKeepContents) {
  Region a(Rect{0, 0, 2, 2});
  a.unite(Rect{5, 5, 7, 7});
  Region b(a);
  Region c(std::move(a));
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(b == c);
  Region d;
  d = c;
  c = Region(Rect{1, 1, 2, 2});
  EXPECT_EQ(d.rect_count(), 2u);
  EXPECT_EQ(c.bounds(), (Rect{1, 1, 2, 2}));
}

}  // namespace
