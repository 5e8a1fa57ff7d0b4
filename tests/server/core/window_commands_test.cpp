// Whole-window commands and the task queries, on a task table in memory.
#include "server/core/window_commands.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>

#include "server/core/window_stack_op.h"
#include "server/core/window_stack.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/window_records.h"
#include "tests/server/objects/object_fixture.h"

namespace qe {
namespace {

using Calls = std::vector<std::pair<int32_t, intptr_t>>;

// The calls of window_stack_op, {mode, argument}, as its observer sees them.
Calls& window_stack_path_calls() {
  static Calls calls;
  return calls;
}

class WindowCommands : public test::ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    for (int32_t t = 0; t < kTasks; ++t) reset_task_window_list(t);
    window_stack_path_calls().clear();
    window_stack_op_observer() = [](int32_t mode, intptr_t argument) {
      window_stack_path_calls().emplace_back(mode, argument);
    };
    form_open_calls().clear();
    exclusive_window() = 0;
    for (auto& t : trees) {
      t.fill(obj_rec{});
      t[0].typ = QE_FIRSTOBJECT;
      t[1].typ = QE_END_OF_TREE;
    }
  }
  void TearDown() override {
    window_stack_op_observer() = nullptr;
    exclusive_window() = 0;
    for (int32_t t = 0; t < kTasks; ++t) reset_task_window_list(t);
    ObjectModel::TearDown();
  }
  // A record of `task` showing tree `n`; remembered in the task's window list.
  int32_t push(int32_t task, int32_t window, int n, uint32_t flags = 0) {
    window_rec w;
    w.task = task;
    w.window = window;
    w.tree = trees[size_t(n)].data();
    w.flags = flags;
    window_stack().push_back(w);
    remember_task_window(&window_stack().back());
    return int32_t(window_stack().size()) - 1;
  }
  void name_task(int32_t task, const char16_t* name) {
    std::memset(server_area().entry(task)->name, 0, sizeof server_area().entry(task)->name);
    std::char_traits<char16_t>::copy(server_area().entry(task)->name, name, std::char_traits<char16_t>::length(name));
  }
  std::array<std::array<obj_rec, 2>, 6> trees;
};

