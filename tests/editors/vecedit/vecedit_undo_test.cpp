// The undo stack with its payloads, the change check, the image table and
// the templates the drawing tools append.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_templates.h"
#include "library/core/heap.h"
#include "library/images/bitmap.h"
#include "tests/editors/vecedit/vecedit_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;
using qe::vecedit::test::same;

namespace {

class Undo : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int i = 0; i < count_; ++i) free_elements(stack_[i].elements, stack_[i].count);
    image_table_clear();
  }
  int push(vecedit_state& s, int flags = kDeepCopy) {
    return count_ = push_undo(stack_, count_, s.elements, s.count, flags);
  }
  UndoEntry stack_[kUndoEntries + 1] = {};
  int count_ = 0;
};

std::u16string text_of(int32_t handle) {
  const char16_t* t = payload_text16(handle);
  return t ? std::u16string(t) : u"(none)";
}

TEST_F(Undo, SameListTwiceKeepsOneEntry) {
  List list({el(kPos), el(kTextW, payload_textw(u"Pump"), 2, 9), el(kName, payload_text("p1")), el(kRect, 5, 5)});
  EXPECT_EQ(push(list.s), 1);
  EXPECT_EQ(push(list.s), 1) << "the entry's own text copies compare equal";
  EXPECT_EQ(push(list.s, kDeepCopy | kCompareElements), 1);
  list[3].value1 = 6;
  EXPECT_EQ(push(list.s), 2);
}

TEST_F(Undo, ElementCheckComparesPayloadsByTheirOtherFields) {
  List a({el(kPos), el(kText, payload_text("a"), 3)});
  List b({el(kPos), el(kText, payload_text("b"), 3)});
  push(a.s);
  EXPECT_EQ(push(b.s, kDeepCopy | kCompareElements), 1);
  EXPECT_EQ(push(b.s), 2);
  List c({el(kPos), el(kText, payload_text("c"), 4)});
  EXPECT_EQ(push(c.s, kDeepCopy | kCompareElements), 3);
}

TEST_F(Undo, HundredthPushDropsTheOldest) {
  List list({el(kPos), el(kLine)});
  for (int i = 1; i <= 100; ++i) {
    list[1].value1 = i;
    push(list.s);
  }
  ASSERT_EQ(count_, kUndoEntries);
  EXPECT_EQ(stack_[0].elements[1].value1, 2);
  EXPECT_EQ(stack_[kUndoEntries - 1].elements[1].value1, 100);
}

TEST_F(Undo, TakenOverArraysAndRefusedOnes) {
  List list({el(kPos), el(kLine, 1, 1)});
  vector_element* mine = copy_elements(list.s.elements, list.s.count);
  count_ = push_undo(stack_, count_, mine, 2, 0);
  EXPECT_EQ(stack_[0].elements, mine) << "taken over";
  vector_element* equal = copy_elements(list.s.elements, list.s.count);
  count_ = push_undo(stack_, count_, equal, 2, 0);  // freed, not pushed
  EXPECT_EQ(count_, 1);
}

TEST_F(Undo, EntryTextsOutliveTheList) {
  List* list = new List({el(kPos), el(kTextW, payload_textw(u"Tank"), 2), el(kName, payload_text("t"))});
  const int32_t list_text = (*list)[1].value1;
  push(list->s);
  delete list;
  EXPECT_FALSE(payload_owned(list_text));
  EXPECT_EQ(text_of(stack_[0].elements[1].value1), u"Tank");
  EXPECT_STREQ(payload_text8(stack_[0].elements[2].value1), "t");
}

