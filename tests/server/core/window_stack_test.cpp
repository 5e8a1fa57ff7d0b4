// Lookups over the window stack.
#include <gtest/gtest.h>

#include <array>

#include "server/core/tasks.h"
#include "server/core/window_stack.h"

namespace qe {
namespace {

// A tree of three records: the window object, one child, the end record.
struct Tree {
  Tree() {
    recs[0].typ = QE_FIRSTOBJECT;
    recs[1].typ = 1;
    recs[2].typ = QE_END_OF_TREE;
  }
  obj_rec* head() { return &recs[0]; }
  obj_rec* child() { return &recs[1]; }
  std::array<obj_rec, 3> recs{};
};

class WindowStack : public ::testing::Test {
 protected:
  void SetUp() override {
    window_stack().clear();
    exclusive_window() = 0;
  }
  void TearDown() override { window_stack().clear(); }
  window_rec& push(obj_rec* tree, int32_t window, int32_t parent = 0, uint32_t flags = 0) {
    window_rec w;
    w.tree = tree;
    w.window = window;
    w.parent = parent;
    w.flags = flags;
    window_stack().push_back(w);
    return window_stack().back();
  }
  Tree a, b;
};

TEST_F(WindowStack, ObjectsFindTheTopWindowShowingTheirTree) {
  push(nullptr, 5000);
  push(a.head(), 5001);
  push(a.head(), 5002);
  push(b.head(), 5003);
  ASSERT_TRUE(find_window_of_obj(a.child()));
  EXPECT_EQ(find_window_of_obj(a.child())->window, 5002);
  EXPECT_EQ(find_window_of_obj(b.head())->window, 5003);
  EXPECT_EQ(find_window_of_obj(nullptr), nullptr);
  EXPECT_EQ(find_window_of_obj(reinterpret_cast<obj_rec*>(intptr_t{-5})), nullptr);  // an id, not a record
  Tree unshown;
  EXPECT_EQ(find_window_of_obj(unshown.child()), nullptr);
}

TEST_F(WindowStack, HandlesAreSearchedFromTheTop) {
  push(nullptr, 5000);
  push(a.head(), 5001).task = 1;
  push(b.head(), 5001).task = 2;
  EXPECT_EQ(find_window_by_handle(5001)->task, 2);
  EXPECT_EQ(find_window_by_handle(0), nullptr);
  EXPECT_EQ(find_window_by_handle(-1), nullptr);
  EXPECT_EQ(find_window_by_handle(4999), nullptr);
}

TEST_F(WindowStack, ChildWindowsNeedATreeAndThatParent) {
  push(a.head(), 5001);
  push(nullptr, 5002, 5001);
  push(b.head(), 5003, 5001);
  const window_rec* child = find_child_window(&window_stack()[0]);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->window, 5003);
  EXPECT_EQ(find_child_window(&window_stack()[2]), nullptr);
}

TEST_F(WindowStack, ModalWindowsByFlagOrShownTree) {
  push(nullptr, 5000);
  push(nullptr, 5001);
  push(a.head(), 5002);
  push(b.head(), 5003);
  int32_t first = -5, second = -5;
  find_modal_window(&first, &second);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 4);
  EXPECT_EQ(any_modal_window(), 0);

  window_stack()[3].flags = kWindowModal;
  find_modal_window(&first, &second);
  EXPECT_EQ(second, 3);
  EXPECT_EQ(any_modal_window(), 1);

  b.recs[0].attr = 0;
  a.recs[0].attr = 0x100000;  // shown, event mode 0
  find_modal_window(&first, &second);
  EXPECT_EQ(second, 2);
}

TEST_F(WindowStack, ANotedExclusiveWindowCountsAsModal) {
  push(a.head(), 5001);
  EXPECT_EQ(any_modal_window(), 0);
  exclusive_window() = 5001;
  EXPECT_EQ(any_modal_window(), 1);
}

TEST_F(WindowStack, LiveObjectsAreShownWithEventModeZero) {
  a.recs[1].attr = 0x100000;
  EXPECT_EQ(obj_is_live(a.child()), 1);
  a.recs[1].event_mode = 3;
  EXPECT_EQ(obj_is_live(a.child()), 0);
  EXPECT_EQ(obj_is_live(b.child()), 0);
  EXPECT_EQ(obj_is_live(nullptr), 0);
}

TEST_F(WindowStack, TheServedTasksFocusedWindow) {
  const int32_t task = current_task();
  push(a.head(), 5001).task = task;
  push(b.head(), 5002).task = task + 1;
  EXPECT_EQ(find_task_focus_window(), nullptr);
  window_stack()[0].focus_state = 1;
  window_stack()[1].focus_state = 1;
  ASSERT_TRUE(find_task_focus_window());
  EXPECT_EQ(find_task_focus_window()->window, 5001);
}

}  // namespace
}  // namespace qe
