// The hit test over vector elements and the touched-vector record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/vectors/vector.h"
#include "tests/library/vectors/vector_fixtures.h"

namespace {

using qe::test::element;
using qe::test::text8_element;
using Elements = std::vector<vector_element>;

constexpr int kSkipSelected = 1 << 19;
int tolerance(int t) { return t << 1; }

int find(const Elements& e, int x, int y, int flags) {
  return qe_vector_find(e.data(), 0, static_cast<int>(e.size()), x, y, flags);
}
int touched(const char* what) { return qe_vector_find_by_name(nullptr, 0, (std::string("ReDiduredVector") + what).c_str()); }

struct Case {
  const char* name;
  Elements elements;
  int x, y, flags;
  int expected;
};

class VectorFind : public ::testing::TestWithParam<Case> {};

TEST_P(VectorFind, Hits) {
  const Case& c = GetParam();
  EXPECT_EQ(find(c.elements, c.x, c.y, c.flags), c.expected);
  EXPECT_EQ(qe_vector_group_info_action(QE_GT_TOP, nullptr), nullptr);  // the stack is cleared
}

const Elements kLine = {element(QE_GPOS, 0, 0), element(QE_GLINE, 100, 0)};
const Elements kRect = {element(QE_GPOS, 0, 0), element(QE_GRECT, 100, 50)};
const Elements kRectWithText = {element(QE_GPOS, 0, 0), element(QE_GRECT, 100, 50), element(QE_GTEXTW, 0, 0)};
const Elements kFilled = {element(QE_GPOS, 0, 0), element(QE_GFRECT, 100, 50)};
const Elements kTwoFilled = {element(QE_GPOS, 0, 0), element(QE_GFRECT, 100, 50), element(QE_GPOS, 50, 0),
                             element(QE_GFRECT, 150, 50)};
const Elements kEllipse = {element(QE_GPOS, 0, 0), element(QE_GELLIPSE, 100, 100)};
const Elements kFilledEllipse = {element(QE_GPOS, 0, 0), element(QE_GFELLIPSE, 100, 100)};
const Elements kPie = {element(QE_GPOS, 0, 0), element(QE_GELLIPSE_PIE, 100, 100), element(QE_GANGLE, 0, 90000)};
const Elements kPolygon = {element(QE_GPOS_POLYGON, 0, 0), element(QE_GLINE, 100, 0), element(QE_GLINE, 50, 100)};
const Elements kPolyline = {element(QE_GPOS_POLYLINE, 0, 0), element(QE_GLINE, 100, 0),
                            element(QE_GLINE, 100, 100)};
const Elements kClosedPolyline = {element(QE_GPOS_POLYLINE, 0, 0, 0, 0x10), element(QE_GLINE, 100, 0),
                                  element(QE_GLINE, 100, 100)};
const Elements kCurve = {element(QE_GPOS_POLYLINE, 0, 0), element(QE_GLINE, 100, 100, 0, 0x20),
                         element(QE_GLINE, 200, 0)};
const Elements kCurveMarkInByte1 = {element(QE_GPOS_POLYLINE, 0, 0), element(QE_GLINE, 100, 100, 0x20),
                                   element(QE_GLINE, 200, 0)};
const Elements kStraight = {element(QE_GPOS_POLYLINE, 0, 0), element(QE_GLINE, 100, 100), element(QE_GLINE, 200, 0)};
const Elements kScaledGroup = {element(QE_GGROUP, 0, 0), element(41, 10, 10), element(QE_GPOS, 0, 0),
                               element(QE_GFRECT, 10, 10), element(QE_GGROUP_END, 20, 20)};
const Elements kRotated = {element(QE_GPOS, 0, 0), element(QE_GROTATE, 90000), element(QE_GROTATE_POS, 0, 0),
                           element(QE_GFRECT, 100, 10)};
const Elements kThickLine = {element(QE_GPOS, 0, 0), element(QE_GLINEATTR, 0, 7), element(QE_GLINE, 100, 0)};

INSTANTIATE_TEST_SUITE_P(
    Shapes, VectorFind,
    ::testing::Values(
        Case{"line on", kLine, 50, 0, tolerance(2), 0}, Case{"line beside", kLine, 50, 10, tolerance(2), -1},
        Case{"line within tolerance", kLine, 50, 1, tolerance(2), 0},
        Case{"thick line", kThickLine, 50, 3, tolerance(0) | kSkipSelected, 0},
        Case{"thick pass", kLine, 50, 2, tolerance(1), 0}, Case{"beyond thick pass", kLine, 50, 3, tolerance(1), -1},
        Case{"thin without tolerance", kLine, 50, 1, tolerance(0) | kSkipSelected, -1},
        Case{"rect inside", kRect, 50, 25, tolerance(1), -1}, Case{"rect edge", kRect, 0, 25, tolerance(1), 0},
        Case{"rect with text inside", kRectWithText, 50, 25, tolerance(1), 0},
        Case{"filled rect", kFilled, 50, 25, tolerance(1), 0},
        Case{"topmost of two", kTwoFilled, 75, 25, tolerance(1), 2},
        Case{"lower of two", kTwoFilled, 25, 25, tolerance(1), 0},
        Case{"ellipse centre", kEllipse, 50, 50, tolerance(1), -1},
        Case{"ellipse outline", kEllipse, 50, 0, tolerance(1), 0},
        Case{"filled ellipse", kFilledEllipse, 50, 50, tolerance(1), 0},
        Case{"ellipse corner", kFilledEllipse, 3, 3, tolerance(1), -1},
        Case{"pie inside its angle", kPie, 75, 75, tolerance(1), 0},
        Case{"pie outside its angle", kPie, 25, 25, tolerance(1), -1},
        Case{"polygon area", kPolygon, 50, 30, tolerance(1), 0},
        Case{"beside the polygon", kPolygon, 150, 30, tolerance(1), -1},
        Case{"open polyline inside", kPolyline, 50, 50, tolerance(1), -1},
        Case{"polyline segment", kPolyline, 100, 50, tolerance(1), 0},
        Case{"closing segment", kClosedPolyline, 50, 50, tolerance(1), 0},
        Case{"on the curve", kCurve, 57, 75, tolerance(1), 0},
        Case{"off the curve, on the chord", kCurve, 50, 50, tolerance(1), -1},
        Case{"curve mark in byte 1 is no curve", kCurveMarkInByte1, 57, 75, tolerance(1), -1},
        Case{"straight corner", kStraight, 57, 75, tolerance(1), -1},
        Case{"scaled group", kScaledGroup, 15, 15, tolerance(1), 2},
        Case{"outside the scaled group", kScaledGroup, 25, 25, tolerance(1), -1},
        Case{"rotated figure", kRotated, -5, 50, tolerance(1), 0},
        Case{"where it was before rotating", kRotated, 50, 5, tolerance(1), -1}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(VectorFindRecord, LineHitIsRecorded) {
  const Elements e = {element(QE_GGROUP_END), element(QE_GGROUP_END), element(QE_GPOS, 0, 0),
                      element(QE_GLINE, 100, 0)};
  EXPECT_EQ(qe_vector_find(e.data(), 2, 2, 30, 1, tolerance(2)), 0);
  EXPECT_EQ(touched("ID"), 3);  // the base index is added
  EXPECT_EQ(touched("X"), 30);
  EXPECT_EQ(touched("Y"), 0);
  EXPECT_EQ(touched("Dist"), 30);
  EXPECT_EQ(touched("Flags"), 1);
  EXPECT_EQ(touched("Point"), 0);
  // A miss resets the record.
  EXPECT_EQ(qe_vector_find(e.data(), 2, 2, 30, 40, tolerance(2)), -1);
  EXPECT_EQ(touched("ID"), -1);
  EXPECT_EQ(touched("Flags"), 0);
}

TEST(VectorFindRecord, RotationIsRecorded) {
  EXPECT_EQ(find(kRotated, -5, 50, tolerance(1)), 0);
  EXPECT_EQ(touched("Rotate"), 90000);
  EXPECT_EQ(touched("RotateX"), 0);
}

TEST(VectorFindRecord, HandlesOfSelectedFigures) {
  const Elements rect = {element(QE_GPOS | 0x40, 0, 0), element(QE_GRECT, 100, 50)};
  struct H {
    int x, y, flags, result, code, idx, idy;
  };
  const H cases[] = {
      {0, 0, tolerance(3), 0, 8, 0, 0},       {100, 50, tolerance(3), 1, 4, 1, 1},
      {0, 50, tolerance(3), 1, 2, 0, 1},      {100, 0, tolerance(3), 1, 6, 1, 0},
      {50, 50, tolerance(3), 1, 3, 0, 1},     {50, 0, tolerance(3), 1, 7, 0, 0},
      {0, 25, tolerance(3), 1, 9, 0, 0},      {100, 25, tolerance(3), 1, 5, 1, 0},
      {101, 51, tolerance(3), 1, 4, 1, 1},    {100, 50, tolerance(3) | kSkipSelected, 0, 0, -1, -1},
  };
  for (const H& h : cases) {
    SCOPED_TRACE(testing::Message() << h.x << "," << h.y);
    EXPECT_EQ(find(rect, h.x, h.y, h.flags), h.result);
    EXPECT_EQ(touched("Point"), h.code);
    EXPECT_EQ(touched("IDX"), h.idx);
    EXPECT_EQ(touched("IDY"), h.idy);
    if (h.code) {
      EXPECT_EQ(touched("PointID"), h.result);
    }
  }
  // A line has only its two end handles.
  const Elements line = {element(QE_GPOS | 0x40, 0, 0), element(QE_GLINE, 100, 50)};
  EXPECT_EQ(find(line, 0, 50, tolerance(3)), -1);
  const Elements polygon = {element(QE_GPOS_POLYGON | 0x40, 0, 0), element(QE_GLINE, 100, 0),
                            element(QE_GLINE, 50, 100)};
  EXPECT_EQ(find(polygon, 51, 99, tolerance(3)), 2);
  EXPECT_EQ(touched("Point"), 11);
  const Elements centre = {element(QE_GPOS | 0x40, 0, 0), element(QE_GROTATE, 0), element(QE_GROTATE_POS, 40, 20),
                           element(QE_GFRECT, 100, 50)};
  EXPECT_EQ(find(centre, 40, 21, tolerance(3)), 2);
  EXPECT_EQ(touched("Point"), 10);
  // Unselected figures have no handles.
  EXPECT_EQ(find(kRect, 100, 50, tolerance(3)), 0);
  EXPECT_EQ(touched("Point"), 0);
}

// An editor marks a figure's shapes, not its start; group members in the
// relative form count from the group's position.
TEST(VectorFindRecord, HandlesOfMarkedShapesAndRelativeMembers) {
  vector_element shape_marked = element(QE_GRECT | 0x40, 100, 50);
  const Elements plain = {element(QE_GPOS, 0, 0), shape_marked};
  EXPECT_EQ(find(plain, 100, 50, tolerance(3)), 1);
  EXPECT_EQ(touched("Point"), 4);
  EXPECT_EQ(find(plain, 0, 0, tolerance(3)), 0);
  EXPECT_EQ(touched("Point"), 8);
  // A second shape of the figure that is not marked offers no handles.
  const Elements two = {element(QE_GPOS, 0, 0), shape_marked, element(QE_GRECT, 300, 300)};
  EXPECT_EQ(find(two, 300, 300, tolerance(3)), 0);
  EXPECT_EQ(touched("Point"), 0);

  // A group at (50, 150) of 101 x 101 with its members relative to it.
  auto relative = [](int kind, int x, int y) {
    vector_element e = element(kind, x, y);
    e.p2 = 0x08;
    return e;
  };
  Elements group = {element(QE_GGROUP, 50, 150),     element(41, 101, 101),
                    relative(QE_GPOS, 0, 0),         relative(QE_GRECT | 0x40, 50, 50),
                    relative(QE_GPOS, 70, 70),       relative(QE_GRECT, 100, 100),
                    element(QE_GGROUP_END, 150, 250)};
  struct H {
    int x, y, result, point, idx;
  };
  const H cases[] = {
      {100, 200, 3, 4, 3},   // the marked member's corner
      {50, 150, 2, 8, 2},    // its first point
      {150, 250, 4, 0, -1},  // the other member, hit by its outline
      {0, 0, -1, 0, -1},     // where the relative numbers would lie
  };
  for (const H& h : cases) {
    SCOPED_TRACE(testing::Message() << h.x << "," << h.y);
    EXPECT_EQ(find(group, h.x, h.y, tolerance(3)), h.result);
    EXPECT_EQ(touched("Point"), h.point);
    EXPECT_EQ(touched("IDX"), h.idx);
  }
}

TEST(VectorFindRecord, SelectedGroupBox) {
  const Elements group = {element(QE_GGROUP | 0x40, 0, 0), element(QE_GPOS, 0, 0), element(QE_GRECT, 10, 10),
                          element(QE_GGROUP_END, 50, 50)};
  EXPECT_EQ(find(group, 30, 30, tolerance(1)), 0);
  EXPECT_EQ(touched("Point"), 1);
}

TEST(VectorFindByName, NamesAndValues) {
  const Elements e = {element(QE_GPOS, 0, 0), text8_element(QE_GNAME, "lamp"), element(QE_GFRECT, 10, 10),
                      text8_element(QE_GNAME, "label"), text8_element(QE_GNAME, "ReDiduredVectorPointId")};
  const Elements rect = {element(QE_GPOS | 0x40, 0, 0), element(QE_GRECT, 100, 50)};
  ASSERT_EQ(find(rect, 100, 50, tolerance(2)), 1);
  const int n = static_cast<int>(e.size());
  EXPECT_EQ(qe_vector_find_by_name(e.data(), n, "ReDiduredVectorPointID"), 1);
  EXPECT_EQ(qe_vector_find_by_name(e.data(), n, "ReDiduredVectorPointId"), 4);
  EXPECT_EQ(qe_vector_find_by_name(e.data(), n, "lamp"), 0);
  EXPECT_EQ(qe_vector_find_by_name(e.data(), n, "label"), 3);
  EXPECT_EQ(qe_vector_find_by_name(e.data(), n, "Lamp"), -1);
  EXPECT_EQ(qe_vector_find_by_name(e.data(), n, nullptr), -1);
  for (const auto& el : e)
    if (el.code == QE_GNAME) qe_vector_handle_remove(el.value1);
}

}  // namespace
