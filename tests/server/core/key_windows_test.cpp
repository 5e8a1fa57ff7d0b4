// The window side of the key dispatch on the memory display: which window a
// key goes to (focus, pointer, modal flag, task switcher, none), window
// cycling, the window keys and raising and maximising records.
#include "server/core/key_windows.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "server/core/core_tables.h"
#include "server/core/key_dispatch.h"
#include "server/core/pointer_input.h"
#include "server/core/special_keys.h"
#include "server/core/request_loop.h"
#include "server/core/window_commands.h"
#include "server/core/window_raise.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_op.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/trees.h"
#include "server/win32/display_open.h"
#include "server/win32/window_activation.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/task_events.h"
#include "library/events/events.h"

namespace qe {
namespace {

using platform::Rect;
using Calls = std::vector<std::pair<int32_t, intptr_t>>;

constexpr int32_t kKey = -26;
constexpr int16_t kButton = 2;

Calls& stack_calls() {
  static Calls calls;
  return calls;
}

struct Event {
  int32_t code, tree, key;
};

class KeyWindows : public test::ObjectModel {
 protected:
  void SetUp() override {
    test::ObjectModel::SetUp();
    // Not waiting for events: nobody is woken, so the made-up processes
    // behind the tasks are never signalled.
    for (int32_t t = 1; t < kTasks; ++t) server_area().module(t)->header.status = 1;
    const char* args[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_windows_display(3, const_cast<char**>(args), nullptr), 0);
    init_core_tables();
    qe_fifo_init(core_tables().input_fifo, kInputFifoSize);
    window_stack().clear();
    window_stack().push_back(window_rec{});
    window_stack()[0].window = int32_t(s.server_window);
    stack_calls().clear();
    window_stack_op_observer() = [](int32_t mode, intptr_t argument) { stack_calls().emplace_back(mode, argument); };
    form_open_calls().clear();
    focus_window_switch() = 1;
    task_switcher_time() = 0;
    window_cycle().clear();
    pointer_position() = PointerPosition{};
  }
  void TearDown() override {
    window_stack_op_observer() = nullptr;
    qe_fifo_init(core_tables().input_fifo, kInputFifoSize);
    focus_window_switch() = 1;
    task_switcher_time() = 0;
    window_cycle().clear();
    window_stack().clear();
    EXPECT_EQ(close_display(), 1);
    test::ObjectModel::TearDown();
  }
  void name_task(int32_t task, const char16_t* name) {
    std::memset(server_area().entry(task)->name, 0, sizeof server_area().entry(task)->name);
    std::char_traits<char16_t>::copy(server_area().entry(task)->name, name, std::char_traits<char16_t>::length(name));
  }
  // A shown window of `task` at the screen rectangle with one button; its
  // stack index. `resource` names the task's resource.
  int32_t open(int32_t task, const Rect& r, uint32_t flags = kWindowTaskTop, const char* resource = nullptr) {
    const std::string name = resource ? resource : "keys" + std::to_string(task);
    if (!resources_.count(name)) resources_[name] = make_rsc(name.c_str(), task);
    const int32_t rsc = resources_[name];
    set_current_task(task);
    rs_change(rsc);
    const int32_t t = make_tree({kButton}, next_object_++);
    obj_rec* tree = tree_head(find_obj(t, -1));
    tree->name = int16_t(t);
    tree->x = r.left, tree->y = s.height_1 + 1 - r.bottom;
    tree->width = int32_t(r.width()), tree->height = int32_t(r.height());
    obj_rec* b = tree + 1;
    b->x = 10, b->y = 10, b->width = 80, b->height = 20;
    b->handle |= 0x1;
    b->attr &= ~0x100u;
    b->refer_to_obj = b->refer_to_nr = -1;
    const platform::WindowId id = s.display->create_window(r, platform::WindowKind::Normal);
    s.display->show(id, platform::ShowCommand::ShowNoActivate);
    window_rec w;
    w.window = int32_t(id);
    w.task = task;
    w.tree = tree;
    w.resource = rsc;
    w.flags = flags;
    w.x = tree->x, w.y = tree->y, w.w = tree->width, w.h = tree->height;
    window_stack().push_back(w);
    return int32_t(window_stack().size()) - 1;
  }
  int32_t id(int32_t index) const { return window_stack()[size_t(index)].window; }
  void focus(int32_t index) { ASSERT_TRUE(s.display->set_focus(platform::WindowId(id(index)))); }
  std::vector<int32_t> order() const {
    std::vector<int32_t> ids;
    for (size_t i = 1; i < window_stack().size(); ++i) ids.push_back(window_stack()[i].window);
    return ids;
  }
  // Dispatches the keys one by one, queued where the pointer is.
  void press(std::initializer_list<int32_t> keys) {
    for (int32_t k : keys) {
      write_input_record(k, pointer_position().x, pointer_position().y);
      window_stack_keys(0, 0);
    }
  }
  // The events the task got since the last call.
  std::vector<Event> events(int32_t task) {
    std::vector<Event> out;
    for (const raw_event& e : test::task_events(task, test::Events::Take))
      out.push_back({int16_t(e.w[0] & 0xffff), int16_t(uint32_t(e.w[0]) >> 16), e.w[6]});
    return out;
  }

