// Activation of form windows in this process: which window ends up active,
// what each task remembers, when -75 is queued and when nothing changes.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "server/core/api_area_server.h"
#include "server/core/pointer_grab.h"
#include "server/forms/activation.h"
#include "server/forms/standin_focus.h"
#include "server/text/caret.h"
#include "tests/server/forms/form_open_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class Activation : public FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    set_state_flag(60);
  }
  void TearDown() override {
    popup_open() = 0;
    focus_busy() = 0;
    last_active_window() = 0;
    pointer_grab() = PointerGrab{};
    for (int32_t t = 0; t < 8; ++t) task_active_window(t) = 0;
    FormOpen::TearDown();
  }
  // A window of `task` opened; its id. The cases start from none active:
  // opening activates, and an open while no window is focused reads the
  // focus back from the platform, which the earlier windows had. Every
  // window is left inactive again.
  int32_t window(int32_t task, int32_t x = 100) {
    const int32_t on = test_state_flag(60);
    clear_state_flag(60);
    const int32_t id = open(window_tree(x, 100, 200, 120), -1, 0, task);
    if (on) set_state_flag(60);
    last_active_window() = 0;
    for (window_rec& w : window_stack()) w.focus_state = 0;
    return id;
  }
  static int32_t events(int32_t task) { return server_area().module(task)->events.fifo.used / 48; }
  static void rename(int32_t task, const char* name) {
    task_entry* e = server_area().entry(task);
    size_t i = 0;
    for (; name[i]; ++i) e->name[i] = qe_wchar(name[i]);
    e->name[i] = 0;
  }
};

TEST_F(Activation, ActivatingOneWindowDeactivatesEveryOther) {
  const int32_t ids[] = {window(1, 100), window(2, 200), window(1, 300)};
  ASSERT_TRUE(record(ids[0]) && record(ids[1]) && record(ids[2]));
  record(ids[0])->focus_state = record(ids[1])->focus_state = 1;
  EXPECT_EQ(SetActiveWindow(record(ids[2]), 1), 0);
  EXPECT_EQ(record(ids[0])->focus_state, 0);
  EXPECT_EQ(record(ids[1])->focus_state, 0);
  EXPECT_EQ(record(ids[2])->focus_state, 1);
  EXPECT_EQ(last_active_window(), ids[2]);
  EXPECT_EQ(task_active_window(1), ids[2]);
  EXPECT_EQ(active_window_object(), record(ids[2])->tree);
  EXPECT_EQ(SetActiveWindow(record(ids[2]), 0), 0);
  EXPECT_EQ(record(ids[2])->focus_state, 0);
  EXPECT_EQ(last_active_window(), 0);
  EXPECT_EQ(active_window_object(), nullptr);
}

TEST_F(Activation, AWindowWithTheParentFlagActivatesItsParent) {
  const int32_t p = window(2, 100), c = window(1, 200);
  ASSERT_TRUE(record(p) && record(c));
  window_rec* child = record(c);
  child->parent = p;
  child->flags |= kWindowActivateParent;
  set_current_task(3);
  make_resource_current(-1);
  EXPECT_EQ(SetActiveWindow(child, 1), 0);
  EXPECT_EQ(current_task(), 3);  // the caller's task and resource are kept
  EXPECT_EQ(current_rsc(), -1);
  EXPECT_EQ(record(p)->focus_state, 1);
  EXPECT_EQ(record(c)->focus_state, 0);
  EXPECT_EQ(task_active_window(2), p);  // the parent's own task
  EXPECT_EQ(task_active_window(1), p);  // and the task of the window asked for
  EXPECT_EQ(last_active_window(), p);
}

