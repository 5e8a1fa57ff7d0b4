// raise_task in this process on the display in memory: a server window only
// takes the focus; a task's raise holds requests back while it runs.
#include "server/core/task_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_op.h"
#include "server/objects/object.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/object_fixture.h"

namespace qe {
namespace {

class RaiseTask : public test::ObjectModel {
 protected:
  void SetUp() override {
    test::ObjectModel::SetUp();
    const char* args[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_windows_display(3, const_cast<char**>(args), nullptr), 0);
    window_stack().clear();
    window_stack().push_back(window_rec{});
    tree_[0].typ = QE_FIRSTOBJECT;
    tree_[1].typ = QE_END_OF_TREE;
  }
  void TearDown() override {
    window_stack_op_observer() = nullptr;
    window_stack().clear();
    EXPECT_EQ(close_display(), 1);
    test::ObjectModel::TearDown();
  }
  int32_t new_window() {
    platform::Display* d = screen_state().display.get();
    const platform::WindowId id = d->create_window(platform::Rect::from_xywh(20, 20, 120, 90), platform::WindowKind::Normal);
    d->show(id, platform::ShowCommand::ShowNoActivate);
    return int32_t(id);
  }
  void add_record(int32_t window, int32_t task) {
    window_rec w;
    w.window = window;
    w.task = task;
    w.tree = tree_;
    window_stack().push_back(w);
  }
  obj_rec tree_[2]{};
};

TEST_F(RaiseTask, AServerWindowOnlyTakesTheFocus) {
  const int32_t own = new_window();
  add_record(new_window(), 2);
  EXPECT_EQ(raise_task(own), own);
  EXPECT_EQ(int32_t(screen_state().display->focus()), own);
  EXPECT_EQ(window_stack().size(), 2u);
}

TEST_F(RaiseTask, RequestsWaitWhileATasksWindowsAreRaised) {
  const int32_t lower = new_window(), upper = new_window();
  add_record(lower, 2);
  add_record(upper, 3);
  server_area().entry(2)->pid = 4242;
  set_current_task(3);
  static bool held = false;
  held = false;
  window_stack_op_observer() = [](int32_t, intptr_t) { held = serving_states().raise_in_progress; };
  EXPECT_GE(raise_task(4242), 0);  // which handle is active is the client test's
  EXPECT_TRUE(held);
  EXPECT_FALSE(serving_states().raise_in_progress);
  EXPECT_EQ(window_stack().back().window, lower);
  EXPECT_EQ(current_task(), 3);
  // No task has that process id: refused, and nothing stays held.
  EXPECT_EQ(raise_task(4243), -1);
  EXPECT_FALSE(serving_states().raise_in_progress);
}

}  // namespace
}  // namespace qe
