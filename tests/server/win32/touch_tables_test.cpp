// Touch contacts and the two-contact gesture they make.
#include "server/win32/touch_tables.h"

#include <gtest/gtest.h>

namespace qe {
namespace {

class TouchTables : public ::testing::Test {
 protected:
  void SetUp() override { reset_touch_state(); }
  void TearDown() override { reset_touch_state(); }
};

TEST_F(TouchTables, SpreadingTwoContactsZoomsAndBoundsTheGesture) {
  ASSERT_EQ(touch_enter(7, 500, 100, 100), 0);
  ASSERT_EQ(touch_enter(9, 500, 200, 100), 1);  // 100 px apart
  update_touch_gesture();
  EXPECT_EQ(touch_state().current_zoom, 10000);
  ASSERT_TRUE(touch_move(7, 50, 100));
  ASSERT_TRUE(touch_move(9, 250, 100));  // 200 px apart
  update_touch_gesture();
  const TouchState& s = touch_state();
  ASSERT_EQ(s.current_gesture, &s.gesture);
  EXPECT_EQ(s.gesture.zoom, 20000);
  EXPECT_EQ(s.current[0].zoom, 20000);
  EXPECT_EQ(s.current_zoom, 20000);
  EXPECT_EQ(s.gesture.centre_x, 150);
  EXPECT_EQ(s.gesture.centre_y, 100);
  EXPECT_EQ(s.gesture.min_x, 50);
  EXPECT_EQ(s.gesture.max_x, 250);
  EXPECT_EQ(s.gesture.width_change, 201 - 100);
  EXPECT_EQ(s.gesture.height_change, 1);
  EXPECT_EQ(s.gesture.count, 2);
  // One contact gone: the gesture ends.
  touch_leave(9);
  EXPECT_EQ(s.current_gesture, nullptr);
  EXPECT_EQ(s.current_zoom, 0);
  EXPECT_EQ(s.active_count, 1);
}

TEST_F(TouchTables, ContactsOnOneSpotMakeNoGesture) {
  touch_enter(1, 0, 10, 10);
  touch_enter(2, 0, 10, 10);
  touch_move(2, 40, 10);
  update_touch_gesture();
  EXPECT_EQ(touch_state().current_gesture, nullptr);
  EXPECT_EQ(touch_state().current_zoom, 0);
}

TEST_F(TouchTables, AnEleventhContactIsNotTracked) {
  for (int32_t id = 0; id < kMaxTouchPointers; ++id) ASSERT_EQ(touch_enter(100 + id, 0, id, id), id);
  EXPECT_EQ(touch_enter(200, 0, 5, 5), -1);
  EXPECT_EQ(touch_index(200), -1);
  EXPECT_FALSE(touch_move(200, 1, 1));
  EXPECT_EQ(touch_state().active_count, kMaxTouchPointers);
}

TEST_F(TouchTables, LeavingMovesLaterContactsAndTheirPositionsDown) {
  touch_enter(1, 0, 10, 10);
  touch_enter(2, 0, 20, 20);
  touch_enter(3, 0, 30, 30);
  touch_leave(1);
  const TouchState& s = touch_state();
  ASSERT_EQ(s.active_count, 2);
  EXPECT_EQ(s.active[0].id, 2);
  EXPECT_EQ(s.current[0].x, 20);
  EXPECT_EQ(s.start[1].x, 30);
  EXPECT_EQ(s.start[2].x, kTouchUnset);
  // An unset start entry takes the next position; a set one keeps its own.
  touch_state().start[1].x = touch_state().start[1].y = kTouchUnset;
  ASSERT_TRUE(touch_move(3, 35, 36));
  EXPECT_EQ(s.start[1].x, 35);
  EXPECT_EQ(s.start[1].y, 36);
  ASSERT_TRUE(touch_move(3, 45, 46));
  EXPECT_EQ(s.start[1].x, 35);
  remove_active_pointer(999);  // unknown: nothing happens
  EXPECT_EQ(s.active_count, 2);
}

}  // namespace
}  // namespace qe