// The list and two undo entries share one image; it is freed with the last
// of them, in any order.
TEST_F(Undo, SharedImageFreedOnceInAnyOrder) {
  std::array<int, 3> order = {0, 1, 2};
  do {
    const unsigned char pixels[16] = {1, 2, 3};
    const int32_t image = payload_new(pixels, sizeof pixels);
    List list({el(kPos), el(kBitmap, image), el(kLine, 1)});
    push(list.s);
    list[2].value1 = 2;
    push(list.s);
    ASSERT_EQ(count_, 2);
    vector_element* holders[3] = {list.s.elements, stack_[0].elements, stack_[1].elements};
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(payload_owned(image));
      free_elements(holders[order[static_cast<size_t>(k)]], 3);
    }
    EXPECT_FALSE(payload_owned(image));
    list.s.elements = nullptr, list.s.count = 0;
    count_ = 0;
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(VecEditPolygonPoints, RemovedAfterAnUndoEntry) {
  struct Case {
    int point;  // the panels' polygon point; the current figure starts at 2
    std::vector<vector_element> left;
  };
  const Case cases[] = {
      {2, {el(kPos), el(kLine, 1, 1), el(kPosPolygon, 10, 0), el(kLine, 10, 10)}},  // the start: first LINE moves in
      {4, {el(kPos), el(kLine, 1, 1), el(kPosPolygon, 0, 0), el(kLine, 10, 0)}},
      {0, {el(kPos), el(kLine, 1, 1), el(kPosPolygon, 0, 0), el(kLine, 10, 0), el(kLine, 10, 10)}},  // no LINE
  };
  send_record().on = true;
  for (const Case& c : cases) {
    List list({el(kPos), el(kLine, 1, 1), el(kPosPolygon, 0, 0), el(kLine, 10, 0), el(kLine, 10, 10)});
    list.s.current = 2;
    list.s.polygon_point = c.point;
    send_record().flags.clear();
    remove_polygon_point(list.s);
    ASSERT_EQ(list.s.count, static_cast<int>(c.left.size())) << c.point;
    for (size_t i = 0; i < c.left.size(); ++i) EXPECT_TRUE(same(list[static_cast<int>(i)], c.left[i])) << c.point;
    EXPECT_EQ(undo_stack().count, 1);
    EXPECT_EQ(undo_stack().entries[0].count, 5);
    EXPECT_EQ(send_record().flags, (c.left.size() < 5 ? std::vector<int>{0x500} : std::vector<int>{})) << c.point;
    clear_undo(undo_stack());
  }
  send_record() = SendRecord{};
}

TEST(VecEditLayers, ChangeCheckTable) {
  const unsigned char img[4] = {9, 8, 7, 6};
  const int first = vecedit_image_add(img, 4), second = vecedit_image_add(img, 4);
  const unsigned char other[4] = {9, 8, 7, 5};
  const int third = vecedit_image_add(other, 4);
  struct Case {
    const char* what;
    vector_element a, b;
    int differ;
  };
  const Case cases[] = {
      {"mode compares p0 only", el(kAnimateMode, 1, 2), el(kAnimateMode, 1, 3), 0},
      {"mode p0", el(kAnimateMode, 1, 2), el(kAnimateMode, 2, 2), 1},
      {"definitions compare both", el(kAnimationReference, 1, 2), el(kAnimationReference, 1, 3), 1},
      {"flags", el(kLine, 1, 2, 0, 1), el(kLine, 1, 2, 0, 0), 1},
      {"mark", el(kLine | kMarked, 1, 2), el(kLine, 1, 2), 1},
      {"same image bytes", el(kBitmapMem, first, 4), el(kBitmapMem, second, 4), 0},
      {"other image bytes", el(kBitmapMem, first, 4), el(kBitmapMem, third, 4), 1},
      {"image out of the table", el(kBitmapMem, first, 4), el(kBitmapMem, -1, 4), 1},
      {"name without text", el(kName, 0), el(kName, 0), 1},
      {"texts alike", el(kTextW, payload_textw(u"x")), el(kTextW, payload_textw(u"x")), 0},
      {"texts unlike", el(kTextW, payload_textw(u"x")), el(kTextW, payload_textw(u"y")), 1},
  };
  for (const Case& c : cases) {
    element_list a{}, b{};
    a.count = b.count = 1;
    a.elements = const_cast<vector_element*>(&c.a);
    b.elements = const_cast<vector_element*>(&c.b);
    EXPECT_EQ(layers_differ(a, b), c.differ) << c.what;
    b.values[0] = 1;
    EXPECT_EQ(layers_differ(a, b), 1) << c.what << ": first word";
  }
  image_table_clear();
}

TEST(VecEditImages, TableAndResolvedCopies) {
  const unsigned char a[3] = {1, 2, 3}, b[5] = {4};
  EXPECT_EQ(vecedit_image_add(a, 3), 0);
  EXPECT_EQ(vecedit_image_add(b, 5), 1);
  const vector_element list[] = {el(kBitmapMem, 1, 77), el(kBitmapMem, -1, 7), el(kBitmapMem, 2, 8), el(kLine, 1, 2)};
  vector_element* copy = vecedit_resolve_images(list, 4);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy[0].value1, image_entry(1)->handle);
  EXPECT_EQ(copy[0].value2, 5);
  EXPECT_TRUE(same(copy[1], list[1])) << "a negative index stays";
  EXPECT_TRUE(same(copy[2], list[2])) << "an index past the table stays";
  EXPECT_TRUE(same(copy[3], list[3]));
  // A list read from a file names its images by handle: they get indexes.
  vector_element from_file[] = {copy[0], el(kBitmapMem, 0, 3)};
  vecedit_register_images(from_file, 2);
  EXPECT_EQ(from_file[0].value1, 2);
  EXPECT_EQ(image_entry(2)->size, 5);
  EXPECT_EQ(from_file[1].value1, 0) << "no image, no entry";
  qe_free(copy);
  image_table_clear();
  EXPECT_EQ(image_table_length(), 0);
}

