// Scale points along ellipses and lines, and the marks and labels the
// renderer receives for them.
#include "server/vector/gbox/scales.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/element_walk.h"

namespace qe {
namespace {

vector_element el(int code, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0, int32_t v1 = 0, int32_t v2 = 0) {
  return vector_element{uint8_t(code), p1, p2, p3, v1, v2};
}
// SCALE: V1 = count | medium << 16 | minor << 24; p2 step mode; p3 options.
vector_element scale(int32_t count, int32_t medium = 0, int32_t minor = 0, uint8_t step = 0, uint8_t options = 0,
                     int32_t margins = 0) {
  return el(kVScale, 0, step, options, count | medium << 16 | minor << 24, margins);
}

figure_style plain_state() {
  figure_style vs{};
  vs.zoom_x_num = vs.zoom_x_den = vs.zoom_y_num = vs.zoom_y_den = 1;
  vs.view_zoom_num = 256, vs.view_zoom_den = 1;
  return vs;
}

const int32_t kCircle[4] = {0, 0, 25600, 25600};  // 100 px across
const int32_t kLine[4] = {0, 0, 100, 0};

struct Points {
  figure_style vs = plain_state();
  scale_point_list list{};
  scale_point_list* made = nullptr;
  Points(const std::vector<vector_element>& e, const int32_t* rect, const int32_t* line, int32_t sweep = 0) {
    vs.scale = &e[0];
    made = scale_points(&vs, rect, 0, sweep, line, &list);
  }
  ~Points() { mem_free(list.points); }
};

TEST(ScalePoints, FullEllipseClosesOnItsFirstPoint) {
  const std::vector<vector_element> e = {scale(10), el(kVEllipse)};
  Points p(e, kCircle, nullptr);
  EXPECT_EQ(p.vs.scale, nullptr);
  ASSERT_NE(p.made, nullptr);
  ASSERT_EQ(p.list.count, 11);
  EXPECT_EQ(p.list.points[0].x, p.list.points[10].x);
  EXPECT_EQ(p.list.points[0].y, p.list.points[10].y);
  // Angle 0 is the right end of the circle; the scale runs across it, downwards.
  EXPECT_EQ(p.list.points[0].x, 25600);
  EXPECT_EQ(p.list.points[0].y, 12800);
  EXPECT_EQ(p.list.points[0].angle, 90000);
}

TEST(ScalePoints, ArcDirectionAndStepDivisions) {
  // 30 degree steps with two medium divisions: 10 degrees between points over a quarter arc.
  struct Case {
    const char* name;
    uint8_t options;
    int32_t first_x, first_y, first_angle;
  } const cases[] = {
      {"from the arc's end down to its start", 0, 12800, 25600, 180000},
      {"reversed: from its start up to its end", 4, 25600, 12800, 270000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<vector_element> e = {scale(3000, 2, 0, 1, c.options), el(kVEllipseArc)};
    Points p(e, kCircle, nullptr, 90000);
    ASSERT_NE(p.made, nullptr);
    ASSERT_EQ(p.list.count, 10);
    EXPECT_EQ(p.list.points[0].x, c.first_x);
    EXPECT_EQ(p.list.points[0].y, c.first_y);
    EXPECT_EQ(p.list.points[0].angle, c.first_angle);
  }
}

TEST(ScalePoints, LineCounts) {
  struct Case {
    const char* name;
    vector_element scale;
    int32_t count, second_x;
  } const cases[] = {
      {"count 0 is one interval", scale(0, 1), 3, 12800},  // V1 non-zero through the medium byte
      {"count 10", scale(10), 11, 2560},
      {"medium and minor divide", scale(2, 1, 4), 21, 1280},
      {"step of 10 px", scale(10, 0, 0, 1), 11, 2560},
      {"margins shorten the count range", scale(10, 0, 0, 0, 0, 10 | 10 << 16), 11, 2560 + 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<vector_element> e = {c.scale, el(kVLine)};
    Points p(e, nullptr, kLine);
    ASSERT_NE(p.made, nullptr);
    EXPECT_EQ(p.list.count, c.count);
    EXPECT_EQ(p.list.points[1].x, c.second_x);
    EXPECT_EQ(p.list.points[1].y, 0);
  }
}

TEST(ScalePoints, NothingToMake) {
  struct Case {
    const char* name;
    vector_element scale;
    bool ellipse;
    int32_t sweep;
  } const cases[] = {
      {"step 0 on a line", scale(0, 0, 0, 1), false, 0},
      {"V1 0", scale(0), true, 0},
      {"margins reach the sweep", scale(10, 0, 0, 0, 0, 5000 | 5000 << 16), true, 9000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<vector_element> e = {c.scale, el(kVLine)};
    Points p(e, c.ellipse ? kCircle : nullptr, c.ellipse ? nullptr : kLine, c.sweep);
    EXPECT_EQ(p.made, nullptr);
    EXPECT_EQ(p.list.points, nullptr);
  }
}

TEST(ScalePoints, DenseScalesStayInsideTheirArrays) {
  // About 72,000 points around an ellipse: the array is sized from the step.
  const std::vector<vector_element> e = {scale(0xffff), el(kVEllipse)};
  Points p(e, kCircle, nullptr);
  ASSERT_NE(p.made, nullptr);
  EXPECT_GT(p.list.count, 70000);
  EXPECT_LE(p.list.count, 360000 / 5 + 10);
}

TEST(ScalePoints, AFailedArrayIsReportedAndMakesNoScale) {
  struct Case {
    const char* name;
    vector_element scale;
    int fail;
  } const cases[] = {
      {"heap full", scale(10), 1},
      {"four billion points", scale(0xffff, 255, 255), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<vector_element> e = {c.scale, el(kVLine)};
    error_word = 0;
    testing::internal::CaptureStderr();
    mem_inject_failures(c.fail);
    Points p(e, nullptr, kLine);
    mem_inject_failures(0);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.made, nullptr);
    EXPECT_NE(messages.find("Sarvint9: calloc(size="), std::string::npos) << messages;
    EXPECT_EQ(error_word, kAllocErrorWord);
  }
}

TEST(ScalePoints, RotationTurnsPointsAndDirections) {
  const std::vector<vector_element> e = {scale(2), el(kVLine)};
  figure_style vs = plain_state();
  vs.flags = kStyleRotated;
  vs.rotate_angle = 90000;
  vs.scale = &e[0];
  scale_point_list list{};
  ASSERT_NE(scale_points(&vs, nullptr, 0, 0, kLine, &list), nullptr);
  // About the midpoint (50, 0): the line now runs along y through x = 50 px.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(list.points[i].x, 12800, 2) << i;
    EXPECT_EQ(list.points[i].angle, 90000) << i;
  }
  EXPECT_NEAR(std::abs(list.points[0].y - list.points[2].y), 25600, 4);
  mem_free(list.points);
}

}  // namespace
}  // namespace qe
