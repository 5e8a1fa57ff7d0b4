// The marking of presses in an edited window: which objects a press marks,
// unmarks or clears by the selection modifier and the buttons.
#include "server/forms/edit_marking.h"

#include "server/forms/rubber_band.h"
#include "server/forms/standin_moving.h"
#include "tests/server/forms/press_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class EditMarking : public Pressing {
 protected:
  void SetUp() override {
    Pressing::SetUp();
    ASSERT_TRUE(window({{QE_BTEXT, 10, {20, -60, 80, 30}}, {QE_BTEXT, 11, {150, -60, 80, 30}}}, 1));
    select_modifier() = 1;
    focus_frame_draws() = 0;
  }
  void TearDown() override {
    select_modifier() = 1;
    Pressing::TearDown();
  }
  bool marked(int32_t n) { return obj(n)->stat & 0x10; }
  void mark(int32_t n) { obj(n)->stat |= 0x10; }
  void body_press(int32_t n, uint32_t buttons = kButtonLeft, int32_t side = 0) {
    pointer_button_word() = buttons;
    mark_edit_press(tree(), obj(n), 1, side);
  }
};

TEST_F(EditMarking, APlainPressOnAnUnmarkedObjectClearsTheOthersWithoutMarkingIt) {
  mark(11);
  body_press(10);
  EXPECT_FALSE(marked(10));
  EXPECT_FALSE(marked(11));
  // On a marked object the plain press keeps it marked, and the others too.
  mark(10), mark(11);
  body_press(10);
  EXPECT_TRUE(marked(10));
  EXPECT_TRUE(marked(11));
}

TEST_F(EditMarking, CtrlTogglesAndShiftMarks) {
  select_modifier() = 3;
  mark(10);
  body_press(10);
  EXPECT_FALSE(marked(10));
  body_press(10);
  EXPECT_TRUE(marked(10));
  EXPECT_EQ(focus_frame_draws(), 1);
  select_modifier() = 2;
  body_press(11);
  EXPECT_TRUE(marked(11));
  EXPECT_TRUE(marked(10));
}

TEST_F(EditMarking, SideButtonDragsAndOtherHits) {
  mark(11);
  // A plain right-button drag clears the others and ends there.
  body_press(10, kButtonRight, 99);
  EXPECT_FALSE(marked(11));
  EXPECT_FALSE(marked(10));
  // With Shift it changes nothing.
  select_modifier() = 2;
  mark(11);
  body_press(10, kButtonRight, 99);
  EXPECT_TRUE(marked(11));
  EXPECT_FALSE(marked(10));
  // A handle (hit 2) or the window itself marks nothing.
  pointer_button_word() = kButtonLeft;
  mark_edit_press(tree(), obj(10), 2, 0);
  mark_edit_press(tree(), tree(), 1, 0);
  EXPECT_FALSE(marked(10));
  EXPECT_FALSE(tree()->stat & 0x10);
}

TEST_F(EditMarking, TheTreeGivesTheGrid) {
  tree()->ext_data[0] = 8;
  body_press(10);
  EXPECT_EQ(grid_size, 8);
  grid_size = 0;
}

TEST_F(EditMarking, ThroughTheDispatch) {
  mark(11);
  select_modifier() = 2;
  auto [x, y] = on(10);
  script({{20, x, y, 0}});
  (void)press(x, y);
  EXPECT_TRUE(marked(10));
  EXPECT_TRUE(marked(11));
}

}  // namespace