// A 40 x 30 BMP: the header is all the template reads.
std::vector<unsigned char> bmp_40x30() {
  std::vector<unsigned char> b(54 + 40 * 30 * 3, 0);
  b[0] = 'B', b[1] = 'M', b[10] = 54, b[14] = 40, b[18] = 40, b[22] = 30, b[26] = 1, b[28] = 24;
  return b;
}

class Templates : public ::testing::Test {
 protected:
  Templates() : list_({el(kPos, 1, 1), el(kLine, 2, 2)}) {
    vecedit_state& s = list_.s;
    s.drag_x1 = 10, s.drag_y1 = -20, s.drag_x2 = 110, s.drag_y2 = -70;
    s.line_style = 0x300, s.line_thickness = 2, s.line_colour = 9, s.gradient1[0] = 5;
    s.rotation_x = 60, s.rotation_y = -45, s.rotation = 30000;
  }
  ~Templates() override { image_table_clear(); }
  void expect_appended(const std::vector<vector_element>& expected, int from = 2) {
    ASSERT_EQ(list_.s.count, from + static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      vector_element got = list_[from + static_cast<int>(i)];
      if (kind_of(got) == kTextW) {
        EXPECT_EQ(text_of(got.value1), u"Text");
        got.value1 = 0;
      }
      EXPECT_TRUE(same(got, expected[i])) << "element " << i << " kind " << kind_of(got);
    }
  }
  List list_;
};

