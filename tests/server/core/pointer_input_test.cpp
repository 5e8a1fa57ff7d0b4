// The input fifo's records, the pointer state and the hit tests of objects
// and their handles, with the touch tolerances.
#include "server/core/pointer_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "library/core/fifo.h"
#include "server/core/core_tables.h"
#include "server/core/pointer_hit.h"
#include "server/objects/lookup.h"

namespace qe {
namespace {

class InputFifo : public ::testing::Test {
 protected:
  void SetUp() override {
    init_core_tables();
    fifo = core_tables().input_fifo;
    ASSERT_NE(fifo, nullptr);
    qe_fifo_init(fifo, kInputFifoSize);
    pointer_state() = PointerState{};
    pointer_position() = PointerPosition{};
  }
  void TearDown() override {
    qe_fifo_init(fifo, kInputFifoSize);
    pointer_state() = PointerState{};
    pointer_position() = PointerPosition{};
  }
  void* fifo = nullptr;
};

TEST_F(InputFifo, RecordsKeepTheirOrderAndMovePointerUnlessPositionless) {
  ASSERT_TRUE(write_input_record(0x8000FE, 10, 20));
  ASSERT_TRUE(write_input_record(0x41 | kInputMarker, -1, -1));
  EXPECT_EQ(peek_input_code(), 0x8000FE);
  EXPECT_EQ(read_input_record(), 0x8000FE);
  EXPECT_EQ(pointer_position().x, 10);
  EXPECT_EQ(pointer_position().y, 20);
  // Peeking always clears the marker; reading only under the key state.
  EXPECT_EQ(peek_input_code(), 0x41);
  EXPECT_EQ(read_input_record(), 0x41 | kInputMarker);
  EXPECT_EQ(pointer_position().x, 10);  // a record without a position keeps it
  EXPECT_EQ(read_input_record(), -1);
  EXPECT_EQ(peek_input_code(), -1);
  pointer_state().clear_marker_on_read = true;
  ASSERT_TRUE(write_input_record(0x42 | kInputMarker, 5, -1));
  EXPECT_EQ(read_input_record(), 0x42);
  EXPECT_EQ(pointer_position().x, 10);  // one coordinate -1 is no position either
}

TEST_F(InputFifo, StrayBytesAreDroppedNotReadAsARecord) {
  const unsigned char stray[7] = {1, 2, 3, 4, 5, 6, 7};
  ASSERT_EQ(qe_fifo_write(fifo, stray, sizeof stray), 7);
  EXPECT_EQ(peek_input_code(), -1);
  EXPECT_EQ(read_input_record(), -1);
  EXPECT_EQ(qe_fifo_info(fifo), 0);
  ASSERT_TRUE(write_input_record(0x8000FC, 1, 2));
  EXPECT_EQ(read_input_record(), 0x8000FC);
}

TEST_F(InputFifo, AFullFifoTakesNoPartOfARecord) {
  int written = 0;
  while (write_input_record(written, 0, 0)) ++written;
  EXPECT_EQ(written, kInputFifoSize / kInputRecordSize);
  EXPECT_EQ(qe_fifo_info(fifo) % kInputRecordSize, 0);
  for (int i = 0; i < written; ++i) ASSERT_EQ(read_input_record(), i);
}

TEST_F(InputFifo, PointerMovedComparesPositionAndButtons) {
  EXPECT_EQ(pointer_moved(3, 4), 1);
  EXPECT_EQ(pointer_moved(3, 4), 0);
  pointer_button_word() = 4;  // right button
  EXPECT_EQ(pointer_moved(3, 4), 1);
  EXPECT_EQ(pointer_moved(3, 4), 0);
  EXPECT_EQ(pointer_moved(3, 5), 1);
  pointer_button_word() = 0;
}

TEST(PointerMath, IndexOfLargest) {
  struct Case {
    std::vector<int32_t> values;
    int32_t expected;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -1},
      {{0, 0, 2, 0, 0, 0, 0, 0, 0, 0}, 2},
      {{0, 0, 2, 3, 0, 0, 0, 0, 3, 0}, 3},            // the first of equals
      {{0, 1000000000, 1, 0, 0, 0, 0, 0, 0, 0}, 2},   // too large counts as none
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(index_of_largest(c.values.data()), c.expected);
}

TEST_F(InputFifo, NearPointUsesTheModesTolerance) {
  pointer_position() = {100, 100};
  EXPECT_EQ(near_point(100, 100), 0);  // exactly on it
  EXPECT_EQ(near_point(103, 100), 3);
  EXPECT_EQ(near_point(104, 100), 0);
  EXPECT_EQ(near_point(103, 104), 0);  // both axes must be near
  EXPECT_EQ(near_point(97, 96), 0);
  EXPECT_EQ(near_point(97, 97), 4);
  pointer_state().mode = kPointerTouch;
  EXPECT_EQ(pointer_mode(), 2);
  EXPECT_EQ(near_point(116, 100), 16);
  EXPECT_EQ(near_point(117, 100), 0);
}

// Objects in a small tree; the rectangle is in the caller's coordinates.
class HitTest : public InputFifo {
 protected:
  void SetUp() override {
    InputFifo::SetUp();
    tree.reserve(16);
    tree.assign(2, obj_rec{});
    tree[0].typ = QE_FIRSTOBJECT;
    tree[0].refer_to_obj = tree[0].refer_to_nr = -1;
    tree[1].typ = QE_END_OF_TREE;
  }
  void TearDown() override {
    pointer_button_word() = 0;
    InputFifo::TearDown();
  }
  obj_rec* add(int16_t type, int32_t x, int32_t y, int32_t w, int32_t h) {
    obj_rec o{};
    o.typ = type;
    o.x = x, o.y = y, o.width = w, o.height = h;
    o.refer_to_obj = o.refer_to_nr = -1;
    o.name = int16_t(tree.size() - 1);
    tree.insert(tree.end() - 1, o);
    return &tree[tree.size() - 2];
  }
  void touch_with_left() {
    pointer_state().mode = kPointerTouch;
    pointer_button_word() = 1;
  }
  std::vector<obj_rec> tree;
};

TEST_F(HitTest, ThinHorizontalLineGetsItsLineWidthAndTouchMargin) {
  obj_rec* line = add(QE_H_LINE, 10, 100, 200, 1);
  line->design = 1;  // line width 1: hit on two rows
  EXPECT_EQ(hit_test_obj_type(line, 50, 100), 1);
  EXPECT_EQ(hit_test_obj_type(line, 50, 101), 1);
  EXPECT_EQ(hit_test_obj_type(line, 50, 102), 0);
  EXPECT_EQ(hit_test_obj_type(line, 50, 99), 0);
  line->design = 6;  // a line 6 wide, centred
  EXPECT_EQ(hit_test_obj_type(line, 50, 98), 1);
  EXPECT_EQ(hit_test_obj_type(line, 50, 97), 0);
  EXPECT_EQ(hit_test_obj_type(line, 50, 103), 1);
  EXPECT_EQ(hit_test_obj_type(line, 50, 104), 0);
  touch_with_left();
  EXPECT_EQ(hit_test_obj_type(line, 50, 100 - 32), 1);
  EXPECT_EQ(hit_test_obj_type(line, 50, 100 + 32), 1);
  EXPECT_EQ(hit_test_obj_type(line, 50, 100 - 33), 0);
  EXPECT_EQ(hit_test_obj_type(line, 50, 100 + 33), 0);
  pointer_state().widening_off = true;
  EXPECT_EQ(hit_test_obj_type(line, 50, 100 - 32), 0);
  pointer_state().widening_off = false;
  pointer_button_word() = 0;  // touch without the button held is not widened
  EXPECT_EQ(hit_test_obj_type(line, 50, 100 - 32), 0);
}

TEST_F(HitTest, VerticalLineSubMenusAndHiddenObjects) {
  obj_rec* line = add(QE_V_LINE, 100, 10, 1, 200);
  EXPECT_EQ(hit_test_obj_type(line, 101, 50), 1);
  EXPECT_EQ(hit_test_obj_type(line, 102, 50), 0);
  obj_rec* sub = add(QE_SUB_MENU, 0, 0, 50, 50);
  EXPECT_EQ(hit_test_obj_type(sub, 10, 10), 0);
  obj_rec* text = add(QE_TEXT, 0, 0, 50, 50);
  EXPECT_EQ(hit_test_obj_type(text, 0, 0), 1);
  EXPECT_EQ(hit_test_obj_type(text, 50, 10), 0);  // half-open on the far side
  text->attr = 0x100;  // hidden
  EXPECT_EQ(hit_test_obj_type(text, 10, 10), 0);
  EXPECT_EQ(hit_test_obj_type(nullptr, 0, 0), 0);
}

TEST_F(HitTest, HandlesOfASelectedObject) {
  obj_rec* box = add(QE_TEXT, 100, 100, 101, 51);
  box->stat = 0x10;
  struct Case {
    int32_t x, y, expected;
  } cases[] = {
      {100, 150, 1},   // exactly on the bottom-left point: body
      {101, 149, 2},   // next to bottom-left
      {151, 149, 3},   // bottom-middle
      {199, 149, 4},   // bottom-right
      {199, 126, 5},   // right-middle
      {199, 101, 6},   // top-right
      {151, 101, 7},   // top-middle
      {101, 101, 8},   // top-left
      {101, 126, 9},   // left-middle
      {130, 120, 1},   // inside, no handle
      {300, 300, 0},   // outside
      {97, 101, 0},    // near a handle but outside the box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(hit_test_obj_handles(box, c.x, c.y), c.expected);
  }
  box->stat = 0;
  EXPECT_EQ(hit_test_obj_handles(box, 101, 101), 1);
  obj_rec* menu = add(QE_MAIN_MENU, 0, 0, 50, 20);
  EXPECT_EQ(hit_test_obj_handles(menu, 5, 5), 0);
}

TEST_F(HitTest, LinesMapTheirHandles) {
  obj_rec* h = add(QE_H_LINE, 100, 100, 101, 1);
  h->stat = 0x10;
  EXPECT_EQ(hit_test_obj_handles(h, 101, 101), 9);  // left end
  EXPECT_EQ(hit_test_obj_handles(h, 151, 101), 1);  // middle: body
  EXPECT_EQ(hit_test_obj_handles(h, 199, 101), 5);  // right end
  EXPECT_EQ(hit_test_obj_handles(h, 150, 97), 1);   // the 4-pixel growth of thin sides
  obj_rec* v = add(QE_V_LINE, 100, 100, 1, 101);
  v->stat = 0x10;
  EXPECT_EQ(hit_test_obj_handles(v, 101, 199), 3);  // bottom end
  EXPECT_EQ(hit_test_obj_handles(v, 101, 101), 7);  // top end
  EXPECT_EQ(hit_test_obj_handles(v, 101, 151), 1);
}

TEST_F(HitTest, GroupBoxTakesThePointerInItsInnerArea) {
  obj_rec* group = add(QE_GROUP_BOX, 0, 0, 100, 100);
  group->text = -1;  // no caption
  pointer_position() = {2, 50};
  EXPECT_EQ(pointer_in_obj(group), 0);
  pointer_position() = {4, 50};
  EXPECT_EQ(pointer_in_obj(group), 1);
  pointer_position() = {50, 85};
  EXPECT_EQ(pointer_in_obj(group), 1);
  group->text = 3;  // a caption shortens the inner area
  EXPECT_EQ(pointer_in_obj(group), 0);
  obj_rec* text = add(QE_TEXT, 0, 0, 10, 10);
  EXPECT_EQ(pointer_in_obj(text), 1);
}

TEST_F(HitTest, RegistersTakeThePointerOnTheirPageAndClipTheirObjects) {
  tree.reserve(16);
  obj_rec* reg = add(QE_REGISTER, 0, 0, 100, 80);
  const int16_t reg_name = reg->name;
  // The page less 8 pixels, moved 4 in.
  struct Case {
    int32_t x, y, in;
  } cases[] = {{2, 40, 0}, {4, 40, 1}, {95, 40, 1}, {96, 40, 0}, {50, 75, 1}, {50, 76, 0}};
  for (const Case& c : cases) {
    pointer_position() = {c.x, c.y};
    EXPECT_EQ(pointer_in_obj(reg), c.in) << c.x << "," << c.y;
  }
  // An object on its page that reaches beyond it is hit only on the page.
  obj_rec* on_page = add(QE_TEXT, 90, 10, 40, 10);
  on_page->refer_to_obj = reg_name;
  on_page->refer_to_nr = 0;  // the page shown
  EXPECT_EQ(hit_test_obj_type(on_page, 95, 12), 1);
  EXPECT_EQ(hit_test_obj_type(on_page, 105, 12), 0);
  on_page->refer_to_obj = -1;
  EXPECT_EQ(hit_test_obj_type(on_page, 105, 12), 1);
}

}  // namespace
}  // namespace qe