  static constexpr int32_t kTaskA = 1, kTaskB = 2, kDesk = 3;
  ScreenState& s = screen_state();
  std::map<std::string, int32_t> resources_;
  int32_t next_object_ = 1;
};

TEST_F(KeyWindows, CtrlTabCyclesThroughTheTasksWindows) {
  const int32_t a = open(kTaskA, Rect::from_xywh(20, 20, 200, 150), kWindowTaskTop | kWindowCycling);
  const int32_t b = open(kTaskA, Rect::from_xywh(60, 60, 200, 150), kWindowTaskTop | kWindowCycling);
  const int32_t wa = id(a), wb = id(b);
  focus(b);
  press({0x20009});
  EXPECT_EQ(order(), (std::vector<int32_t>{wb, wa}));
  EXPECT_EQ(s.display->stacking_order().back(), platform::WindowId(wa));
  EXPECT_EQ(s.display->focus(), platform::WindowId(wa));
  EXPECT_EQ(window_cycle().size(), 2u);  // kept for the next Ctrl+Tab
  press({0x20009});
  EXPECT_EQ(order(), (std::vector<int32_t>{wa, wb}));
  press({0x2001D});
  EXPECT_EQ(order(), (std::vector<int32_t>{wb, wa}));
  EXPECT_TRUE(events(kTaskA).empty());
  // Another key ends the cycle.
  handle_special_key(0x20000);
  EXPECT_TRUE(window_cycle().empty());
  read_input_record();
}

TEST_F(KeyWindows, CyclingNeedsATopWindowThatAllowsIt) {
  open(kTaskA, Rect::from_xywh(20, 20, 200, 150));
  const int32_t b = open(kTaskA, Rect::from_xywh(60, 60, 200, 150));
  const std::vector<int32_t> before = order();
  focus(b);
  press({0x20009});
  EXPECT_EQ(order(), before);
  EXPECT_EQ(peek_input_code(), -1);  // read all the same
  set_state_flag(8);  // the modal flag allows it too
  press({0x20009});
  EXPECT_EQ(order(), (std::vector<int32_t>{before[1], before[0]}));
  clear_state_flag(8);
}

TEST_F(KeyWindows, TheKeyboardFollowsThePointerWhenTheSwitchIsOff) {
  const int32_t a = open(kTaskA, Rect::from_xywh(20, 20, 200, 150));
  const int32_t b = open(kTaskB, Rect::from_xywh(300, 200, 200, 150));
  focus(b);
  pointer_position() = {50, s.height_1 - 50};  // over A
  press({'x'});
  EXPECT_TRUE(events(kTaskA).empty());
  ASSERT_EQ(events(kTaskB).size(), 1u);  // the focus window's
  focus_window_switch() = 0;
  press({'y'});
  const auto got = events(kTaskA);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, kKey);
  EXPECT_EQ(got[0].key, 'y');
  EXPECT_EQ(got[0].tree, window_stack()[size_t(a)].tree->name);
  EXPECT_TRUE(events(kTaskB).empty());
}

TEST_F(KeyWindows, UnderTheModalFlagTheTasksLastWindowTakesTheKey) {
  const int32_t a = open(kTaskA, Rect::from_xywh(20, 20, 200, 150));
  const int32_t b = open(kTaskA, Rect::from_xywh(60, 60, 100, 80), kWindowModal);
  focus(a);
  set_state_flag(8);
  press({'k'});
  clear_state_flag(8);
  const auto got = events(kTaskA);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].tree, window_stack()[size_t(b)].tree->name);
  press({'l'});  // without the flag: the focus window's
  EXPECT_EQ(events(kTaskA).at(0).tree, window_stack()[size_t(a)].tree->name);
}

