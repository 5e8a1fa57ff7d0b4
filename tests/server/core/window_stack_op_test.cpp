// The frame of window_stack_op: the refocus request, the producer reset,
// the close of mode 4 and what its posting keeps back.
#include <gtest/gtest.h>

#include "server/core/event_queue.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_op.h"
#include "server/forms/standin_form_open.h"
#include "tests/server/objects/object_fixture.h"

namespace qe {
namespace {

class WindowStackOp : public test::ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    server_area().entry(kTask)->pid = getpid();
    ASSERT_GE(make_rsc("stackop"), 0);
    tree_ = make_tree({});
    window_stack().clear();
    window_stack().emplace_back();  // the hidden server window
    window_rec w;
    w.window = 3001;
    w.task = kTask;
    w.tree = find_obj(tree_, -1);
    w.tree_number = tree_;
    w.resource = current_rsc();
    window_stack().push_back(w);
    form_open_calls().clear();
  }
  int32_t queued() const { return server_area().module(kTask)->events.count; }

  static constexpr int32_t kTask = 1;
  int32_t tree_ = -1;
};

TEST_F(WindowStackOp, ModeFourClosesOnlyWindowsOfTheStack) {
  EXPECT_EQ(window_stack_op(kStackClose, 1), -8);
  EXPECT_EQ(queued(), 1);
  for (intptr_t index : {0, 2, -1, 99}) EXPECT_EQ(window_stack_op(kStackClose, index), -1) << index;
  EXPECT_EQ(queued(), 1);
  // A window whose tree is gone takes no close.
  window_stack()[1].tree = nullptr;
  window_stack()[1].tree_number = -1;
  EXPECT_EQ(window_stack_op(kStackClose, 1), -8);
  EXPECT_EQ(queued(), 1);
  // The frame leaves nothing behind.
  EXPECT_EQ(window_stack_depth(), 0);
  EXPECT_FALSE(test_state_flag(45));
  EXPECT_FALSE(test_state_flag(3));
}

TEST_F(WindowStackOp, ARefocusRequestGoesToTheModalWindow) {
  set_state_flag(162);
  EXPECT_EQ(window_stack_op(kStackClose, 1), -8);  // nothing modal: the call goes on
  EXPECT_FALSE(test_state_flag(162));
  EXPECT_TRUE(calls_named("refocus_modal_window").empty());
  window_stack()[1].flags |= kWindowModal;
  set_state_flag(162);
  EXPECT_EQ(window_stack_op(kStackClose, 1), -1);
  EXPECT_FALSE(test_state_flag(162));
  EXPECT_EQ(calls_named("refocus_modal_window").size(), 1u);
  EXPECT_EQ(queued(), 2);  // the close before, and -80 for the modal window's task
}

TEST_F(WindowStackOp, ProducersStartAfreshAndAnEmptyStackEndsAtOnce) {
  event_position().x2 = event_position().y2 = 7;
  event_position().resource = 3;
  window_stack().clear();
  EXPECT_EQ(window_stack_op(kStackDispatch, 0), 0);
  EXPECT_EQ(event_position().x2, -1);
  EXPECT_EQ(event_position().y2, -1);
  EXPECT_EQ(event_position().resource, -1);
  last_raised_window() = 40;
  EXPECT_EQ(window_stack_op(kStackClose, 1), 0);
  EXPECT_EQ(last_raised_window(), -1);  // clamped to the empty stack
}

}  // namespace
}  // namespace qe
