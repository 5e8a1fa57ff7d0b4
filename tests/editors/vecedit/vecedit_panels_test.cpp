// Property panel widgets written into the selected figures, the panel table,
// undo of a panel's edits as one step, and the mark panel's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_panels.h"
#include "editors/vecedit/vecedit_scale.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_undo.h"
#include "tests/editors/vecedit/vecedit_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;

namespace {

constexpr int M = kMarked;

class Panels : public ::testing::Test {
 protected:
  void SetUp() override {
    send_record() = SendRecord{};
    send_record().on = true;
    clear_undo(undo_stack());
    flush_panel_undo();
    clear_undo(undo_stack());
  }
  void TearDown() override {
    int n = 0;
    free_elements(take_pending_panel_copy(&n), n);
    clear_undo(undo_stack());
    send_record() = SendRecord{};
  }
  static int find(const List& l, int kind) {
    for (int i = 0; i < l.s.count; ++i)
      if (kind_of(l.s.elements[i]) == kind) return i;
    return -1;
  }
};

TEST(PanelTable, TitlesTabsAndPages) {
  struct Case {
    int type, title, tab, page;
  };
  const Case cases[] = {{0, 74, 0, 8},   {1, 71, 1, 0},   {9, 80, 8, 6},    {11, 86, 11, 9},
                        {14, 138, 10, 12}, {15, 143, -1, 13}, {12, -1, -1, 10}, {8, 28, 7, 5}};
  for (const Case& c : cases) {
    const PanelRow r = panel_row(c.type);
    EXPECT_EQ(r.title, c.title) << c.type;
    EXPECT_EQ(r.tab, c.tab) << c.type;
    EXPECT_EQ(r.page, c.page) << c.type;
  }
  EXPECT_EQ(panel_row(16).page, -1);
  EXPECT_EQ(panel_row(-1).page, -1);
}

TEST(PanelAngles, NormalisedToOneTurn) {
  const std::pair<int64_t, int32_t> cases[] = {{-1, 359999},      {0, 0},           {359999, 359999}, {360000, 0},
                                               {360001, 1},       {-360000, 0},     {-360001, 359999},
                                               {720000 + 5, 5},   {-2147483648LL * 1000, 0}};
  for (auto [in, out] : cases) {
    const int32_t got = normalise_angle(in);
    EXPECT_GE(got, 0) << in;
    EXPECT_LT(got, 360000) << in;
    if (in != -2147483648LL * 1000) EXPECT_EQ(got, out) << in;
  }
}

TEST_F(Panels, LineStyleWidgetsWriteLineattr) {
  List l({el(kPos), el(kLineAttr), el(kWriteMode), el(kLine | M, 5, 5)});
  l.s.current = 0;
  apply_line_style(l.s, 763, 3);
  apply_line_style(l.s, 764, 1);
  EXPECT_EQ(static_cast<uint32_t>(l[1].value2), 0x80000003u);
  apply_line_style(l.s, 690, 1);
  EXPECT_EQ((static_cast<uint32_t>(l[1].value1) >> 12) & 0xff, 0x1u);
  apply_line_style(l.s, 686, 1);
  EXPECT_EQ((static_cast<uint32_t>(l[1].value1) >> 20) & 0xff, 0x5u);
  EXPECT_EQ((static_cast<uint32_t>(l[1].value1) >> 12) & 0xff, 0x1u) << "the line end stays";
  apply_line_style(l.s, 674, 1);
  apply_line_style(l.s, 699, 1);
  EXPECT_EQ(static_cast<uint32_t>(l[1].value1), 0x5013'02u | 0x300u);
}

TEST_F(Panels, TextAlignmentAndRotation) {
  List l({el(kPos), el(kRect | M, 50, 50), el(kTextW, 0, 0)});
  l.s.current = 0;
  apply_text_widget(l.s, 627, 1);
  EXPECT_EQ(l[2].value2, 0x10000000);
  apply_rotation(l.s, 715, 3600);
  EXPECT_EQ(l.s.rotation, 0);
  const int r = find(l, kRotate);
  ASSERT_GE(r, 0);
  EXPECT_EQ(l[r].value1, 0);
  apply_rotation(l.s, 715, -1);
  EXPECT_EQ(l.s.rotation, 359900);
}

TEST_F(Panels, FillModeNoneUnfillsSelectedShapes) {
  List l({el(kPos), el(kFrect | M, 10, 10, 40), el(kPos, 20, 20), el(kFrect, 30, 30, 41)});
  l.s.current = 0;
  l.s.fill_colour = 40;
  apply_colour_mode(l.s, 0, 0);
  int rects = 0, frects = 0;
  for (const vector_element& e : l.elements()) {
    rects += kind_of(e) == kRect;
    frects += kind_of(e) == kFrect;
  }
  EXPECT_EQ(rects, 1);
  EXPECT_EQ(frects, 1) << "not selected";
  EXPECT_EQ(l.s.fill_colour, 254);
}

TEST_F(Panels, ColourModeDropsTheTargetsColourPoints) {
  List l({el(kPos), el(kAnimate, 3, 0, 0), el(kAnimate, 3, 0, 2), el(kAnimate, 3, 0, 16), el(kRect | M, 5, 5)});
  l.s.current = 0;
  apply_colour_mode(l.s, 1, 1);
  std::vector<int> kinds;
  for (const vector_element& e : l.elements())
    if (kind_of(e) == kAnimate) kinds.push_back(e.p1);
  EXPECT_EQ(kinds, (std::vector<int>{0, 16}));
}

TEST_F(Panels, ShadowAndFaceEffectFromZero) {
  List l({el(kPos), el(kLineAttr), el(kWriteMode), el(kFrect | M, 5, 5)});
  l.s.current = 0;
  l.s.shadow_mode = l.s.shadow_distance = l.s.shadow_transparency = l.s.shadow_direction = 0;
  l.s.shadow_diffusion = l.s.shadow_colour = 0;
  apply_shadow(l.s, 620, 1);
  EXPECT_EQ(l.s.shadow_distance, 4);
  EXPECT_EQ(l.s.shadow_transparency, 128);
  EXPECT_EQ(l.s.shadow_direction, 315000);
  EXPECT_EQ(l.s.shadow_diffusion, 2);
  EXPECT_EQ(l.s.shadow_colour, 0);
  EXPECT_GE(find(l, kShadow), 0);

  apply_face(l.s, 271, 2);
  EXPECT_EQ(l.s.face_mode, 3);
  EXPECT_EQ(l.s.face_transparency, 64);
  EXPECT_EQ(l.s.face_distance, 3);
  EXPECT_EQ(l.s.face_diffusion, 3);
  EXPECT_EQ(l.s.face_direction, 135000);
  EXPECT_EQ(l.s.face_colour, 15);
  const int f = find(l, kFaceEffect);
  ASSERT_GE(f, 0);
  EXPECT_EQ(l[f].p2, 3);
  EXPECT_EQ(l[f].value2, 135000);
}

// The transparency widgets write the target's packed write-mode word:
// kind in bits 0..3, the two transparencies in bytes 1 and 2, the gradient
// in bits 24..30, bit 31 present.
TEST_F(Panels, TransparencyWidgetsWriteTheWritemodeWord) {
  struct Step {
    int object, value;
    uint32_t word;
  };
  struct Case {
    const char* what;
    int target;
    std::vector<vector_element> list;
    int kind;  // the element that carries the word, in value 1
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"fill of a filled box", 0, {el(kPos), el(kWriteMode), el(kFrect | M, 9, 9, 40)}, kWriteMode,
       {{460, 50, 0x80007F04u},  // 50 % of 255, blended
        {455, 1, 0x82007F04u},   // the fifth gradient switch
        {463, 100, 0x82FF7F04u},
        {648, 2, 0x82000004u},   // a gradient keeps kind and gradient
        {648, 1, 0x80000000u},
        {460, 0, 0x80000000u}}},
      {"line of a line", 1, {el(kPos), el(kWriteMode), el(kLine | M, 9, 9, 3)}, kWriteMode,
       {{463, 100, 0x80FF0004u}, {458, 1, 0xB2FF0004u}, {648, 0, 0x80000000u}}},
      {"text", 2, {el(kPos), el(kRect | M, 9, 9), el(kTextWriteMode), el(kTextW)}, kTextWriteMode,
       {{460, 20, 0x80003304u}, {451, 1, 0x81003304u}}},
  };
  for (const Case& c : cases) {
    List l(c.list);
    l.s.current = 0;
    for (const Step& st : c.steps) {
      apply_transparency(l.s, c.target, st.object, st.value);
      const int at = find(l, c.kind);
      ASSERT_GE(at, 0) << c.what;
      EXPECT_EQ(static_cast<uint32_t>(l[at].value1), st.word) << c.what << ", object " << st.object << " at "
                                                              << st.value;
    }
  }
}

TEST_F(Panels, FaceKindChoiceAndZeroPercent) {
  List l({el(kPos), el(kWriteMode), el(kFrect | M, 5, 5)});
  l.s.current = 0;
  // 615 lists the effect kinds from the raised one on.
  const std::pair<int, int> kinds[] = {{0, 2}, {1, 3}, {2, 4}, {7, 4}};
  for (auto [position, kind] : kinds) {
    apply_face(l.s, 615, position);
    EXPECT_EQ(l.s.face_mode, kind) << position;
  }
  EXPECT_GE(find(l, kFaceEffect), 0);
  // A first transparency of 0 % is no blending at all.
  apply_transparency(l.s, 0, 460, 40);
  apply_transparency(l.s, 0, 460, 0);
  EXPECT_EQ(l.s.gradient1[0], 0);
  // Out of range values are kept inside a byte.
  apply_transparency(l.s, 0, 460, 250);
  EXPECT_EQ(l.s.gradient1[1], 255);
}

TEST_F(Panels, ObjectHeightMovesTheTop) {
  List l({el(kPos), el(kRect, 5, 5)});
  vector_object o{};
  o.box_width = 100;
  o.box_height = 50;
  l.s.object = &o;
  apply_object_header(l.s, 605, 300);
  EXPECT_EQ(o.box_height, 300);
  EXPECT_EQ(o.box_y, -299);
  apply_object_header(l.s, 606, 1);
  EXPECT_EQ(o.flags & 2, 2);
  l.s.object = nullptr;
  apply_object_header(l.s, 605, 10);  // no object: nothing
}

TEST_F(Panels, PointTableRemovesOnlyFromThreePoints) {
  List polygon({el(kPosPolygon | M, 0, 0), el(kLine, 10, 0), el(kLine, 10, 10)});
  polygon.s.current = 0;
  apply_point_table(polygon.s, 6, 1);
  EXPECT_EQ(polygon.s.count, 2);
  List polyline({el(kPosPolyline | M, 0, 0), el(kLine, 10, 0)});
  polyline.s.current = 0;
  apply_point_table(polyline.s, 6, 1);
  EXPECT_EQ(polyline.s.count, 2);
  apply_point_table(polyline.s, 5, 1);
  EXPECT_EQ(polyline[1].p2 & kCurve, kCurve);
  apply_point_table(polyline.s, 6, 7);  // no such row
  EXPECT_EQ(polyline.s.count, 2);
}

TEST_F(Panels, EditsInOnePanelAreOneUndoStep) {
  List l({el(kPos), el(kLineAttr), el(kWriteMode), el(kLine | M, 5, 5)});
  l.s.current = 0;
  const std::vector<vector_element> before = l.elements();
  apply_line_style(l.s, 763, 2);
  apply_line_style(l.s, 763, 5);
  apply_line_style(l.s, 690, 1);
  EXPECT_EQ(undo_stack().count, 0);
  flush_panel_undo();
  ASSERT_EQ(undo_stack().count, 1);
  const UndoEntry& e = undo_stack().entries[0];
  ASSERT_EQ(e.count, 4);
  EXPECT_EQ(std::vector<vector_element>(e.elements, e.elements + 4).at(1).value2, before[1].value2);
  flush_panel_undo();
  EXPECT_EQ(undo_stack().count, 1) << "nothing pending without an edit";
}

TEST_F(Panels, MarkPanelValues) {
  List l({el(kPos), el(kLine, 100, 0)});
  l.s.current = 0;
  decode_scale(l.s);
  ASSERT_TRUE(apply_mark_value(l.s, 0, 323, 2));
  ASSERT_TRUE(write_scale(l.s));
  const int r = find(l, kRotate);
  ASSERT_GE(r, 0);
  EXPECT_EQ(l[r].value1, 90000);
  apply_mark_value(l.s, 0, 637, 255);
  EXPECT_EQ(l.s.scale.marks[0].colour, 254);
  apply_mark_value(l.s, 0, 646, 55);
  EXPECT_EQ(l.s.scale.marks[0].shadow[1], 200);
  apply_mark_value(l.s, 0, 323, 0);
  EXPECT_EQ(l.s.scale.marks[0].rotation_flag, 0);
  EXPECT_EQ(l.s.scale.marks[0].angle, 90000) << "the angle stays for the next time";

  EXPECT_FALSE(mark_label_options_enabled(l.s, 0));
  EXPECT_FALSE(apply_mark_value(l.s, 0, 758, 1));
  apply_mark_value(l.s, 0, 435, 1);
  EXPECT_TRUE(mark_label_options_enabled(l.s, 0));
  EXPECT_TRUE(apply_mark_value(l.s, 0, 758, 1));
  apply_mark_value(l.s, 1, 435, 1);
  EXPECT_FALSE(mark_label_options_enabled(l.s, 1));
  EXPECT_FALSE(apply_mark_value(l.s, 1, 759, 1));
  EXPECT_FALSE(apply_mark_value(l.s, 3, 614, 1));
  apply_mark_value(l.s, 0, 635, 97);
  EXPECT_EQ(l.s.scale.marks[0].offset1, -3);
}

TEST_F(Panels, ScaleValuesAndNoScaleBase) {
  List l({el(kPos), el(kLine, 100, 0)});
  l.s.current = 0;
  decode_scale(l.s);
  EXPECT_TRUE(apply_scale_value(l.s, 333, 9));
  EXPECT_EQ(l.s.scale.mark_count, 10);
  apply_scale_value(l.s, 748, 4);
  apply_scale_value(l.s, 750, 1);
  EXPECT_EQ(l.s.scale.marks[1].kind, 1);
  List rect({el(kPos), el(kRect, 5, 5)});
  rect.s.current = 0;
  EXPECT_FALSE(write_scale(rect.s));
}

}  // namespace