// A message box stands over a window whose object takes every key, and the
// display left the focus on that window: the box's own task gets the keys
// for the box, Return as a key its loop answers (not a press of the window's
// default button); another task's box takes nothing.
TEST_F(KeyWindows, AMessageBoxOfTheFocusedTaskTakesItsKeys) {
  struct Case {
    const char* what;
    int32_t box_task;
    bool box_gets;
  } cases[] = {{"the task's own box", kTaskA, true}, {"another task's box", kTaskB, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_stack().resize(1);
    const int32_t a = open(kTaskA, Rect::from_xywh(20, 20, 300, 200));
    obj_rec* text = window_stack()[size_t(a)].tree + 1;
    text->handle |= 0x4000000;
    window_stack()[size_t(a)].active_input = text;
    const int32_t box = open(c.box_task, Rect::from_xywh(80, 80, 120, 60), kWindowDialog);
    // The box as the server lays it out: a dialogue whose OK button is the
    // chosen default with the focus.
    window_rec& b = window_stack()[size_t(box)];
    b.tree->structur = 2;
    b.tree[1].typ = QE_OK_BOX;
    b.tree[1].handle = 0x1000409;
    b.active_input = &b.tree[1];
    focus(a);
    press({13, 'y'});
    const int32_t a_tree = window_stack()[size_t(a)].tree->name;
    const int32_t box_tree = window_stack()[size_t(box)].tree->name;
    const auto got = events(kTaskA);
    EXPECT_TRUE(events(kTaskB).empty());
    ASSERT_EQ(got.size(), 2u);
    for (const Event& e : got) {
      EXPECT_EQ(e.tree, c.box_gets ? box_tree : a_tree);
      EXPECT_EQ(e.code, kKey);
    }
    EXPECT_EQ(got[0].key, 13);
    EXPECT_EQ(got[1].key, 'y');
  }
}

TEST_F(KeyWindows, KeysGoToTheDesktopForASecondAfterTheTaskSwitcher) {
  name_task(kDesk, u"ZuDiveriz");
  const int32_t a = open(kTaskA, Rect::from_xywh(20, 20, 200, 150));
  const int32_t desk = open(kDesk, Rect::from_xywh(100, 100, 300, 200), kWindowTaskTop, "QeTaskSwitcher");
  focus(a);
  press({'s'});
  EXPECT_TRUE(events(kTaskA).empty());
  auto got = events(kDesk);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].tree, window_stack()[size_t(desk)].tree->name);
  EXPECT_NE(task_switcher_time(), 0u);
  // The switcher is gone but the second has not passed: still the desktop.
  std::swap(window_stack()[size_t(a)], window_stack()[size_t(desk)]);
  press({'t'});
  EXPECT_EQ(events(kDesk).size(), 1u);
  // Alt alone ends the switch with END to the window the key went to.
  press({0x10000});
  got = events(kDesk);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, -7);
  EXPECT_EQ(task_switcher_time(), 0u);
  // Once the second has passed the focus window has the keys again.
  task_switcher_time() = qe_get_ticks() - 1500;
  press({'u'});
  EXPECT_EQ(events(kTaskA).size(), 1u);
  EXPECT_EQ(task_switcher_time(), 0u);
}