TEST_F(WindowCommands, ManageWindowActsByCodeAndMaximisedState) {
  push(0, 0, 0);
  const int32_t index = push(2, 7001, 1);
  set_current_task(3);
  struct Case {
    const char* name;
    bool maximised;
    int32_t code;
    Calls expected;
  } cases[] = {
      {"maximise a normal window", false, -9, {{10, index}}},
      {"maximise a maximised one", true, -9, {}},
      {"restore a maximised one", true, -29, {{10, index}}},
      {"restore a normal one", false, -29, {}},
      {"move", false, -21, {{11, index}}},
      {"resize", true, -10, {{12, index}}},
      {"unknown code", false, -5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_stack_path_calls().clear();
    trees[1][0].attr = c.maximised ? 0x40 : 0;
    EXPECT_EQ(manage_window(7001, c.code), 7001);
    EXPECT_EQ(window_stack_path_calls(), c.expected);
    EXPECT_EQ(current_task(), 3);
  }
  error_word = -1;
  window_stack_path_calls().clear();
  EXPECT_EQ(manage_window(7999, -9), -1);
  EXPECT_EQ(error_word, kManageWindowUnknown);
  EXPECT_TRUE(window_stack_path_calls().empty());
}

TEST_F(WindowCommands, RaiseByServedTaskBringsItsLastWindowToTheTop) {
  push(0, 0, 0);
  push(2, 7001, 1);
  const int32_t last = push(2, 7002, 2);
  window_stack()[size_t(push(3, 7003, 3))].focus_state = 1;  // another task's window holds the focus
  set_current_task(2);
  serving_states().executing = true;  // a client asks
  EXPECT_EQ(raise_task_window(-1), 0);
  serving_states().executing = false;
  EXPECT_EQ(window_stack_path_calls(), (Calls{{1, last}}));
  EXPECT_EQ(test_state_flag(179), 0);  // set only while the window path runs
  EXPECT_EQ(test_state_flag(19), 0);   // and the raise's own marker
  EXPECT_EQ(server_area().entry(2)->display_state, 1);
  std::vector<int32_t> order;
  for (const window_rec& w : window_stack()) order.push_back(w.window);
  EXPECT_EQ(order, (std::vector<int32_t>{0, 7003, 7001, 7002}));  // the task's windows above, its last on top
  const auto activations = calls_named("SetActiveWindow");
  ASSERT_GE(activations.size(), 2u);
  EXPECT_EQ(activations.front().args, (std::vector<int64_t>{7003, 0}));  // the other task loses the focus
  EXPECT_EQ(activations.back().args, (std::vector<int64_t>{7002, 1}));
  EXPECT_EQ(task_last_focus(2), 7002);
  EXPECT_EQ(current_task(), 2);
}

TEST_F(WindowCommands, RaiseRefusalsAndRaiseByHandle) {
  push(0, 0, 0);
  const int32_t index = push(2, 7001, 1);
  set_current_task(2);
  set_state_flag(179);
  EXPECT_EQ(raise_task_window(7001), -1);
  clear_state_flag(179);
  exclusive_window() = 7001;
  EXPECT_EQ(raise_task_window(7001), -1);
  exclusive_window() = 0;
  EXPECT_TRUE(window_stack_path_calls().empty());
  EXPECT_EQ(raise_task_window(7001 | 0x5000000), 0);  // the high byte is not part of the handle
  EXPECT_EQ(window_stack_path_calls(), (Calls{{1, index}}));
  EXPECT_EQ(task_last_focus(2), 7001);
  EXPECT_EQ(raise_task_window(424242), -1);  // no task has that process id
  set_current_task(4);  // a task without windows
  EXPECT_EQ(raise_task_window(-1), -1);
}

TEST_F(WindowCommands, RemoteProcessIdsGoThroughTheLinkOwner) {
  push(0, 0, 0);
  const int32_t index = push(5, 7005, 1);
  window_stack()[size_t(push(3, 7003, 2))].focus_state = 1;
  server_area().entry(3)->link_owner = server_area().entry(4)->pid;
  set_current_task(3);
  const int32_t remote = server_area().entry(5)->pid + (4 << 24);
  EXPECT_EQ(raise_task_window(remote), 0);
  EXPECT_EQ(window_stack_path_calls(), (Calls{{1, index}}));
}

TEST_F(WindowCommands, RootTaskFollowsParentProcessIds) {
  server_area().entry(2)->parent = 999;  // nobody has it
  server_area().entry(3)->parent = server_area().entry(2)->pid;
  server_area().entry(5)->parent = server_area().entry(6)->pid;  // a loop
  server_area().entry(6)->parent = server_area().entry(5)->pid;
  push(0, 0, 0);
  push(2, 7002, 1);
  task_forms(2).main_window = 7002;
  int32_t window = -5, slot = -5;
  EXPECT_EQ(find_root_task(2, &window, &slot), 1);
  EXPECT_EQ(slot, 2);
  EXPECT_EQ(window, 7002);
  EXPECT_EQ(find_root_task(3, &window, &slot), 1);
  EXPECT_EQ(slot, 2);
  window_stack().back().icon_kind = kPrivateIcon;
  EXPECT_EQ(find_root_task(3, &window, &slot), 0);
  EXPECT_EQ(window, 0);
  EXPECT_EQ(find_root_task(5, &window, &slot), 0);
  task_forms(2).main_window = 0;
}

TEST_F(WindowCommands, DesktopTaskbarAndVisibleWindows) {
  EXPECT_EQ(find_desktop_task(), -1);
  name_task(4, u"ZuDiveriz");
  EXPECT_EQ(find_desktop_task(), 4);
  EXPECT_EQ(task_is_desktop(4), 1);
  EXPECT_EQ(task_is_desktop(3), 0);
  const int32_t bar = make_rsc("QeTaskbar", 4);
  const int32_t other = make_rsc("Other", 4);
  obj_rec* tree = trees[5].data();
  EXPECT_EQ(is_taskbar_obj(4, bar, tree), 1);
  EXPECT_EQ(is_taskbar_obj(4, other, tree), 0);
  EXPECT_EQ(is_taskbar_obj(3, bar, tree), 0);
  tree->name = 1;
  EXPECT_EQ(is_taskbar_obj(4, bar, tree), 0);
  server_area().entry(4)->pid = -1;
  EXPECT_EQ(task_is_desktop(4), 0);

  push(0, 0, 0);
  push(2, 7001, 1);
  push(2, 7002, 2);
  EXPECT_EQ(task_has_visible_window(7001), 0);
  trees[2][0].attr = 0x100000;  // shown
  EXPECT_EQ(task_has_visible_window(7001), 1);
  window_stack().back().focus_state = 2;  // minimised
  EXPECT_EQ(task_has_visible_window(7001), 0);
  EXPECT_EQ(task_has_visible_window(7999), 0);
}

TEST_F(WindowCommands, ModalRedirectionAndTopOfTask) {
  push(0, 0, 0);
  const int32_t a = push(2, 7001, 1);
  const int32_t b = push(3, 7003, 2, kWindowTaskTop);
  const int32_t modal = push(2, 7002, 3, kWindowModal);
  push(4, 7004, 4);
  EXPECT_EQ(redirect_to_modal(a), modal);
  EXPECT_EQ(redirect_to_modal(b), b);
  EXPECT_EQ(is_top_of_task(a), 0);      // its task's last window is modal
  EXPECT_EQ(is_top_of_task(modal), 1);
  EXPECT_EQ(is_top_of_task(4), 1);      // the top of the stack
}

}  // namespace
}  // namespace qe
