// The marking of presses in an edited window: which objects a press marks,
// unmarks or clears by the selection modifier and the buttons.
#include "server/forms/edit_marking.h"

#include "server/forms/rubber_band.h"
#include "server/forms/standin_moving.h"
#include "server/win32/pointer_proc.h"
#include "tests/server/held_keys.h"
#include "tests/server/forms/press_fixture.h"
#include "tests/server/task_events.h"

using namespace qe;
using namespace qe::test;

namespace {

class EditMarking : public Pressing {
 protected:
  void SetUp() override {
    Pressing::SetUp();
    ASSERT_TRUE(window({{QE_BTEXT, 10, {20, -60, 80, 30}}, {QE_BTEXT, 11, {150, -60, 80, 30}}}, 1));
    hold_select_modifier(1);
    focus_frame_draws() = 0;
  }
  void TearDown() override {
    hold_select_modifier(1);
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
  hold_select_modifier(3);
  mark(10);
  body_press(10);
  EXPECT_FALSE(marked(10));
  body_press(10);
  EXPECT_TRUE(marked(10));
  EXPECT_EQ(focus_frame_draws(), 1);
  hold_select_modifier(2);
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
  hold_select_modifier(2);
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
  hold_select_modifier(2);
  auto [x, y] = on(10);
  script({{20, x, y, 0}});
  (void)press(x, y);
  EXPECT_TRUE(marked(10));
  EXPECT_TRUE(marked(11));
}

}  // namespace

namespace {

constexpr int32_t L = kButtonCodeLeft;

// Presses the dispatch hands to the editing handling: clicks, rubber bands
// and moves, with the events the window's task gets.
class EditPress : public Pressing {
 protected:
  void SetUp() override {
    Pressing::SetUp();
    hold_select_modifier(1);
    // The scripted records are the pointer: the display's moves that follow
    // the drags' pointer warps carry no held button and are dropped.
    pointer_proc_state().suppress_moves = 1000;
  }
  void TearDown() override {
    pointer_proc_state().suppress_moves = 0;
    Pressing::TearDown();
  }
  obj_rec* edited(uint8_t mode) {
    obj_rec* t = window({{QE_BTEXT, 10, {20, -60, 80, 30}},
                         {QE_BTEXT, 11, {150, -60, 80, 30}},
                         {QE_BTEXT, 12, {20, -150, 80, 30}}},
                        mode);
    if (t) t->structur = 0;  // a plain window: objects move within it
    return t;
  }
  void band_asks_for_size(uint8_t mode) {
    ASSERT_TRUE(edited(mode));
    EXPECT_EQ(drag(10, -5, 120, -100), -1);
    EXPECT_FALSE(marked(10));
    const auto events = raw_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(low_half(events[0].w[0]), -48);
    EXPECT_EQ(events[0].w[4], 10);   // x relative to the client area
    EXPECT_EQ(events[0].w[8], 110);  // width
    EXPECT_EQ(events[0].w[9], 95);   // height: from the press down to -100, as dragged up
  }
  bool marked(int32_t n) { return obj(n)->stat & 0x10; }
  // The raw words of the events queued for task 1 since the last call.
  std::vector<raw_event> raw_events() {
    return test::task_events(1, test::Events::Take);
  }
  // A left-button drag from window point (x0, y0) to (x1, y1).
  int32_t drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    (void)raw_events();
    script({{20, sx(x1), sy(y1), L}, {60, sx(x1), sy(y1), 0}});
    return press(sx(x0), sy(y0));
  }
};

TEST_F(EditPress, AClickOnTheWorkAreaInModeOne) {
  ASSERT_TRUE(edited(1));
  script({{20, sx(250), sy(-150), 0}});
  EXPECT_EQ(press(sx(250), sy(-150)), -20);
  EXPECT_EQ(dispatch_state().clicked, 1);
}

TEST_F(EditPress, ARubberBandMarksWhatLiesWhollyInside) {
  ASSERT_TRUE(edited(1));
  EXPECT_EQ(drag(10, -5, 120, -100), -1);
  EXPECT_TRUE(marked(10));
  EXPECT_FALSE(marked(11));  // beside the band
  EXPECT_FALSE(marked(12));  // below it
}

TEST_F(EditPress, ModeFourAsksForTheBandsSize) { band_asks_for_size(4); }
TEST_F(EditPress, ModeFiveAsksForTheBandsSize) { band_asks_for_size(5); }

TEST_F(EditPress, AnObjectMovedInItsWindowIsAskedForWithOldAndNewGeometry) {
  ASSERT_TRUE(edited(1));
  EXPECT_EQ(drag(30, -50, 60, -40), -1);
  const auto events = raw_events();
  ASSERT_EQ(events.size(), 1u);
  const raw_event& e = events[0];
  EXPECT_EQ(low_half(e.w[0]), -47);
  EXPECT_EQ(e.w[3], 10);  // the object's number as value f
  EXPECT_EQ(e.w[4], (20 << 16) | 50);
  EXPECT_EQ(e.w[5], int32_t((uint32_t(uint16_t(-60)) << 16) | uint16_t(-50)));
  EXPECT_EQ(e.w[8], (80 << 16) | 80);
  EXPECT_EQ(obj(10)->x, 20) << "the client moves it";
}

}  // namespace

namespace {

TEST_F(EditPress, TheMarkedGroupMovesAsOne) {
  ASSERT_TRUE(edited(1));
  obj(10)->stat |= 0x10;
  obj(11)->stat |= 0x10;
  EXPECT_EQ(drag(30, -50, 60, -40), -1);
  const auto events = raw_events();
  ASSERT_EQ(events.size(), 1u);
  const raw_event& e = events[0];
  EXPECT_EQ(low_half(e.w[0]), -47);
  EXPECT_EQ(e.w[3], -22);  // the marked group
  EXPECT_EQ(e.w[4], (20 << 16) | 50);
  EXPECT_EQ(e.w[8], (210 << 16) | 210);  // both objects' width
  EXPECT_TRUE(marked(10) && marked(11));
}

TEST_F(EditPress, AMarkedObjectSizedByItsHandleIsAskedForWithMinusFortyEight) {
  ASSERT_TRUE(edited(1));
  obj(10)->stat |= 0x10;
  // Beside the right-middle handle of {20, -60, 80, 30} (a press exactly on
  // a handle's point is no handle press), dragged to x 130.
  EXPECT_EQ(drag(99, -44, 130, -44), -1);
  const auto events = raw_events();
  ASSERT_EQ(events.size(), 1u);
  const raw_event& e = events[0];
  EXPECT_EQ(low_half(e.w[0]), -48);
  EXPECT_EQ(e.w[3], 10);
  EXPECT_EQ(e.w[4], (20 << 16) | 20);   // x stays
  EXPECT_EQ(e.w[8], (80 << 16) | 110);  // the right edge followed the pointer
  EXPECT_EQ(e.w[9], (30 << 16) | 30);
  EXPECT_EQ(obj(10)->width, 80) << "the client sizes it";
}

}  // namespace

namespace {

TEST(EditGeometry, PackedHalvesStayInTheirHalves) {
  struct Case {
    int32_t old_value, new_value;
    uint32_t packed;
  } cases[] = {{20, 50, 0x00140032u},       {-60, -50, 0xffc4ffceu},
               {40000, 5, 0x7fff0005u},     {5, -40000, 0x00058000u},
               {-70000, 70000, 0x80007fffu}};
  for (const Case& c : cases) EXPECT_EQ(uint32_t(pack_geometry(c.old_value, c.new_value)), c.packed) << c.old_value;
}

}  // namespace