TEST_F(KeyWindows, AKeyWithoutWindowGoesToTheDesktopUnlessAProgramTakesIt) {
  name_task(kDesk, u"ZuDiveriz");
  open(kTaskA, Rect::from_xywh(20, 20, 200, 150));  // shown but without the focus
  press({'q'});
  auto got = events(kDesk);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, kKey);
  EXPECT_EQ(got[0].key, 'q');
  EXPECT_TRUE(events(kTaskA).empty());

  const std::string mark = ::testing::TempDir() + "key_windows_f5_" + std::to_string(getpid());
  ::unlink(mark.c_str());
  ::setenv("QE_F5", ("/usr/bin/touch " + mark).c_str(), 1);
  press({0x400005});
  ::unsetenv("QE_F5");
  EXPECT_TRUE(events(kDesk).empty());  // the program took it
  struct stat st {};
  for (int i = 0; i < 200 && ::stat(mark.c_str(), &st) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(::stat(mark.c_str(), &st), 0);
  ::unlink(mark.c_str());

  // No desktop task: nothing is posted anywhere.
  name_task(kDesk, u"Client3");
  press({'r'});
  EXPECT_TRUE(events(kDesk).empty());
  EXPECT_EQ(peek_input_code(), -1);
}

TEST_F(KeyWindows, AKeyForTheBottomRecordIsOnlyOfferedToFunctionKeys) {
  name_task(kDesk, u"ZuDiveriz");
  const int32_t a = open(kTaskA, Rect::from_xywh(20, 20, 200, 150));
  std::swap(window_stack()[0], window_stack()[size_t(a)]);  // its tree on the bottom record
  window_stack().pop_back();
  write_input_record('q', 5, 5);
  window_stack_keys(kStackInjectKey, reinterpret_cast<intptr_t>(window_stack()[0].tree + 1));
  EXPECT_TRUE(events(kDesk).empty());
  EXPECT_TRUE(events(kTaskA).empty());
  EXPECT_EQ(peek_input_code(), -1);
}

TEST_F(KeyWindows, WindowKeysActOnTheKeysWindow) {
  const int32_t a = open(kTaskA, Rect::from_xywh(20, 20, 200, 150));
  focus(a);
  struct Case {
    const char* name;
    int32_t key;
    Calls stack;
  } cases[] = {
      {"Alt+Tab raises", 0x10009, {{1, a}}},
      {"Alt+Backtab raises", 0x1001D, {{1, a}}},
      {"Alt+F3 raises", 0x410003, {{1, a}}},
      {"Alt+F10 maximises through the frame", 0x41000A, {{10, a}}},
      {"Alt+F5 on a normal window: nothing", 0x410005, {}},
      {"Alt+F1 nothing", 0x410001, {}},
      {"Alt+UP on a button: swallowed", 0x81000B, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stack_calls().clear();
    press({c.key});
    // Nested calls of the frame and window paths only: the key's own pass
    // is not made through window_stack_op here.
    EXPECT_EQ(stack_calls(), c.stack);
    EXPECT_EQ(peek_input_code(), -1);
  }
  events(kTaskA);
  window_stack()[size_t(a)].tree->attr |= 0x40;  // maximised: Alt+F5 restores through the frame
  stack_calls().clear();
  press({0x410005});
  EXPECT_EQ(stack_calls(), (Calls{{10, a}}));
}

TEST_F(KeyWindows, AltF4ClosesAltF9MinimisesAltF5RestoresAnIcon) {
  const int32_t a = open(kTaskA, Rect::from_xywh(20, 20, 200, 150));
  focus(a);
  ASSERT_TRUE(s.display->capture_pointer(platform::WindowId(id(a))));
  press({0x410004});
  EXPECT_EQ(s.display->capture(), platform::kNoWindow);
  auto got = events(kTaskA);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, -8);
  EXPECT_EQ(got[0].key, 0x410004);

  const platform::WindowId w(id(a));
  press({0x410009});  // the tree does not allow minimising
  EXPECT_FALSE(s.display->state(w)->minimized);
  window_stack()[size_t(a)].tree->elements |= 0x2000;
  press({0x410009});
  EXPECT_TRUE(s.display->state(w)->minimized);

  // An iconic window is restored in place; the top window's task hears.
  write_input_record(0x410005, 5, 5);
  window_stack_keys(kStackInjectKey, reinterpret_cast<intptr_t>(window_stack()[size_t(a)].tree + 1));
  EXPECT_FALSE(s.display->state(w)->minimized);
  got = events(kTaskA);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, -29);
}

