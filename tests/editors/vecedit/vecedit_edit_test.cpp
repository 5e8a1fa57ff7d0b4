// The edit routine on hand-made lists (selection, geometry, settings), the
// numbers the pointer handling shows, and the font controls' conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_send.h"
#include "tests/editors/vecedit/vecedit_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;

namespace {

constexpr int M = kMarked;

class Edit : public ::testing::Test {
 protected:
  void SetUp() override {
    send_record() = SendRecord{};
    send_record().on = true;
    vecedit_event_keys() = 0;
    vecedit_set_pointer_mode(kPointerNone);
  }
  void TearDown() override {
    send_record() = SendRecord{};
    vecedit_event_keys() = 0;
    vecedit_set_pointer_mode(kPointerNone);
  }
  static std::vector<int>& sends() { return send_record().flags; }
};

TEST_F(Edit, SettingsChangeTheFigureKind) {
  struct Case {
    const char* what;
    std::vector<vector_element> list;
    int fill, line, mask;
    std::vector<vector_element> expected;
  };
  const Case cases[] = {
      {"a filled rectangle loses its fill and keeps its outline colour",
       {el(kPos, 0, 0), el(kLineAttr), el(kFrect | M, 10, 10, 65, kOutlineColour, 9)},
       254, 3, 0x10000,
       {el(kPos, 0, 0), el(kLineAttr), el(kRect | M, 10, 10, 9, 0, 0)}},
      {"a rectangle becomes filled with its colour as outline",
       {el(kPos, 0, 0), el(kRect | M, 10, 10, 7)},
       40, 3, 0x10000,
       {el(kPos, 0, 0), el(kFrect | M, 10, 10, 40, kOutlineColour, 7)}},
      {"a polyline becomes a polygon with its colour as outline",
       {el(kPosPolyline, 0, 0, 12), el(kLineAttr), el(kWriteMode), el(kLine | M, 5, 5), el(kLine | M, 9, 0)},
       65, 3, 0x10000,
       {el(kPosPolygon, 0, 0, 65), el(kLineAttr, 0, 0, 0, kOutlineColour, 12), el(kWriteMode), el(kLine | M, 5, 5),
        el(kLine | M, 9, 0)}},
      {"a polygon without fill becomes a polyline in its outline colour",
       {el(kPosPolygon, 0, 0, 65), el(kLineAttr, 0, 0, 0, kOutlineColour, 12), el(kLine | M, 5, 5)},
       254, 3, 0x10000,
       {el(kPosPolyline, 0, 0, 12), el(kLineAttr, 0, 0, 0, kOutlineColour, 12), el(kLine | M, 5, 5)}},
      {"the line colour of an outline shape, not of an unselected figure",
       {el(kPos), el(kEllipse | M, 4, 4, 1), el(kPos), el(kEllipse, 4, 4, 1)},
       65, 22, 0x20000,
       {el(kPos), el(kEllipse | M, 4, 4, 22), el(kPos), el(kEllipse, 4, 4, 1)}},
      {"nothing is written inside a scale block",
       {el(kPos), el(kRect | M, 4, 4, 1), el(kScale), el(kLine, 1, 1, 1)},
       65, 22, 0x20000,
       {el(kPos), el(kRect | M, 4, 4, 22), el(kScale), el(kLine, 1, 1, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    List list(c.list);
    list.s.fill_colour = c.fill;
    list.s.line_colour = c.line;
    sends().clear();
    vecedit_edit(list.s, kEditSettings, c.mask);
    ASSERT_EQ(list.s.count, static_cast<int>(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(list[static_cast<int>(i)].code, c.expected[i].code);
      EXPECT_EQ(list[static_cast<int>(i)].p1, c.expected[i].p1);
      EXPECT_EQ(list[static_cast<int>(i)].p2, c.expected[i].p2);
      EXPECT_EQ(list[static_cast<int>(i)].p3, c.expected[i].p3);
    }
    EXPECT_EQ(sends(), std::vector<int>{0x100});
  }
}

TEST_F(Edit, RotationIsInsertedBehindTheStartAndItsName) {
  List list({el(kPos, 0, 0), el(kName), el(kLineAttr), el(kRect | M, 10, 20)});
  list.s.rotation = 45000;
  vecedit_edit(list.s, kEditSettings | kEditNoSend, 0x8000);
  ASSERT_EQ(list.s.count, 6);
  EXPECT_EQ(kind_of(list[1]), kName);
  EXPECT_EQ(kind_of(list[2]), kRotate);
  EXPECT_EQ(list[2].value1, 45000);
  EXPECT_EQ(kind_of(list[3]), kRotatePos);
  EXPECT_EQ(list[3].value1, 5) << "the middle of the box";
  EXPECT_EQ(list[3].value2, 10);
  EXPECT_EQ(kind_of(list[4]), kLineAttr);
  EXPECT_TRUE(sends().empty()) << "0x1000 sends nothing";
  // A second time finds both and inserts nothing.
  vecedit_edit(list.s, kEditSettings | kEditNoSend, 0x8000);
  EXPECT_EQ(list.s.count, 6);
}

TEST_F(Edit, EffectsAreAddedAndRemovedByTheirMode) {
  List list({el(kPos), el(kLineAttr), el(kWriteMode), el(kFrect | M, 5, 5)});
  list.s.shadow_mode = 1;
  vecedit_edit(list.s, kEditSettings | kEditNoSend, 0x1000);
  ASSERT_EQ(list.s.count, 5);
  EXPECT_EQ(kind_of(list[3]), kShadow) << "behind the last attribute";
  list.s.shadow_mode = 0;
  vecedit_edit(list.s, kEditSettings | kEditNoSend, 0x1000);
  EXPECT_EQ(list.s.count, 4);
  vecedit_edit(list.s, kEditSettings | kEditNoSend, 0x2000000);
  ASSERT_EQ(list.s.count, 5);
  EXPECT_EQ(kind_of(list[3]), kFillAttr);
}

TEST_F(Edit, GeometryOfOneAndTwoPointFigures) {
  // The move mode: every selected figure by the current figure's offset.
  List moved({el(kPos, 10, 10), el(kLine | M, 20, 20), el(kPos, 100, 100), el(kLine, 110, 110), el(kPos, -5, -5),
              el(kRect | M, 5, 5)});
  moved.s.current = 0;
  moved.s.drag_x1 = 13, moved.s.drag_y1 = 6;
  vecedit_set_pointer_mode(kPointerMove);
  vecedit_edit(moved.s, kEditGeometry, 0);
  EXPECT_EQ(moved[0].value1, 13);
  EXPECT_EQ(moved[0].value2, 6);
  EXPECT_EQ(moved[1].value1, 23);
  EXPECT_EQ(moved[1].value2, 16);
  EXPECT_EQ(moved[2].value1, 100) << "not selected";
  EXPECT_EQ(moved[3].value1, 110);
  EXPECT_EQ(moved[4].value1, -2);
  EXPECT_EQ(moved[4].value2, -9);
  EXPECT_EQ(moved[5].value1, 8);
  EXPECT_EQ(moved[5].value2, 1);
  EXPECT_EQ(sends(), std::vector<int>{0});

  // Outside the move mode: the point itself, and a box from its start.
  vecedit_set_pointer_mode(kPointerNone);
  List boxes({el(kPos, 0, 0), el(kRect, 1, 1)});
  boxes.s.current = 1;
  boxes.s.drag_x1 = 3, boxes.s.drag_y1 = 4, boxes.s.drag_x2 = 30, boxes.s.drag_y2 = 40;
  vecedit_edit(boxes.s, kEditGeometry | kEditNoSend, 0);
  EXPECT_EQ(boxes[0].value1, 3);
  EXPECT_EQ(boxes[0].value2, 4);
  EXPECT_EQ(boxes[1].value1, 30);
  EXPECT_EQ(boxes[1].value2, 40);
}

TEST_F(Edit, SelectionSendsOnlyWhatChanged) {
  List list({el(kPos, 0, 0), el(kRect, 5, 5)});
  vecedit_edit(list.s, kEditClear, 0);
  EXPECT_TRUE(sends().empty()) << "nothing was marked";
  vecedit_edit(list.s, kEditClear | kEditAlwaysSend | kEditSendFlag, 0);
  EXPECT_EQ(sends(), std::vector<int>{0x100});
  sends().clear();
  list.s.current = 1;
  vecedit_edit(list.s, kEditSelect | kEditSendFlag, 0);
  EXPECT_EQ(list[1].code, kRect | M);
  EXPECT_EQ(vecedit_pointer_mode(), kPointerMove);
  EXPECT_EQ(list.s.tool, kPointerMove);
  EXPECT_EQ(sends(), std::vector<int>{0x100});
}

TEST_F(Edit, RubberBandWithCtrlTogglesTheFiguresInside) {
  // A marked outside, B and C inside with C marked.
  List list({el(kPos, 100, 100), el(kRect | M, 110, 110), el(kPos, 0, 0), el(kRect, 10, 10), el(kPos, 20, 0),
             el(kLine | M, 30, 10)});
  list.s.drag_x1 = 40, list.s.drag_y1 = 20, list.s.drag_x2 = -5, list.s.drag_y2 = -5;
  vecedit_event_keys() = kCtrlKeys;
  vecedit_edit(list.s, kEditRubberBand, 0);
  EXPECT_EQ(list[1].code, kRect | M) << "outside keeps its mark";
  EXPECT_EQ(list[3].code, kRect | M) << "inside toggled on";
  EXPECT_EQ(list[5].code, kLine) << "inside toggled off";

  // Without modifier the band selects exactly what lies inside.
  vecedit_event_keys() = 0;
  vecedit_edit(list.s, kEditRubberBand, 0);
  EXPECT_EQ(list[1].code, kRect);
  EXPECT_EQ(list[3].code, kRect | M);
  EXPECT_EQ(list[5].code, kLine | M);
}

TEST_F(Edit, RubberBandTakesGroupsWholeOutsideTheGroupEditMode) {
  List list({el(kGroupStart, 0, 0), el(kPos, 1, 1), el(kRect, 5, 5), el(kGroupEnd, 5, 5), el(kPos, 50, 50),
             el(kRect, 60, 60)});
  list.s.drag_x1 = -1, list.s.drag_y1 = -1, list.s.drag_x2 = 70, list.s.drag_y2 = 70;
  vecedit_edit(list.s, kEditRubberBand | kEditNoSend, 0);
  EXPECT_EQ(list[0].code, kMarkedGroup);
  EXPECT_EQ(list[2].code, kRect) << "members stay unmarked";
  EXPECT_EQ(list[5].code, kRect | M);

  group_edit().on = true;
  vecedit_edit(list.s, kEditRubberBand | kEditNoSend, 0);
  group_edit().on = false;
  EXPECT_EQ(list[0].code, kGroupStart);
  EXPECT_EQ(list[2].code, kRect | M) << "members one by one";
}

TEST_F(Edit, ReadingSettingsIsTheInverseOfWritingThem) {
  List list({el(kPosPolygon, 0, 0, 65), el(kLineAttr, 3, int32_t(0x80000004u), 0, kOutlineColour, 12),
             el(kLine | M, 5, 5), el(kPos, 9, 9), el(kFrect, 1, 1, 255, kOutlineColour, 255)});
  list.s.current = 2;
  EXPECT_EQ(vecedit_read_settings(list.s), 1);
  EXPECT_EQ(list.s.fill_colour, 65);
  EXPECT_EQ(list.s.line_colour, 12);
  EXPECT_EQ(list.s.line_style, 3);
  EXPECT_EQ(list.s.line_thickness, 4);
  EXPECT_EQ(list.s.line_thickness_flag, 1);
  list.s.current = 4;
  vecedit_read_settings(list.s);
  EXPECT_EQ(list.s.fill_colour, -1) << "255 reads -1";
  EXPECT_EQ(list.s.line_colour, -1);
  list.s.current = -1;
  EXPECT_EQ(vecedit_read_settings(list.s), 0);
}

TEST(EditNumbers, AnglesCursorsAndPositions) {
  struct Angle {
    int x1, y1, x2, y2, expected;
  };
  for (const Angle& a : {Angle{0, 0, 10, 10, 44999}, Angle{0, 0, -10, 10, 135001}, Angle{0, 0, 0, -10, 270000},
                         Angle{0, 0, 0, 0, 0}})
    EXPECT_EQ(vecedit_angle(a.x1, a.y1, a.x2, a.y2), a.expected) << a.x2 << "," << a.y2;

  struct Cursor {
    int handle, angle, expected;
  };
  for (const Cursor& c : {Cursor{1, 0, kCursorMove}, Cursor{-3, 0, kCursorMove}, Cursor{10, 0, kCursorCentre},
                          Cursor{3, 112500, kCursorVertical}, Cursor{3, 112501, kCursorDiagonalB},
                          Cursor{3, 22499, kCursorHorizontal}, Cursor{3, 22500, kCursorDiagonalA},
                          Cursor{4, 30000, kCursorCorner}, Cursor{2, 112501, kCursorCorner},
                          Cursor{2, 90000, kCursorVertical}, Cursor{5, 292598, kCursorVertical},
                          Cursor{5, 292599, kCursorDiagonalB}})
    EXPECT_EQ(touched_cursor_for(c.handle, c.angle), c.expected) << c.handle << " at " << c.angle;

  char position[64], size[64];
  position_texts(10, -20, 19, -30, position, size);
  EXPECT_STREQ(position, "10; 20");
  EXPECT_STREQ(size, "10 x 11");
  position_texts(7, -8, -1000000000, -1000000000, position, size);
  EXPECT_STREQ(position, "7; 8");
  EXPECT_STREQ(size, "") << "the first point alone";
  position_texts(-2147483647, 2147483647, 2147483647, -2147483647, position, size);
  EXPECT_STREQ(size, "4294967295 x 4294967295");
}

TEST(EditNumbers, FontControls) {
  struct Case {
    int style, position;
  };
  for (const Case& c : {Case{0x20, 0}, Case{0x10, 1}, Case{0x38, 2}, Case{0x30, 3}, Case{0x08, 4}, Case{0x00, 5},
                        Case{0x18, 2}, Case{0x26, 0}})
    EXPECT_EQ(font_family_position(c.style), c.position) << c.style;
  for (int p = 0; p < 6; ++p) EXPECT_EQ(font_family_position(font_family_bits(p)), p);
  EXPECT_EQ(font_size_from_text("7", 12), 12) << "too small to be taken";
  EXPECT_EQ(font_size_from_text("8", 12), 8);
  EXPECT_EQ(font_size_from_text("", 12), 12);
  EXPECT_EQ(font_size_from_text("99999999999", 12), 12);
}

}  // namespace
