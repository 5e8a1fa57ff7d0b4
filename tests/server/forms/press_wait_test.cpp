// Waiting while a button is held: the limit, the release, the position read,
// the input mode without a wait, and objects found again by number.
#include "server/forms/press_wait.h"

#include <gtest/gtest.h>

#include "library/core/signals.h"
#include "tests/server/forms/frame_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class PressWait : public FrameTest {};

TEST_F(PressWait, AHeldButtonWaitsTheLimitAndAReleaseEndsAtOnce) {
  held_at(10, 20);
  press(11, 21);
  int32_t x = 0, y = 0;
  const uint32_t start = qe_get_ticks();
  EXPECT_EQ(wait_while_pressed(60, &x, &y, nullptr, nullptr), 1);
  EXPECT_GE(qe_get_ticks() - start, 60u);
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 21);

  release(14, 25);
  EXPECT_EQ(wait_while_pressed(1000000000, &x, &y, nullptr, nullptr), 0);
  EXPECT_EQ(x, 14);
  EXPECT_EQ(y, 25);
}

TEST_F(PressWait, ALostReleaseHoldsNoLongerThanTheCap) {
  const uint32_t cap = press_wait_cap_ms;
  press_wait_cap_ms = 40;
  held_at(10, 20);
  int32_t x = 0, y = 0;
  const uint32_t start = qe_get_ticks();
  EXPECT_EQ(wait_while_pressed(1000000000, &x, &y, nullptr, nullptr), 1);
  EXPECT_LT(qe_get_ticks() - start, 5000u);
  press_wait_cap_ms = cap;
}

TEST_F(PressWait, NoRecordKeepsTheEntryPositionAndModeZeroDoesNotWait) {
  held_at(30, 40);
  int32_t x = 0, y = 0;
  EXPECT_EQ(wait_while_pressed(5, &x, &y, nullptr, nullptr), 1);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);

  set_input_mode(kPointerThird);
  press(50, 60);
  EXPECT_EQ(wait_while_pressed(1000000000, &x, &y, nullptr, nullptr), 0);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(qe_fifo_info(fifo_), kPointerRecordSize);  // nothing was read
}

TEST_F(PressWait, ObjectsAreFoundAgainAndAClosedWindowEndsTheWait) {
  const int32_t tree = window_tree(100, 100, 200, 120);
  ASSERT_GT(open(tree), 0);
  const int32_t resource = current_rsc();
  obj_rec* object = find_obj(tree, text_number(tree, 0));
  obj_rec* window = head(tree);
  ASSERT_TRUE(object);
  held_at(110, 110);
  // A nested call leaves another resource current: the wait takes its own back.
  static int32_t polls;
  polls = 0;
  main_loop_hooks().poll_input = [] {
    ++polls;
    (void)rs_change(-1);
    return 0;
  };
  obj_rec* stale = object;
  int32_t x, y;
  EXPECT_EQ(wait_while_pressed(20, &x, &y, &object, &window), 1);
  EXPECT_GT(polls, 0);
  EXPECT_EQ(current_rsc(), resource);
  EXPECT_EQ(object, stale);
  EXPECT_EQ(window, head(tree));

  // The window goes while the button is held: the wait stops long before its limit.
  main_loop_hooks().poll_input = [] {
    for (window_rec& w : window_stack()) w.tree = nullptr;
    return 0;
  };
  const uint32_t start = qe_get_ticks();
  EXPECT_EQ(wait_while_pressed(1000000000, &x, &y, &object, nullptr), 1);
  EXPECT_LT(qe_get_ticks() - start, 5000u);
}

}  // namespace