TEST_F(KeyWindows, RaisingPutsAHiddenTasksWindowsBelowTheModalWindow) {
  const int32_t a = open(kTaskA, Rect::from_xywh(20, 20, 200, 150));
  open(kTaskB, Rect::from_xywh(300, 200, 200, 150));
  const int32_t modal = open(kTaskB, Rect::from_xywh(320, 220, 100, 80), kWindowModal);
  const int32_t wa = id(a), wb = id(2), wm = id(modal);
  for (window_rec& w : window_stack())
    if (w.tree) w.tree->attr &= ~0x100000u;  // no tree counts as shown
  EXPECT_EQ(raise_window_rec(a), 1);
  EXPECT_EQ(order(), (std::vector<int32_t>{wb, wa, wm}));
  EXPECT_EQ(test_state_flag(19), 0);
  // While another raise runs it is refused.
  set_state_flag(19);
  EXPECT_EQ(raise_window_rec(1), 0);
  clear_state_flag(19);
  EXPECT_EQ(raise_window_rec(99), 0);
}

TEST_F(KeyWindows, ARaiseActivatesTheWindowOnlyWhileAClientRequestRuns) {
  const int32_t a = open(kTaskA, Rect::from_xywh(20, 20, 200, 150));
  open(kTaskB, Rect::from_xywh(300, 200, 200, 150));
  const int32_t wa = id(a);
  task_last_focus(kTaskA) = 0;
  auto activated = [wa] {
    for (const FormOpenCall& c : calls_named("SetActiveWindow"))
      if (c.args == std::vector<int64_t>{wa, 1}) return true;
    return false;
  };
  // The server's own raise (a key, a press): on top with the keyboard
  // focus; the activation is left to the display's focus change.
  form_open_calls().clear();
  EXPECT_EQ(raise_window_rec(a), 1);
  EXPECT_EQ(window_stack().back().window, wa);
  EXPECT_EQ(s.display->focus(), platform::WindowId(wa));
  EXPECT_FALSE(activated());
  EXPECT_EQ(task_last_focus(kTaskA), 0);
  // Asked by a client: activated and its task's last focused window.
  form_open_calls().clear();
  serving_states().executing = true;
  EXPECT_EQ(raise_window_rec(int32_t(window_stack().size()) - 1), 1);
  serving_states().executing = false;
  EXPECT_TRUE(activated());
  EXPECT_EQ(task_last_focus(kTaskA), wa);
  EXPECT_EQ(last_activated_window(), platform::WindowId(wa));
}

