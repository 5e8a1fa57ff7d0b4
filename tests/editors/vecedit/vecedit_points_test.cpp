// Animation points of a figure: the property kinds and their classes, the
// points collected, replaced and given end points.
#include <gtest/gtest.h>

#include <vector>

#include "editors/vecedit/vecedit_points.h"
#include "tests/editors/vecedit/vecedit_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;

namespace {

vector_element point(int kind, int number, int32_t value, int32_t step) { return el(kAnimate, value, step, kind, 0, number); }

TEST(PropertyKinds, NamesAndClasses) {
  EXPECT_STREQ(property_name(0), "Color");
  EXPECT_STREQ(property_name(4), "Line thickness");
  EXPECT_STREQ(property_name(24), "Polygon point X");
  EXPECT_STREQ(property_name(50), "Second point y");
  EXPECT_STREQ(property_name(51), "");
  EXPECT_STREQ(property_name(-1), "");
  const struct {
    int kind;
    PropertyClass c;
  } cases[] = {{9, PropertyClass::kAngle},         {40, PropertyClass::kAngle},  {0, PropertyClass::kColour},
               {51, PropertyClass::kColour},       {34, PropertyClass::kColour}, {12, PropertyClass::kTransparency},
               {45, PropertyClass::kTransparency}, {4, PropertyClass::kPlain},   {46, PropertyClass::kPlain}};
  for (const auto& c : cases) EXPECT_EQ(property_class(c.kind), c.c) << c.kind;
}

TEST(PropertyKinds, DefaultValuesFromTheSettings) {
  vecedit_state s{};
  vecedit_state_init(s);
  s.fill_colour = 0x141, s.fill_gradient_colour = 7, s.fill_gradient = 2;
  s.face_colour = 5, s.face_option = 3, s.shadow_direction = 90000;
  int32_t v = -1;
  ASSERT_TRUE(default_point_value(s, 1, &v));
  EXPECT_EQ(v, 0x41 | 7 << 8 | 2 << 16);  // low byte of each
  ASSERT_TRUE(default_point_value(s, 51, &v));
  EXPECT_EQ(v, 5 + 256 * 3);
  ASSERT_TRUE(default_point_value(s, 35, &v));
  EXPECT_EQ(v, 90000);
  EXPECT_FALSE(default_point_value(s, 4, &v));
  EXPECT_FALSE(default_point_value(s, 24, &v));
}

// A rectangle with points of line thickness (4) on animation 1, a
// polygon after it.
std::vector<vector_element> rectangle_and_polygon() {
  return {el(kPos, 0, 0),         point(4, 1, 3, 100), point(4, 1, 1, 0),  point(12, 1, 9, 0),
          el(kFrect, 10, 10),     el(kPosPolygon, 0, 0), el(kLine, 5, 0),  point(24, 2, 7, 0),
          el(kLine, 5, 5)};
}

TEST(Points, CollectedByStepFromTheFigureHoldingTheIndex) {
  List l(rectangle_and_polygon());
  const std::vector<vector_element> p = collect_points(l.s, 4, 4, -1);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].value2, 0);
  EXPECT_EQ(p[1].value2, 100);
  EXPECT_TRUE(collect_points(l.s, 4, 4, 2).empty());
  EXPECT_EQ(collect_points(l.s, 6, 24, 2, 6).size(), 1u);
  EXPECT_TRUE(collect_points(l.s, 6, 24, 2, 8).empty());  // a point with none behind it
  EXPECT_EQ(find_point(l.s, 0, 1, 4, 1), 2);
  EXPECT_EQ(find_point(l.s, 0, 1, 4, 2), -1);
}

TEST(Points, ReplacedBeforeTheFirstShapeAndTheStartMarked) {
  List l(rectangle_and_polygon());
  const int at = replace_points(l.s, 0, 1, 4, {point(0, 0, 50, 10)});
  EXPECT_EQ(at, 2);
  ASSERT_EQ(l.s.count, 8);
  EXPECT_EQ(l[0].p2 & kHasPoints, kHasPoints);
  EXPECT_EQ(l[1].p1, 12);
  EXPECT_EQ(l[2].p1, 4);  // kind and number come from the call
  EXPECT_EQ(l[2].p3, 1);
  EXPECT_EQ(l[3].code, kFrect);
}

TEST(Points, EndPointsForAPropertyWithoutPoints) {
  List l({el(kPos, 0, 0), el(kFrect, 10, 10)});
  l.s.line_thickness = 4;
  EXPECT_TRUE(ensure_end_points(l.s, 0, 3, 4, 0, 100));
  const std::vector<vector_element> p = collect_points(l.s, 0, 4, 3);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].value2, 0);
  EXPECT_EQ(p[1].value2, 100);
  EXPECT_EQ(l.s.count, 4);
  EXPECT_FALSE(ensure_end_points(l.s, 0, 3, 4, 0, 100));
  EXPECT_EQ(l.s.count, 4);
}

TEST(Points, AnAppendedEndPointTakesThePreviousValue) {
  List l({el(kPos, 0, 0), point(4, 3, 8, 0), point(4, 3, 6, 40), el(kFrect, 10, 10)});
  EXPECT_TRUE(ensure_end_points(l.s, 0, 3, 4, 0, 100));
  const std::vector<vector_element> p = collect_points(l.s, 0, 4, 3);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[2].value2, 100);
  EXPECT_EQ(p[2].value1, 6);
}

TEST(Points, ThousandsOfPointsOnOneProperty) {
  std::vector<vector_element> v = {el(kPos, 0, 0)};
  for (int i = 0; i < 3000; ++i) v.push_back(point(4, 1, i, 2999 - i));
  v.push_back(el(kFrect, 10, 10));
  List l(v);
  const std::vector<vector_element> p = collect_points(l.s, 0, 4, 1);
  ASSERT_EQ(p.size(), 3000u);
  EXPECT_EQ(p.front().value2, 0);
  EXPECT_EQ(p.back().value2, 2999);
  EXPECT_GE(replace_points(l.s, 0, 1, 4, p), 0);
  EXPECT_EQ(l.s.count, 3002);
}

}  // namespace
