// Integer sine and cosine, rotation, figure starts and the group-transform stack.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/vectors/vector.h"
#include "tests/library/vectors/vector_fixtures.h"

namespace {

using qe::test::element;

TEST(VectorOps, IntegerSineAndCosine) {
  struct Case {
    int a, sin;
  };
  const Case cases[] = {{0, 0},       {1570, 1000},   {3141, 0},     {-785, -707}, {785, 707},
                        {1565, 1000}, {4712, -1000},  {6283, 1},     {999999, -1}, {6283 + 785, 707},
                        {-6283 - 1570, -1000}, {3142, -1}};
  for (const Case& c : cases) EXPECT_EQ(qe_int_sin(c.a), c.sin) << c.a;
  EXPECT_EQ(qe_int_cos(0), 1000);
  EXPECT_EQ(qe_int_cos(1570), 0);
  EXPECT_EQ(qe_int_cos(3141), -1000);
  // Every table entry lies within 1 of the true sine.
  for (int a = 0; a <= 1570; ++a)
    EXPECT_LE(std::abs(qe_int_sin(a) - 1000.0 * std::sin(a * M_PI / 3140.0)), 1.0 + 1e-9) << a;
}

TEST(VectorOps, Rotation) {
  struct Case {
    int cx, cy, angle, x, y, rx, ry;
  };
  const Case cases[] = {
      {0, 0, 90000, 10, 0, 0, 10},       {0, 0, 45000, 10, 0, 7, 7},
      {0, 0, 360000, 10, 0, 10, 0},      {0, 0, 180000, 10, 3, -10, -3},
      {0, 0, -90000, 10, 0, 0, -10},     {0, 0, 270000, 10, 0, 0, -10},
      {0, 0, -270000, 10, 0, 0, 10},     {5, 5, 90000, 15, 5, 5, 15},
      {0, 0, 1000090000, 10, 0, 0, 10},  {0, 0, 450000, 10, 0, 0, 10},
      {0, 0, 30000, 5000000, 0, 4330000, 2500000},
  };
  for (const Case& c : cases) {
    int x = c.x, y = c.y;
    EXPECT_EQ(qe_vector_rotate(c.cx, c.cy, c.angle, &x, &y), c.ry) << c.angle;
    EXPECT_EQ(x, c.rx) << c.angle;
    EXPECT_EQ(y, c.ry) << c.angle;
  }
  int x = 3, y = 4;
  EXPECT_EQ(qe_vector_rotate(0, 0, 0, &x, &y), 0);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
}

TEST(VectorOps, FigureStarts) {
  for (int kind = 0; kind < 64; ++kind) {
    const vector_element e = element(kind | 0x40);
    const bool start = kind == 0 || kind == 26 || kind == 28 || kind == 38;
    EXPECT_EQ(qe_vector_starting_point(&e), start ? 1 : 0) << kind;
  }
}

class GroupStack : public ::testing::Test {
 protected:
  void TearDown() override { qe_vector_group_info_action(QE_GT_CLEAR, nullptr); }
};

TEST_F(GroupStack, ScaledGroup) {
  const std::vector<vector_element> e = {element(QE_GGROUP | 0x40, 10, 20), element(41, 50, 25),
                                         element(QE_GLINEATTR, 0, static_cast<int>(0xA0000001u)),
                                         element(QE_GPOS, 10, 20), element(QE_GLINE, 30, 40),
                                         element(QE_GGROUP_END, 110, 70)};
  int first = -1, count = -1;
  group_transform* g = qe_vector_group_info_add(e.data(), 0, static_cast<int>(e.size()), &first, &count);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(g->extent_w, 101);
  EXPECT_EQ(g->extent_h, 51);
  EXPECT_EQ(g->flags, QE_GT_SELECTED | QE_GT_SCALED | static_cast<int>(0xA0000000u));
  EXPECT_DOUBLE_EQ(g->scale_x, 101.0 / 50);
  EXPECT_DOUBLE_EQ(g->scale_y, 51.0 / 25);
  EXPECT_EQ(g->ix, 10);
  EXPECT_EQ(g->iy, 20);
  EXPECT_EQ(g->iw, 101);
  EXPECT_EQ(g->ih, 51);
  EXPECT_EQ(g->icentre_x, 60);
  EXPECT_EQ(g->icentre_y, 45);

  const int32_t offsets[7] = {5, 0, 0, 0, 0, 0, 1000};
  g = qe_vector_group_info_action(QE_GT_RECOMPUTE, offsets);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->fx, 15 * 256);
  EXPECT_EQ(g->fangle, 1000);
  EXPECT_EQ(g->ix, 10);  // integer results stay as built
}