TEST_F(KeyWindows, AnOwnerWhoseOwnedWindowHasTheFocusIsNotRaised) {
  const int32_t owner = open(kTaskA, Rect::from_xywh(20, 20, 200, 150));
  const int32_t owned = open(kTaskA, Rect::from_xywh(60, 60, 100, 80));
  open(kTaskB, Rect::from_xywh(300, 200, 200, 150));
  window_stack()[size_t(owned)].parent = id(owner);
  window_stack()[size_t(owned)].focus_state = 1;
  EXPECT_EQ(raise_window_rec(owner), 0);
  EXPECT_EQ(window_stack().back().task, kTaskB);
  // A window that allows cycling ends the chain, and the raised window and
  // the focused one change places.
  const std::vector<int32_t> before = order();
  window_stack()[size_t(owned)].flags |= kWindowCycling;
  EXPECT_EQ(raise_window_rec(owner), 1);
  EXPECT_EQ(order(), (std::vector<int32_t>{before[1], before[0], before[2]}));
  EXPECT_EQ(s.display->focus(), platform::WindowId(before[0]));
}

TEST_F(KeyWindows, TheTreeEditorHearsWhenItsWindowComesOnTop) {
  name_task(kTaskB, u"QeTreeEd");
  const int32_t editor = open(kTaskB, Rect::from_xywh(20, 20, 200, 150));
  open(kTaskA, Rect::from_xywh(300, 200, 200, 150));
  const int16_t tree = window_stack()[size_t(editor)].tree->name;
  EXPECT_EQ(raise_window_rec(editor), 1);
  bool raised = false;
  for (const Event& e : events(kTaskB)) raised |= e.code == -70 && e.tree == tree;
  EXPECT_TRUE(raised);
}

TEST_F(KeyWindows, TheDesktopsHiddenTaskBarStaysDown) {
  name_task(kDesk, u"ZuDiveriz");
  const int32_t bar = open(kDesk, Rect::from_xywh(0, 450, 640, 30));
  open(kTaskA, Rect::from_xywh(20, 20, 200, 150));
  window_rec& w = window_stack()[size_t(bar)];
  w.tree->attr = (w.tree->attr | 0x800) & ~0x100000u;
  w.y = 0;
  EXPECT_EQ(raise_window_rec(bar), 0);
  w.tree->attr |= 0x100000;  // shown: it comes up
  EXPECT_EQ(raise_window_rec(bar), 1);
  EXPECT_EQ(window_stack().back().task, kDesk);
}

TEST_F(KeyWindows, MaximiseAndRestoreARecordInPlace) {
  const int32_t a = open(kTaskA, Rect::from_xywh(20, 20, 200, 150));
  std::memcpy(server_area().entry(kTaskA)->display, "Panel", 6);
  window_rec* w = &window_stack()[size_t(a)];
  const int32_t x = w->x, y = w->y;
  w->recreation = 7;
  EXPECT_EQ(maximize_window_rec(w, 1), 0);
  w = &window_stack()[size_t(a)];
  const auto client = s.display->client_rect(platform::WindowId(w->window));
  ASSERT_TRUE(client.has_value());
  EXPECT_EQ(client->width(), 640);
  EXPECT_EQ(w->tree->width, 640);
  EXPECT_EQ(w->recreation, 0);
  EXPECT_EQ(window_stack().back().previous_x, x);
  EXPECT_EQ(window_stack().back().previous_y, y);
  EXPECT_EQ(s.display->title(platform::WindowId(w->window)), std::u16string(u"Panel"));
  EXPECT_EQ(last_raised_window(), int32_t(window_stack().size()) - 1);
  w->tree->attr |= 0x40;  // the form drawing dropped it: a platform-framed window
  EXPECT_EQ(maximize_window_rec(w, 0), 0);
  w = &window_stack()[size_t(a)];
  EXPECT_EQ(w->tree->attr & 0x40, 0u);
  EXPECT_LT(w->tree->width, 640);
  // The keyboard following the pointer brings the pointer to the middle.
  focus_window_switch() = 0;
  EXPECT_EQ(maximize_window_rec(w, 1), 0);
  const platform::Point p = s.display->pointer_position();
  EXPECT_EQ(p.x, 320);
  EXPECT_NEAR(p.y, 240, 1);
}

}  // namespace
}  // namespace qe
