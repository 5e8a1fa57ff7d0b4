// Where the focus goes while a form opens: the window that holds the
// keyboard is deactivated, kept or activated again at the end, as the focus
// mode, the flags, a shown tooltip and the soft keyboard say; a program
// whose child program shows windows leaves the focus there.
#include <gtest/gtest.h>
#include <unistd.h>

#include "server/core/api_area_server.h"
#include "server/core/key_windows.h"
#include "server/core/pointer_hover.h"
#include "server/forms/activation.h"
#include "server/forms/form_redraw.h"
#include "server/objects/trees.h"
#include "server/win32/display_open.h"
#include "tests/server/forms/form_open_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class FormFocus : public FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    set_state_flag(60);  // activation on
    focus_mode_ = focus_window_switch();
  }
  void TearDown() override {
    tooltip_track(nullptr, 0);
    focus_window_switch() = focus_mode_;
    last_active_window() = 0;
    FormOpen::TearDown();
  }
  static void rename(int32_t task, const char* name) {
    task_entry* e = server_area().entry(task);
    size_t i = 0;
    for (; name[i]; ++i) e->name[i] = qe_wchar(name[i]);
    e->name[i] = 0;
  }
  // The SetActiveWindow calls noted since the last clear, as (window, mode).
  static std::vector<std::vector<int64_t>> activations() {
    std::vector<std::vector<int64_t>> out;
    for (const FormOpenCall& c : calls_named("SetActiveWindow")) out.push_back(c.args);
    return out;
  }
  int32_t focus_mode_ = 1;
};

// Task 2's window holds the keyboard and is the active one when task 1 (or
// the soft keyboard) opens a window in click-to-focus mode. The soft keyboard
// beside a field of it neither takes the activation nor takes it away.
TEST_F(FormFocus, TheWindowHoldingTheKeyboardIsDeactivatedKeptOrActivatedAgain) {
  enum Expect { kDeactivated, kLeft, kActivatedInstead, kKeptActive };
  struct Case {
    const char* what;
    int32_t flags;
    bool owner_position;  // the position names the keyboard window
    int32_t focus_mode;
    void (*arrange)(window_rec* keys);
    const char* caller;  // the caller's name, null unchanged
    Expect expect;
  } cases[] = {
      {"a plain window", 0, false, 1, nullptr, nullptr, kDeactivated},
      {"flag 0x8", 0x8, false, 1, nullptr, nullptr, kLeft},
      {"the keyboard following the pointer", 0, false, 0, nullptr, nullptr, kLeft},
      {"a tooltip shown", 0, false, 1,
       [](window_rec* keys) {
         obj_rec* text = keys->tree + 1;
         set_obj_help_text(text, u"Help");
         tooltip_track(text, 1);
         tooltip_record()->shown = true;
       },
       nullptr, kLeft},
      {"no window activated last", 0, false, 1, [](window_rec*) { last_active_window() = 0; }, nullptr, kLeft},
      {"owned by it, some other program", 0x2, true, 1, nullptr, nullptr, kDeactivated},
      {"owned by it, the soft keyboard", 0x2, true, 1, nullptr, "QeKeyboard", kKeptActive},
      {"owned by it with flag 0x8", 0xa, true, 1, nullptr, nullptr, kActivatedInstead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t base = window_stack().size();
    rename(3, c.caller ? c.caller : "caller");
    const int32_t keys = open(window_tree(100, 100, 200, 120), -1, 0, 2);
    ASSERT_GT(keys, 0);
    ASSERT_EQ(record(keys)->focus_state, 1);
    ASSERT_EQ(last_active_window(), keys);
    ASSERT_TRUE(screen_state().display->set_focus(platform::WindowId(keys)));
    focus_window_switch() = c.focus_mode;
    if (c.arrange) c.arrange(record(keys));
    form_open_calls().clear();
    const int32_t added = open(window_tree(300, 300, 100, 80), c.owner_position ? keys : -1, c.flags, 3);
    ASSERT_GT(added, 0);
    const std::vector<int64_t> off{keys, 0}, on{added, 1}, again{keys, 1};
    switch (c.expect) {
      case kDeactivated:
        EXPECT_EQ(activations(), (std::vector<std::vector<int64_t>>{off, on}));
        break;
      case kLeft:
        EXPECT_EQ(activations(), (std::vector<std::vector<int64_t>>{on}));
        break;
      case kActivatedInstead:
        EXPECT_EQ(activations(), (std::vector<std::vector<int64_t>>{again}));
        EXPECT_EQ(record(keys)->focus_state, 1);
        break;
      case kKeptActive:
        EXPECT_EQ(activations(), (std::vector<std::vector<int64_t>>{}));
        EXPECT_EQ(record(keys)->focus_state, 1);
        EXPECT_EQ(record(added)->focus_state, 0);
        EXPECT_EQ(screen_state().display->focus(), platform::WindowId(keys));
        break;
    }
    tooltip_track(nullptr, 0);
    focus_window_switch() = focus_mode_;
    // Closed again: raising the caller's windows must find none of this case's.
    close_task_windows(3);
    close_task_windows(2);
    ASSERT_EQ(window_stack().size(), base);
  }
}

// A program without windows whose child program shows one: its new window
// is not noted as the program's focused window; without the child it is.
TEST_F(FormFocus, AChildProgramsWindowsKeepTheFocusFromTheParentsFirstWindow) {
  run_task_as(1, getpid());
  run_task_as(2, getppid());
  server_area().entry(2)->parent = getpid();  // task 2 was started by task 1's process
  const int32_t child = open(window_tree(100, 100, 200, 120), -1, 0, 2);
  ASSERT_GT(child, 0);
  const int32_t first = open(window_tree(300, 300, 100, 80), -1, 0, 1);
  ASSERT_GT(first, 0);
  EXPECT_EQ(task_forms(1).focused, 0);

  server_area().entry(2)->parent = -1;
  const int32_t other = open(window_tree(300, 100, 100, 80), -1, 0, 4);
  ASSERT_GT(other, 0);
  EXPECT_EQ(task_forms(4).focused, other);
}

}  // namespace