TEST_F(Templates, DrawingToolsTable) {
  const vector_element pos = el(kPos, 10, -20), attr = el(kLineAttr, 0x300, 2), mode = el(kWriteMode, 5);
  struct Case {
    int tool;
    bool continuing;
    std::vector<vector_element> expected;
  };
  const Case cases[] = {
      {kToolLine, false, {pos, attr, mode, el(kLine, 110, -70, 9)}},
      {kToolRect, false, {pos, attr, mode, el(kFillAttr), el(kRect, 110, -70, 9)}},
      {kToolArc, false, {pos, attr, mode, el(kFillAttr), el(kEllipseArc, 110, -70, 9), el(kAngle)}},
      {kToolTextBox, false,
       {pos, attr, mode, el(kFillAttr), el(kTextWriteMode), el(kFont, 12, 56), el(kRect, 0, 0, 9),
        el(kTextW, 0, 0, 9)}},
      {kToolPolyline, false, {el(kPosPolyline, 10, -20, 9), el(kLineAttr, 0x300, 0), mode, el(kLine, 110, -70)}},
      {kToolPolyline, true, {el(kLine, 110, -70)}},
      {kToolCurve, true, {el(kLine, 110, -70, 0, kCurve)}},
      {kToolRotationFrame, false,
       {pos, el(kRotatePos, 60, -45), el(kRotate), el(kLineAttr), el(kWriteMode, static_cast<int32_t>(0x80008004u)),
        el(kFillAttr), el(kFrect, 110, -20, 75, 1, 71)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    ASSERT_NE(append_tool_template(list_.s, c.tool, c.continuing, -1), nullptr);
    expect_appended(c.expected);
    for (int i = 2; i < list_.s.count; ++i)
      if (kind_of(list_[i]) == kTextW) payload_release(list_[i].value1);
    list_.s.count = 2;
  }
}

TEST_F(Templates, PictureFromItsBmpHeader) {
  const auto bmp = bmp_40x30();
  const int image = vecedit_image_add(bmp.data(), static_cast<int32_t>(bmp.size()));
  append_tool_template(list_.s, kToolPicture, false, image);
  expect_appended({el(kPos, 0, -29), el(kLineAttr, 0x300, 2), el(kWriteMode, 5), el(kBitmapBox, 39, 0, 254),
                   el(kBitmapMem, image, static_cast<int32_t>(bmp.size()), 254)});
}

TEST_F(Templates, RotationBoxIsUnderConstructionUntilTheNextTool) {
  append_tool_template(list_.s, kToolRotationBox, false, -1);
  expect_appended({el(kPos, 10, -20), el(kRotatePos, 60, -45), el(kRotate, 30000), el(kLineAttr, 2, 0),
                   el(kWriteMode), el(kRect | kMarked, 110, -70)});
  EXPECT_EQ(list_.s.construction_count, 6);
  append_tool_template(list_.s, kToolLine, false, -1);
  EXPECT_EQ(list_.s.construction_count, 0);
  expect_appended({el(kPos, 10, -20), el(kLineAttr, 0x300, 2), el(kWriteMode, 5), el(kLine, 110, -70, 9)});
}

TEST(VecEditImages, DimensionsByKind) {
  int w = 0, h = 0;
  const auto bmp = bmp_40x30();
  image_dimensions(bmp.data(), static_cast<long>(bmp.size()), w, h);
  EXPECT_EQ(w * 1000 + h, 40030);
  unsigned char icon[32] = {0, 0, 1, 0, 1, 0};
  icon[18] = 40;
  image_dimensions(icon, sizeof icon, w, h);
  EXPECT_EQ(w * 1000 + h, 32032);
  unsigned char qvo[52] = {2, 0, 0, 0, 52};
  qvo[16] = 200, qvo[20] = 0;
  image_dimensions(qvo, sizeof qvo, w, h);
  EXPECT_EQ(w * 1000 + h, 200100);
  image_dimensions("GIF89a", 6, w, h);
  EXPECT_EQ(w * 1000 + h, 100100);
  image_dimensions(bmp.data(), 20, w, h);  // cut short
  EXPECT_EQ(w * 1000 + h, 100100);
  long png_size = 0;
  void* png = qe_convert_bmp_to_png(bmp.data(), static_cast<long>(bmp.size()), &png_size, 0);
  ASSERT_NE(png, nullptr);
  image_dimensions(png, png_size, w, h);
  EXPECT_EQ(w * 1000 + h, 40030);
  qe_free(png);
}

}  // namespace