TEST_F(GroupStack, AbsoluteMarkIsBit3OfByteTwo) {
  for (const bool in_byte2 : {false, true}) {
    const uint8_t p1 = in_byte2 ? 0 : 0x08, p2 = in_byte2 ? 0x08 : 0;
    const std::vector<vector_element> e = {element(QE_GGROUP, 10, 20, p1, p2), element(QE_GPOS, 10, 20),
                                           element(QE_GGROUP_END, 30, 40, p1, p2)};
    group_transform* g = qe_vector_group_info_add(e.data(), 0, 3, nullptr, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ((g->flags & QE_GT_ABSOLUTE) != 0, in_byte2);
    // An absolute end gives the extent itself, a relative one its distance from the start.
    EXPECT_EQ(g->extent_w, in_byte2 ? 31 : 21);
    qe_vector_group_info_action(QE_GT_CLEAR, nullptr);
  }
}

TEST_F(GroupStack, NestingAndPopping) {
  const std::vector<vector_element> e = {element(QE_GGROUP, 0, 0), element(QE_GROTATE, 90000),
                                         element(QE_GGROUP, 10, 10), element(QE_GPOS, 1, 1),
                                         element(QE_GGROUP_END, 20, 20), element(QE_GGROUP_END, 100, 100)};
  int first = -1, count = -1;
  group_transform* outer = qe_vector_group_info_add(e.data(), 0, 6, &first, &count);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(outer->own_angle, 90000);
  group_transform* inner = qe_vector_group_info_add(e.data(), 2, 6, &first, &count);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(inner->depth, 1);
  EXPECT_EQ(inner->fangle, 90000);  // inherits the outer rotation
  EXPECT_EQ(qe_vector_group_info_action(QE_GT_TOP, nullptr), inner);
  EXPECT_EQ(qe_vector_group_info_action(QE_GT_BELOW_TOP, nullptr), outer);
  EXPECT_EQ(qe_vector_group_info_action(QE_GT_POP, nullptr), outer);
  EXPECT_EQ(qe_vector_group_info_action(QE_GT_BELOW_TOP, nullptr), nullptr);
  EXPECT_EQ(qe_vector_group_info_action(QE_GT_POP, nullptr), nullptr);
  EXPECT_EQ(qe_vector_group_info_action(QE_GT_TOP, nullptr), nullptr);
}

TEST_F(GroupStack, LimitsAndMissingEnd) {
  const std::vector<vector_element> open = {element(QE_GGROUP, 0, 0), element(QE_GPOS, 1, 1)};
  int count = -1;
  EXPECT_NE(qe_vector_group_info_add(open.data(), 0, 2, nullptr, &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(qe_vector_group_info_add(open.data(), 1, 2, nullptr, &count), nullptr);  // no group start
  EXPECT_EQ(qe_vector_group_info_add(open.data(), 5, 2, nullptr, &count), nullptr);
  for (int i = 1; i < 100; ++i) EXPECT_NE(qe_vector_group_info_add(open.data(), 0, 2, nullptr, nullptr), nullptr);
  EXPECT_EQ(qe_vector_group_info_add(open.data(), 0, 2, nullptr, nullptr), nullptr);  // 100 entries
  EXPECT_EQ(qe_vector_group_info_action(QE_GT_CLEAR, nullptr), nullptr);
  EXPECT_EQ(qe_vector_group_info_action(QE_GT_TOP, nullptr), nullptr);
}

}  // namespace
