// Hit tests, bounding boxes, group transforms and the flag bits as the
// client library's vector code reads them.
#include <gtest/gtest.h>

#include <cmath>

#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_geometry.h"
#include "tests/editors/vecedit/vecedit_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;

namespace {

TEST(VecEditHits, BoxBordersByTolerance) {
  struct Case {
    int tolerance, low_hit, high_hit;  // the outermost hits below 10 and above 20
  };
  const Case cases[] = {{1, 10, 20}, {2, 9, 22}, {5, 8, 23}, {0, 10, 20}};
  for (const Case& c : cases) {
    EXPECT_TRUE(hit_box(10, 10, 20, 20, c.tolerance, c.low_hit, 15)) << c.tolerance;
    EXPECT_FALSE(hit_box(10, 10, 20, 20, c.tolerance, c.low_hit - 1, 15)) << c.tolerance;
    EXPECT_TRUE(hit_box(20, 20, 10, 10, c.tolerance, 15, c.high_hit)) << c.tolerance;
    EXPECT_FALSE(hit_box(20, 20, 10, 10, c.tolerance, 15, c.high_hit + 1)) << c.tolerance;
  }
}

TEST(VecEditHits, ShapesTable) {
  struct Case {
    const char* what;
    int kind, x1, y1, x2, y2, t, px, py, hit;
  };
  const Case cases[] = {
      {"horizontal line, t/2 below", kLine, 0, 50, 100, 50, 5, 40, 48, 1},
      {"horizontal line, beyond below", kLine, 0, 50, 100, 50, 5, 40, 47, 0},
      {"horizontal line, t/2 + 1 above", kLine, 0, 50, 100, 50, 5, 40, 53, 1},
      {"horizontal line, beyond above", kLine, 0, 50, 100, 50, 5, 40, 54, 0},
      {"tolerance at least 3", kLine, 0, 50, 100, 50, 1, 40, 52, 1},
      {"tolerance 3, beyond", kLine, 0, 50, 100, 50, 1, 40, 53, 0},
      {"45 degrees, near", kLine, 0, 0, 100, 100, 5, 50, 52, 1},
      {"45 degrees, off", kLine, 0, 0, 100, 100, 5, 50, 53, 0},
      {"45 degrees, below", kLine, 100, 100, 0, 0, 5, 50, 48, 1},
      {"steep line", kArrow, 0, 0, 10, 100, 3, 5, 50, 1},
      {"steep line, off", kArrow, 0, 0, 10, 100, 3, 8, 50, 0},
      {"rect left side", kRect, 0, 0, 100, 50, 3, 0, 25, 1},
      {"rect top side", kRect, 0, 0, 100, 50, 3, 50, 51, 1},
      {"rect inside", kRect, 0, 0, 100, 50, 3, 50, 25, 0},
      {"frect inside", kFrect, 0, 0, 100, 50, 3, 50, 25, 1},
      {"frect outside", kFrect, 0, 0, 100, 50, 3, 150, 25, 0},
      {"ellipse outline right", kEllipse, 0, 0, 100, 50, 3, 100, 25, 1},
      {"ellipse outline top", kEllipse, 0, 0, 100, 50, 3, 50, 50, 1},
      {"ellipse outline left", kEllipseArc, 0, 0, 100, 50, 3, 0, 25, 1},
      {"ellipse centre", kEllipse, 0, 0, 100, 50, 3, 50, 25, 0},
      {"filled ellipse centre", kFellipse, 0, 0, 100, 50, 3, 50, 25, 1},
      {"filled ellipse box corner", kEllipsePie, 0, 0, 100, 50, 3, 2, 2, 0},
      {"huge ellipse outline", kEllipse, -200000, -100000, 200000, 100000, 3, 200000, 0, 1},
      {"huge ellipse centre", kEllipse, -200000, -100000, 200000, 100000, 3, 0, 0, 0},
      {"no shape", kPos, 0, 0, 100, 50, 3, 50, 25, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(hit_shape(c.kind, c.x1, c.y1, c.x2, c.y2, c.t, c.px, c.py), c.hit) << c.what;
  EXPECT_TRUE(hit_point_element(el(kPosPolygon, 10, 10), 12, 12));
  EXPECT_FALSE(hit_point_element(el(kPosPolygon, 10, 10), 13, 10));
  EXPECT_FALSE(hit_point_element(el(kRect, 10, 10), 10, 10));
}

TEST(VecEditHits, EllipseOutlineStaysNearTheEllipse) {
  for (auto [w, h] : {std::pair{100, 50}, {7, 31}, {3, 3}, {1, 2}, {0, 9}}) {
    const auto points = ellipse_outline(w, h);
    ASSERT_FALSE(points.empty()) << w << "x" << h;
    const double a = w / 2.0, b = h / 2.0;
    for (const Offset& p : points) {
      EXPECT_GE(p.x, 0);
      // Within one unit: some point of the true outline is that close.
      double best = 1e9;
      for (int k = 0; k <= 2000; ++k) {
        const double t = -M_PI / 2 + M_PI * k / 2000;
        best = std::min(best, std::hypot(a * std::cos(t) - p.x, b * std::sin(t) - p.y));
      }
      EXPECT_LE(best, 1.0) << w << "x" << h << " at " << p.x << "," << p.y;
    }
  }
}

vector_object area_object() {
  vector_object o{};
  o.box_x = 0, o.box_y = -99, o.box_width = 200, o.box_height = 100;
  return o;
}

TEST(VecEditBounds, BoxesTable) {
  struct Case {
    const char* what;
    std::vector<vector_element> list;
    int index, flags;
    Box expected;
  };
  const Case cases[] = {
      {"line width 9", {el(kPos), el(kLineAttr, 0, 9), el(kRect, 100, 50)}, 0, 0, {-4, -4, 104, 54}},
      {"whole list", {el(kPos), el(kLineAttr, 0, 9), el(kRect, 100, 50)}, -1, 0, {-4, -4, 104, 54}},
      {"width ignored", {el(kPos), el(kLineAttr, 0, 9), el(kRect, 100, 50)}, 2, kNoLineWidth, {0, 0, 100, 50}},
      {"shadow", {el(kPos), el(kShadow, 10, 0, 0, 1), el(kRect, 100, 50)}, 0, 0, {0, 0, 110, 50}},
      {"shadow turned", {el(kPos), el(kShadow, 6 | 4 << 16, 90000, 0, 1), el(kRect, 100, 50)}, 0, 0, {0, 0, 100, 60}},
      {"shadow ignored", {el(kPos), el(kShadow, 10, 0, 0, 1), el(kRect, 100, 50)}, 0, kNoShadow, {0, 0, 100, 50}},
      {"shadow off", {el(kPos), el(kShadow, 10, 0, 0, 0), el(kRect, 100, 50)}, 0, 0, {0, 0, 100, 50}},
      {"rotated 90", {el(kPos), el(kRotatePos), el(kRotate, 90000), el(kRect, 100, 50)}, 0, 0, {-50, 0, 0, 100}},
      {"rotated 90 in a list",
       {el(kPos, 500, 500), el(kLine, 600, 600), el(kPos), el(kRotatePos), el(kRotate, 90000), el(kRect, 100, 50)},
       -1, 0, {-50, 0, 600, 600}},
      {"polyline", {el(kPosPolyline, 5, 5), el(kLine, 20, -5), el(kLine, -3, 8)}, 1, 0, {-3, -5, 20, 8}},
      {"no shapes: object's area", {el(kPos, 5, 5), el(kLineAttr, 0, 3)}, 0, 0, {0, -99, 199, 0}},
      {"empty list: object's area", {}, -1, 0, {0, -99, 199, 0}},
      {"group with members",
       {el(kGroupStart), el(kPos, 1, 1), el(kRect, 5, 5), el(kGroupEnd), el(kPos), el(kRect, 90, 90)}, 0, 0,
       {1, 1, 5, 5}},
  };
  vector_object area = area_object();
  for (const Case& c : cases) {
    List list(c.list);
    list.s.object = &area;
    Box b{};
    bounding_box(list.s, c.index, b, c.flags);
    EXPECT_EQ(b.x1, c.expected.x1) << c.what;
    EXPECT_EQ(b.y1, c.expected.y1) << c.what;
    EXPECT_EQ(b.x2, c.expected.x2) << c.what;
    EXPECT_EQ(b.y2, c.expected.y2) << c.what;
  }
  List none({el(kPos)});
  Box b{};
  bounding_box(none.s, 0, b, 0);
  EXPECT_EQ(b.x1, kBoxMin);
  EXPECT_EQ(b.x2, kBoxMax);
}

// A figure under construction resized from its far corner: every point
// scaled about the anchor, at any span of the coordinate range.
TEST(VecEditBounds, ScalingAboutTheAnchor) {
  constexpr int64_t kSpan = int64_t{1} << 32;
  struct Case {
    const char* what;
    int32_t value;
    int64_t anchor, new_size, old_size;
    int32_t expected;
  };
  const Case cases[] = {
      {"doubled", 10, 0, 20, 10, 20},
      {"doubled on the anchor's other side", -10, 0, 20, 10, -20},
      {"truncated", 15, 10, 3, 2, 17},
      {"truncated alike below the anchor", 5, 10, 3, 2, 3},
      {"the anchor stays", 7, 7, 100, 3, 7},
      {"no old size", 9, 0, 5, 0, 9},
      {"across the whole range", 2147483000, -2147483000, 4294966648, 4294966001, 2147483646},
      {"past the largest value", INT32_MAX, INT32_MIN, 2 * kSpan, kSpan, INT32_MAX},
      {"past the smallest value", INT32_MIN, INT32_MAX, 2 * kSpan, kSpan, INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(scale_about(c.value, c.anchor, c.new_size, c.old_size), c.expected) << c.what;
}

TEST(VecEditBounds, SurroundingBoxGoesBehindTheName) {
  List list({el(kGroupStart), el(kName), el(kPos, 10, -40), el(kRect, 60, -10), el(kGroupEnd, 60, -10),
             el(kPos, 1, 1), el(kLine, 2, 2)});
  update_surrounding_box(list.s, 0, kBoxMax, kBoxMax);
  ASSERT_EQ(list.s.count, 8);
  EXPECT_EQ(kind_of(list[1]), kName);
  EXPECT_EQ(kind_of(list[2]), kSurroundingBox);
  EXPECT_EQ(list[2].value1, 51);
  EXPECT_EQ(list[2].value2, 31);
  EXPECT_EQ(list[0].value1, 10);
  EXPECT_EQ(list[0].value2, -40);
  EXPECT_EQ(group_end_of(list.s, 0), 5);
  // Once there, it stays the only one.
  update_surrounding_box(list.s, 0, 3, 3);
  EXPECT_EQ(list.s.count, 8);
  update_surrounding_box(list.s, 6, 3, 3);
  EXPECT_EQ(list.s.count, 8);
}

TEST(VecEditBounds, MakeRelativeAndNormalize) {
  vector_element e = el(kLine, 15, 25);
  make_relative(el(kGroupStart, 10, 20), e);
  EXPECT_EQ(e.value1, 5);
  EXPECT_EQ(e.value2, 5);
  EXPECT_EQ(e.p2, kRelative);
  make_relative(el(kGroupStart, 10, 20), e);
  EXPECT_EQ(e.value1, 5) << "once";
  Box b{9, 8, 1, 2};
  normalize_rect(b);
  EXPECT_EQ(b.x1, 1);
  EXPECT_EQ(b.y2, 8);
}

// A flag in byte 2 against the same value as a byte-1 colour.
TEST(VecEditFlags, LibraryReadsFlagsInByteTwo) {
  for (bool flag : {true, false}) {
    const int p1 = flag ? 0 : kRelative, p2 = flag ? kRelative : 0;
    const vector_element group[] = {el(kGroupStart, 100, -200), el(kPos), el(kGroupEnd, 50, 30, p1, p2)};
    const group_transform* t = qe_vector_group_info_add(group, 0, 3, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->extent_w, flag ? 51 : -51) << (flag ? "relative end" : "colour 8");
    qe_vector_group_info_action(QE_GT_CLEAR, nullptr);
  }
  // A closed polyline is hit on its closing segment, a curve on its curve.
  const int flags = 2 << 1 | 1 << 19;
  for (bool flag : {true, false}) {
    const int p1 = flag ? 0 : kFigureOption, p2 = flag ? kFigureOption : 0;
    const vector_element closed[] = {el(kPosPolyline, 0, 0, p1, p2), el(kLine, 100, 0), el(kLine, 100, 100)};
    EXPECT_EQ(qe_vector_find(closed, 0, 3, 50, 50, flags), flag ? 0 : -1) << "closing segment " << flag;
    EXPECT_EQ(qe_vector_find(closed, 0, 3, 50, 0, flags), 0) << flag;
  }
  for (bool flag : {true, false}) {
    const int p1 = flag ? 0 : kCurve, p2 = flag ? kCurve : 0;
    const vector_element curve[] = {el(kPosPolyline, 0, 0), el(kLine, 100, 0, p1, p2), el(kLine, 100, 100)};
    EXPECT_EQ(qe_vector_find(curve, 0, 3, 66, -9, flags), flag ? 0 : -1) << "curve " << flag;
    EXPECT_EQ(qe_vector_find(curve, 0, 3, 100, 50, flags), flag ? -1 : 0) << "straight " << flag;
  }
}

TEST(VecEditFlags, GroupTransformsTable) {
  struct Case {
    const char* what;
    std::vector<vector_element> list;
    int index;
    int32_t x, y;
    uint8_t p2;
  };
  const Case cases[] = {
      {"relative point",
       {el(kGroupStart, 100, -200), el(kPos, 5, 7, 0, kRelative | kFigureOption), el(kGroupEnd, 50, 30, 0, kRelative)},
       1, 105, -193, kRelative},
      {"relative line end",
       {el(kGroupStart, 100, -200), el(kPos, 5, 7, 0, kRelative), el(kLine, 50, 30, 0, kRelative),
        el(kGroupEnd, 50, 30, 0, kRelative)},
       2, 150, -170, kRelative},
      {"absolute member",
       {el(kGroupStart, 100, -200), el(kPos, 5, 7), el(kGroupEnd, 150, -170)}, 1, 5, 7, 0},
      {"scaled by half",
       {el(kGroupStart, 100, -200), el(kSurroundingBox, 102, 62), el(kPos, 10, 10, 0, kRelative),
        el(kGroupEnd, 50, 30, 0, kRelative)},
       2, 105, -195, kRelative},
      {"outside every group",
       {el(kGroupStart, 100, -200), el(kGroupEnd, 5, 5, 0, kRelative), el(kPos, 5, 7, 0, kRelative)}, 2, 5, 7,
       kRelative},
      {"font at least 8",
       {el(kGroupStart, 100, -200), el(kFont, 5, 2), el(kGroupEnd, 50, 30, 0, kRelative)}, 1, 8, 2, 0},
  };
  for (const Case& c : cases) {
    std::vector<vector_element> e = c.list;
    vecedit_apply_group_transforms(e.data(), static_cast<int>(e.size()));
    EXPECT_EQ(e[c.index].value1, c.x) << c.what;
    EXPECT_EQ(e[c.index].value2, c.y) << c.what;
    EXPECT_EQ(e[c.index].p2, c.p2) << c.what;
  }
  EXPECT_EQ(qe_vector_group_info_action(QE_GT_TOP, nullptr), nullptr) << "the stack is left empty";

  List list({el(kGroupStart, 100, -200), el(kPos, 5, 7, 0, kRelative), el(kRect, 10, 10, 0, kRelative),
             el(kGroupEnd, 50, 30, 0, kRelative)});
  vecedit_make_transformed_copy(list.s);
  ASSERT_NE(list.s.transformed, nullptr);
  EXPECT_EQ(list.s.transformed[1].value1, 105);
  EXPECT_EQ(list[1].value1, 5) << "the list itself stays relative";
  Box b{};
  bounding_box(list.s, 1, b, 0);
  EXPECT_EQ(b.x1, 105);
  EXPECT_EQ(b.x2, 110);
  vecedit_free_transformed_copy(list.s);
  EXPECT_EQ(list.s.transformed, nullptr);
}

}  // namespace