TEST_F(Activation, RefusalsChangeNothing) {
  struct Case {
    const char* what;
    void (*arrange)(window_rec*);
    int32_t mode;
    bool others_kept;  // refused before the other windows are deactivated
  } cases[] = {
      {"tooltip open", [](window_rec*) { popup_open() = 1; }, 1, true},
      {"tooltip open, deactivation", [](window_rec*) { popup_open() = 1; }, 0, true},
      {"pointer grabbed", [](window_rec*) { pointer_grab().active = true; }, 1, true},
      {"focus change running", [](window_rec*) { focus_busy() = 1; }, 1, true},
      {"window may not be activated", [](window_rec* w) { w->tree->handle |= kTreeNoActivate; }, 1, true},
      {"activation off", [](window_rec*) { clear_state_flag(60); }, 1, true},
      {"minimised", [](window_rec* w) { w->focus_state = 2; }, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const int32_t o = window(1, 100), id = window(1, 200);
    window_rec* w = record(id);
    ASSERT_TRUE(record(o) && w);
    record(o)->focus_state = 1;
    if (k.mode == 0) w->focus_state = 1;
    k.arrange(w);
    const int32_t before = w->focus_state;
    EXPECT_EQ(SetActiveWindow(w, k.mode), 0);
    EXPECT_EQ(record(id)->focus_state, before);
    EXPECT_EQ(record(o)->focus_state, k.others_kept ? 1 : 0);
    EXPECT_EQ(last_active_window(), 0);
    popup_open() = 0, focus_busy() = 0, pointer_grab() = PointerGrab{};
    set_state_flag(60);
  }
}

TEST_F(Activation, ATooltipStopsActivationOnlyWithoutStateFlag8) {
  window_rec* w = record(window(1));
  ASSERT_TRUE(w);
  popup_open() = 1;
  set_state_flag(8);
  EXPECT_EQ(SetActiveWindow(w, 1), 0);
  EXPECT_EQ(w->focus_state, 1);
}

TEST_F(Activation, WithATooltipOpenOnlyTheFrameIsRedrawn) {
  // Drawn through its own surface, the window shows a frame redraw as one
  // layered update.
  const int32_t id = window(1);
  ASSERT_TRUE(record(id));
  record(id)->tree->attr |= 0x800 | 0x1000;  // the server draws its frame
  ASSERT_EQ(create_window_buffer(record(id), record(id)->w, record(id)->h), 0);
  popup_open() = 1;
  const int32_t shown = layered_flushes().updates;
  EXPECT_EQ(SetActiveWindow(record(id), 1), 0);
  EXPECT_EQ(layered_flushes().updates, shown);
  EXPECT_EQ(SetActiveWindow(record(id), -1), 0);
  EXPECT_EQ(layered_flushes().updates, shown + 1);
  EXPECT_EQ(buffer_drawing_window(), nullptr);
  EXPECT_EQ(record(id)->focus_state, 0);
  EXPECT_EQ(last_active_window(), 0);
  record(id)->tree->attr &= ~0x800u;  // a frame the window layer draws
  EXPECT_EQ(SetActiveWindow(record(id), -1), 0);
  EXPECT_EQ(layered_flushes().updates, shown + 1);
}

TEST_F(Activation, TheDesktopBarIsNeverActivated) {
  const DisplaySize screen = display_size();
  rename(2, "ZuDiveriz");
  window_rec* bar = record(window(2));
  ASSERT_TRUE(bar);
  bar->x = 0, bar->y = 0, bar->w = screen.max_x + 1, bar->h = 40;
  bar->tree->attr |= 0x800;
  EXPECT_EQ(SetActiveWindow(bar, 1), 0);
  EXPECT_EQ(bar->focus_state, 0);
  bar->h = 50;  // too high for the bar: an ordinary window
  EXPECT_EQ(SetActiveWindow(bar, 1), 0);
  EXPECT_EQ(bar->focus_state, 1);
}

TEST_F(Activation, MinusSeventyFiveOnlyForTreesThatAskWithThePreviousPid) {
  const int32_t a = window(1, 100), b = window(2, 200);
  ASSERT_TRUE(record(a) && record(b));
  record(a)->tree->handle |= kTreeActivateEvents;
  // Tasks that are alive, with pids apart.
  run_task_as(1);
  run_task_as(2, getppid());
  const int32_t queued1 = events(1), queued2 = events(2);
  EXPECT_EQ(active_window_pid(), -1);
  EXPECT_EQ(SetActiveWindow(record(a), 1), 0);  // none active before: -1
  EXPECT_EQ(events(1), queued1 + 1);
  EXPECT_EQ(active_window_pid(), server_area().entry(1)->pid);
  EXPECT_EQ(SetActiveWindow(record(b), 1), 0);  // deactivates the first: its task hears of it
  EXPECT_EQ(events(1), queued1 + 2);
  EXPECT_EQ(events(2), queued2);  // the second tree did not ask
  EXPECT_EQ(active_window_pid(), server_area().entry(2)->pid);
  EXPECT_EQ(SetActiveWindow(record(a), -1), 0);  // frame only: no event, no state
  EXPECT_EQ(events(1), queued1 + 2);
  EXPECT_EQ(record(a)->focus_state, 0);
}

TEST_F(Activation, TheInputObjectFollowsAndTheTreeCarriesTheActiveBit) {
  window_rec* w = record(window(1));
  ASSERT_TRUE(w);
  const int32_t tree = w->tree->name;
  obj_rec* input = find_obj(tree, text_number(tree, 0));
  ASSERT_TRUE(input);
  input->handle |= 0x1;  // may take the focus
  w->active_input = input;
  EXPECT_EQ(SetActiveWindow(w, 1), 0);
  EXPECT_TRUE(w->tree->handle & 0x400);
  EXPECT_TRUE(input->handle & 0x400);
  EXPECT_EQ(focus_object_id() & 0xffff, text_number(tree, 0));
  EXPECT_EQ(SetActiveWindow(w, 0), 0);
  EXPECT_FALSE(input->handle & 0x600);
  EXPECT_EQ(focus_busy(), 0);
}

TEST_F(Activation, DeactivationStopsTheCaretAndEndsThePointerConfinement) {
  window_rec* w = record(window(1));
  ASSERT_TRUE(w);
  EXPECT_EQ(SetActiveWindow(w, 1), 0);
  const QeRect at{5, 5, 2, 10};
  ASSERT_EQ(cursor_blink(w->tree, kCaretStart, &at, 0), 1);
  w->flags |= 0x20000;  // a confinement mode
  for (int f : {77, 78, 79, 80, 160}) set_state_flag(f);
  form_open_calls().clear();
  EXPECT_EQ(SetActiveWindow(w, 0), 0);
  EXPECT_FALSE(caret_record().active);
  EXPECT_EQ(caret_record().owner, nullptr);
  for (int f : {77, 79, 80, 160}) EXPECT_FALSE(test_state_flag(f)) << f;
  EXPECT_TRUE(test_state_flag(78));
}

// Queuing -75 for a task whose process is gone ends the task with its
// windows: the activation stops there.
TEST_F(Activation, AWindowWhoseTaskIsGoneLeavesDuringTheCall) {
  const int32_t id = window(3);
  ASSERT_TRUE(record(id));
  record(id)->tree->handle |= kTreeActivateEvents;
  ASSERT_NE(kill(server_area().entry(3)->pid, 0), 0);  // its process is gone
  EXPECT_EQ(SetActiveWindow(record(id), 1), 0);
  EXPECT_EQ(record(id), nullptr);
  EXPECT_EQ(activation_running(), 0);
}

TEST_F(Activation, NoRecordAnswersZero) { EXPECT_EQ(SetActiveWindow(nullptr, 1), 0); }

}  // namespace