namespace {

TEST_F(Panels, GeometryFieldsMoveTheShape) {
  List l({el(kPos | M, 10, 20), el(kLineAttr), el(kRect, 29, 39)});
  l.s.current = 0;
  struct Case {
    int object, value;
    int32_t x, y;
  };
  const Case cases[] = {{706, 5, 14, 39}, {706, -5, 6, 39}, {708, 1, 6, 20}, {145, 77, 77, 20}, {147, -3, 77, -3}};
  for (const Case& c : cases) {
    apply_geometry(l.s, c.object, c.value);
    EXPECT_EQ(l[2].value1, c.x) << c.object << " " << c.value;
    EXPECT_EQ(l[2].value2, c.y) << c.object << " " << c.value;
  }
  apply_geometry(l.s, 706, 0);  // no width of 0
  EXPECT_EQ(l[2].value1, 77);
  apply_geometry(l.s, 44, 0);
  EXPECT_EQ(l[0].p2 & 0x40, 0x40);
  List none({el(kPos, 1, 1), el(kRect, 2, 2)});
  apply_geometry(none.s, 706, 9);  // nothing selected
  EXPECT_EQ(none[1].value1, 2);
}

TEST_F(Panels, PointTableLines) {
  List l({el(kPosPolygon | M, 0, 0), el(kLine, 10, -4), el(kLine, 20, 5, 0, kCurve)});
  l.s.current = 0;
  const std::vector<std::u16string> lines = point_table_lines(l.s);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].substr(0, 5), u"1\t10\t");
  EXPECT_NE(lines[1].find(u"\t-4\t"), std::u16string::npos);
  EXPECT_EQ(std::count(lines[2].begin(), lines[2].end(), u'\t'), 7);
  EXPECT_NE(lines[1], lines[2]);
  List two({el(kPosPolyline | M, 0, 0), el(kLine, 1, 1)});
  two.s.current = 0;
  const std::vector<std::u16string> short_lines = point_table_lines(two.s);
  ASSERT_EQ(short_lines.size(), 2u);
  EXPECT_EQ(short_lines[0].substr(short_lines[0].size() - 2), u"\t\t") << "no remove mark below three points";
}

}  // namespace
