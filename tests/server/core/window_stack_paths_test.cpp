// The pointer paths of the window stack on the memory display: which window a
// press is for, pop-ups, the modal rule, the frame ring and the frame path.
#include "server/core/window_stack_paths.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "library/core/fifo.h"
#include "platform/input.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/poll_input.h"
#include "server/core/pointer_trail.h"
#include "server/core/standin_stack_paths.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/core/window_commands.h"
#include "server/core/window_stack_op.h"
#include "server/forms/object_event.h"
#include "server/forms/window_records.h"
#include "server/forms/areas.h"
#include "server/forms/standin_form_open.h"
#include "server/render/sliders/slider_events.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/touch_tables.h"
#include "tests/server/forms/layout_fixture.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/task_events.h"
#include "library/events/events.h"

namespace qe {
namespace {

using platform::Rect;

class StackPaths : public test::ObjectModel {
 protected:
  void SetUp() override {
    test::ObjectModel::SetUp();
    for (int32_t t : {kTaskA, kTaskB}) run_task_as(t);
    const char* args[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_windows_display(3, const_cast<char**>(args), nullptr), 0);
    qe_fifo_init(s.pointer_fifo, kPointerFifoSize);
    window_stack().clear();
    window_stack().push_back(window_rec{});
    window_stack()[0].window = int32_t(s.server_window);
    a_ = add_window(0, kTaskA, Rect::from_xywh(20, 20, 200, 150));
    b_ = add_window(1, kTaskB, Rect::from_xywh(300, 200, 200, 150));
    form_open_calls().clear();
    reset_pointer();
  }
  void TearDown() override {
    reset_pointer();
    free_pointer_trail();
    soft_keyboard_pid() = 0;
    clear_state_flag(8);
    window_stack().clear();
    EXPECT_EQ(close_display(), 1);
    test::ObjectModel::TearDown();
  }
  void reset_pointer() {
    pointer_button_word() = 0;
    pointer_state() = PointerState{};
    pointer_position() = PointerPosition{};
    pointer_proc_state() = PointerProcState{};
    reset_touch_state();
  }
  platform::WindowId add_window(int i, int32_t task, const Rect& r) {
    const platform::WindowId id = s.display->create_window(r, platform::WindowKind::Normal);
    s.display->show(id, platform::ShowCommand::ShowNoActivate);
    obj_rec* t = trees_[i];
    t[0].typ = QE_FIRSTOBJECT;
    t[0].name = int16_t(i + 1);
    t[0].x = r.left;
    t[0].y = s.height_1 + 1 - r.bottom;
    t[0].width = int32_t(r.width());
    t[0].height = int32_t(r.height());
    t[1].typ = QE_END_OF_TREE;
    window_rec w;
    w.window = int32_t(id);
    w.task = task;
    w.tree = t;
    w.x = t[0].x, w.y = t[0].y, w.w = t[0].width, w.h = t[0].height;
    w.flags = kWindowTaskTop;
    window_stack().push_back(w);
    return id;
  }
  // The soft keyboard's window at the bottom of the screen, task 3 named as
  // the keyboard; `started`: the process the server started as its keyboard.
  int32_t add_keyboard(bool started) {
    run_task_as(kKeyboard);
    task_entry* e = server_area().entry(kKeyboard);
    const std::u16string name = u"QeKeyboard";
    std::copy(name.begin(), name.end(), e->name);
    e->name[name.size()] = 0;
    soft_keyboard_pid() = started ? getpid() : 0;
    k_ = add_window(2, kKeyboard, Rect::from_xywh(100, 400, 300, 70));
    return int32_t(window_stack().size()) - 1;
  }
  // Back to windows A and B.
  void remove_keyboard() {
    window_stack().resize(3);
    if (k_) s.display->destroy_window(k_);
    k_ = 0;
  }
  // A press at a screen point as the pump will read it.
  void press_at(int32_t x, int32_t screen_y) {
    ASSERT_TRUE(write_pointer_record(s.pointer_fifo, {kRecordLeft, x, s.height_1 - screen_y}));
  }
  int32_t queued(int32_t task) const { return server_area().module(task)->events.fifo.used / 48; }
  int32_t server_y(int32_t screen_y) const { return s.height_1 - screen_y; }

  static constexpr int32_t kTaskA = 1, kTaskB = 2, kKeyboard = 3;
  ScreenState& s = screen_state();
  obj_rec trees_[3][2]{};
  platform::WindowId a_ = 0, b_ = 0, k_ = 0;
};

TEST_F(StackPaths, WindowIndexAtPointTellsRecordsBackgroundAndNothing) {
  EXPECT_EQ(window_index_at_point(30, server_y(30)), 1);
  EXPECT_EQ(window_index_at_point(310, server_y(210)), 2);
  EXPECT_EQ(window_index_at_point(600, server_y(470)), 0);  // the desktop background
  EXPECT_EQ(window_index_at_point(-5, server_y(10)), -1);   // off the screen
  // A window of ours that has no record counts as background too.
  const platform::WindowId stray = s.display->create_window(Rect::from_xywh(560, 10, 40, 40),
                                                            platform::WindowKind::Normal);
  s.display->show(stray, platform::ShowCommand::ShowNoActivate);
  EXPECT_EQ(window_index_at_point(570, server_y(20)), 0);
}

TEST_F(StackPaths, APressOutsideAPopupClosesItAndGoesToTheWindowUnderIt) {
  window_stack()[2].flags |= kWindowPopup;
  press_at(50, 50);
  StackOp pass;
  const bool pass_done = stack_pointer_path(pass) == PathEnd::Done;
  EXPECT_EQ(window_stack()[2].flags & kWindowPopup, 0u);
  EXPECT_EQ(queued(kTaskB), 1);  // -8 to the pop-up's task
  EXPECT_FALSE(pass_done);
  EXPECT_EQ(pass.index, 1);
  // Inside the pop-up nothing is closed.
  window_stack()[2].flags |= kWindowPopup;
  pointer_button_word() = 0;
  press_at(310, 210);
  StackOp inside;
  stack_pointer_path(inside);
  EXPECT_NE(window_stack()[2].flags & kWindowPopup, 0u);
  EXPECT_EQ(queued(kTaskB), 1);
  EXPECT_EQ(inside.index, 2);
}

TEST_F(StackPaths, UnderTheModalFlagAPressOutsideTheModalWindowRefocuses) {
  window_stack()[2].flags |= kWindowModal;
  set_state_flag(8);
  press_at(50, 50);
  StackOp pass;
  const bool pass_done = stack_pointer_path(pass) == PathEnd::Done;
  EXPECT_TRUE(pass_done);
  EXPECT_EQ(calls_named("refocus_modal_window").size(), 1u);
  EXPECT_EQ(pass.index, -1);  // handed to no window
  // The modal window's task hears -80 and the window is activated.
  ASSERT_EQ(queued(kTaskB), 1);
  const auto* data = reinterpret_cast<const unsigned char*>(&server_area().module(kTaskB)->events.fifo) +
                     QE_FIFO_HEADER_SIZE;
  EXPECT_EQ(int16_t(raw_event_load(data).w[0] & 0xffff), -80);
  server_area().module(kTaskB)->events.fifo.used = 0;
  const auto activations = calls_named("SetActiveWindow");
  ASSERT_FALSE(activations.empty());
  EXPECT_EQ(activations.back().args, (std::vector<int64_t>{int64_t(b_), 1}));
  EXPECT_EQ(test_state_flag(8), 0);
  // Inside it the press is dispatched.
  pointer_button_word() = 0;
  press_at(310, 210);
  StackOp inside;
  const bool inside_done = stack_pointer_path(inside) == PathEnd::Done;
  EXPECT_FALSE(inside_done);
  EXPECT_EQ(inside.index, 2);
}

TEST_F(StackPaths, APressTurnedToAModalWindowStillMaximisingRestoresIt) {
  const platform::WindowId modal = add_window(2, kTaskA, Rect::from_xywh(400, 20, 100, 80));
  window_stack()[3].flags |= kWindowModal;
  reset_task_window_list(kTaskA);
  remember_task_window(&window_stack()[1]);
  remember_task_window(&window_stack()[3]);
  auto normalised = [&] {
    int32_t n = 0;
    for (const raw_event& e : test::task_events(kTaskA, test::Events::Take)) n += int16_t(e.w[0] & 0xffff) == -29;
    return n;
  };
  struct Case {
    int32_t recreation;
    int32_t posted;
  } cases[] = {{0, 0}, {-24, 1}, {-9, 1}, {-10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recreation);
    window_rec* m = find_window_by_handle(int32_t(modal));
    ASSERT_NE(m, nullptr);
    m->recreation = c.recreation;
    reset_pointer();
    press_at(50, 50);  // on the task's other window
    StackOp pass;
    const bool done = stack_pointer_path(pass) == PathEnd::Done;
    EXPECT_TRUE(done);
    EXPECT_EQ(normalised(), c.posted);
    m = find_window_by_handle(int32_t(modal));
    ASSERT_NE(m, nullptr);
    if (c.posted) {
      EXPECT_EQ(m->recreation, 0);
    }
  }
}

TEST_F(StackPaths, WithoutAButtonNothingIsDispatched) {
  ASSERT_TRUE(write_pointer_record(s.pointer_fifo, {0, 50, server_y(50)}));
  dispatch_state().redraw_once = 1;  // editing mode 3 redrew for the press before
  StackOp pass;
  const bool pass_done = stack_pointer_path(pass) == PathEnd::Done;
  EXPECT_TRUE(pass_done);
  EXPECT_EQ(pass.index, -1);
  // The press is over: the next one redraws once again.
  EXPECT_EQ(dispatch_state().redraw_once, 0);
  // The press started the trail with its first sample.
  ASSERT_NE(pointer_trail().samples, nullptr);
  EXPECT_GE(pointer_trail().count, 1);
}

TEST_F(StackPaths, AWindowWhoseTreeFailsTheCheckTakesNoPress) {
  window_stack()[1].tree = reinterpret_cast<obj_rec*>(intptr_t(17));  // an id, not a record
  EXPECT_EQ(window_stack_op(kStackRaise, 1), -1);
  EXPECT_TRUE(calls_named("raise_window_rec").empty());
  press_at(50, 50);
  StackOp pass;
  const bool pass_done = stack_pointer_path(pass) == PathEnd::Done;
  EXPECT_TRUE(pass_done);
}

TEST_F(StackPaths, TheFramePathRunsTheActionOfItsMode) {
  struct Case {
    int32_t mode;
    int32_t code;
  } cases[] = {{10, -9}, {11, -21}, {12, -10}};
  for (const Case& c : cases) {
    StackOp pass;
    pass.mode = c.mode;
    pass.argument = 1;
    (void)stack_frame_path(pass);
    EXPECT_EQ(pass.index, 1) << c.code;  // the action ran for the window
  }
  // A minimised window takes only the move; a bad index nothing.
  window_stack()[1].focus_state = 2;
  StackOp maximise;
  maximise.mode = 10;
  maximise.argument = 1;
  const bool maximise_done = stack_frame_path(maximise) == PathEnd::Done;
  EXPECT_TRUE(maximise_done);
  StackOp bad;
  bad.mode = 11;
  bad.argument = 9;
  const bool bad_done = stack_frame_path(bad) == PathEnd::Done;
  EXPECT_TRUE(bad_done);
}

TEST_F(StackPaths, FocusMaintenanceDropsAnActiveObjectThatCannotHaveIt) {
  obj_rec tree[3]{};
  tree[0].typ = QE_FIRSTOBJECT;
  tree[1].typ = QE_MAIN_MENU;
  tree[2].typ = QE_END_OF_TREE;
  window_rec w;
  w.tree = tree;
  w.active_input = &tree[1];
  stack_focus_maintenance(w);
  EXPECT_EQ(w.active_input, nullptr);
}

TEST_F(StackPaths, TheSizingRingDependsOnTheInputMode) {
  window_rec& w = window_stack()[1];
  area_rec areas{};
  areas.rect[kAreaObject] = {100, 100, 200, 100};
  areas.rect[kAreaInner] = {102, 102, 196, 96};  // a frame of 2 pixels
  w.area_record = &areas;
  w.tree->event_mode = 1;
  struct Case {
    int32_t mode;
    int32_t x, y;
    int32_t hit;
  } cases[] = {
      {kPointerMouse, 150, 150, 0},  // inside
      {kPointerMouse, 101, 150, 1},  // on the frame
      {kPointerMouse, 95, 150, 1},   // 7 out: the ring is at least 8 wide
      {kPointerMouse, 93, 150, 0},   // 9 out
      {kPointerTouch, 80, 150, 1},   // 22 out: within 8 + 16
      {kPointerTouch, 77, 150, 0},   // 25 out
      {kPointerTouch, 109, 150, 1},  // 7 inside the client edge: the ring is 32 wide
      {kPointerTouch, 110, 150, 0},
  };
  for (const Case& c : cases) {
    pointer_state().mode = c.mode;
    EXPECT_EQ(hit_window_frame(&w, c.x, c.y), c.hit) << c.mode << " " << c.x;
  }
  pointer_state().mode = kPointerMouse;
  set_state_flag(313);
  EXPECT_EQ(hit_window_frame(&w, 101, 150), 1);
  EXPECT_EQ(hit_window_frame(&w, 95, 150), 0);
  clear_state_flag(313);
  // Not sizeable, or without areas: never.
  w.tree->event_mode = 0;
  EXPECT_EQ(hit_window_frame(&w, 101, 150), 0);
  w.tree->handle = 0x40000;
  EXPECT_EQ(hit_window_frame(&w, 101, 150), 1);
  w.area_record = nullptr;
  EXPECT_EQ(hit_window_frame(&w, 101, 150), 0);
}

TEST_F(StackPaths, MouseInfoOverTheBackgroundAnswersZero) {
  int32_t out[5];
  platform::Injector in(*s.display);
  ASSERT_TRUE(in.move({600, 470}));
  EXPECT_EQ(mouse_info(0x1000, -1, kTaskA, out), 0);
  ASSERT_TRUE(in.move({50, 50}));
  EXPECT_EQ(mouse_info(0x1000, -1, kTaskA, out), 0x800001);  // no button: 0x800000 + the mouse mode
  EXPECT_EQ(out[0], getpid());
  EXPECT_EQ(out[1], int32_t(a_));
  EXPECT_EQ(out[3], 1);
  pointer_button_word() = 4;
  EXPECT_EQ(mouse_info(0x1000, -1, kTaskA, out), kButtonCodeRight);
}

// The object under the pointer whatever its type: an editor finds the
// object a double click is meant for by it.
TEST_F(StackPaths, MouseInfoNamesTheObjectUnderThePointerOfAnyType) {
  // On the heap: the server takes only trees at addresses it can check.
  std::vector<obj_rec> tree(6);
  tree[0] = trees_[0][0];
  struct Placed {
    int16_t type, name;
    int32_t x, y;
  } placed[] = {{QE_TEXT, 0, 150, -140}, {0, 12, 10, -40}, {QE_OK_BOX, QE_OK_NUMBER, 10, -80},
                {QE_GROUP_BOX, 7, 100, -60}};
  for (size_t i = 0; i < std::size(placed); ++i) {
    obj_rec& o = tree[i + 1];
    o.typ = placed[i].type, o.name = placed[i].name;
    o.x = placed[i].x, o.y = placed[i].y, o.width = 50, o.height = 20;
    o.refer_to_obj = o.refer_to_nr = -1;
  }
  tree[4].width = 60, tree[4].height = 40;
  tree[5].typ = QE_END_OF_TREE;
  window_stack()[1].tree = tree.data();
  // Screen points: window A's client starts at (20, 20); y grows downwards there.
  struct Case {
    const char* what;
    int32_t x, y, object;
  } cases[] = {
      {"a box", 40, 50, 12},
      {"a standard button", 40, 90, QE_OK_NUMBER},
      {"a group box", 150, 70, 7},
      {"the first object", 172, 152, 0},
      {"nothing", 100, 150, 0},
  };
  platform::Injector in(*s.display);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(in.move({c.x, c.y}));
    int32_t out[5];
    ASSERT_EQ(mouse_info(0x1000, -1, kTaskA, out), 0x800001);
    EXPECT_EQ(out[2] >> 16, c.object);
  }
}

TEST_F(StackPaths, AFullTrailIsReleasedAndStartedAgain) {
  ASSERT_TRUE(start_pointer_trail(1, 1, kButtonCodeLeft));
  for (int32_t i = 1; i < kTrailSamples; ++i) append_trail_sample(1, 1, i % 2 ? 0 : kButtonCodeLeft);
  EXPECT_EQ(pointer_trail().count, kTrailSamples);
  append_trail_sample(7, 8, kButtonCodeRight);
  EXPECT_EQ(pointer_trail().count, 1);
  EXPECT_EQ(pointer_trail().samples[0].x, 7);
  // A sample like the last one is not kept.
  append_trail_sample(7, 8, kButtonCodeRight);
  EXPECT_EQ(pointer_trail().count, 1);
}

TEST_F(StackPaths, TheReleaseOfASyntheticPressComesOnceTheButtonsAreUp) {
  synthetic_press() = {kTaskA, -34};
  pointer_button_word() = 4;
  int32_t x, y;
  ASSERT_TRUE(write_pointer_record(s.pointer_fifo, {kRecordRight, 50, server_y(50)}));
  pump_pointer_events(&x, &y, kPointerMouse);
  EXPECT_EQ(queued(kTaskA), 0);  // held
  ASSERT_TRUE(write_pointer_record(s.pointer_fifo, {0, 50, server_y(50)}));
  pump_pointer_events(&x, &y, kPointerMouse);
  EXPECT_EQ(queued(kTaskA), 0);  // a record came: not yet
  pump_pointer_events(&x, &y, kPointerMouse);
  EXPECT_EQ(queued(kTaskA), 1);  // -37
  EXPECT_EQ(synthetic_press().task, -1);
  pump_pointer_events(&x, &y, kPointerMouse);
  EXPECT_EQ(queued(kTaskA), 1);
}

TEST_F(StackPaths, AChangeOfTheButtonsActivatesTheWindowUnderThePointer) {
  last_active_window() = 0;
  int32_t x, y;
  ASSERT_TRUE(write_pointer_record(s.pointer_fifo, {kRecordLeft, 310, server_y(210)}));
  pump_pointer_events(&x, &y, kPointerMouse);
  const auto calls = calls_named("SetActiveWindow");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (std::vector<int64_t>{int64_t(b_), 1}));
  // Moves with the button held change nothing.
  ASSERT_TRUE(write_pointer_record(s.pointer_fifo, {kRecordLeft, 50, server_y(50)}));
  pump_pointer_events(&x, &y, kPointerMouse);
  EXPECT_EQ(calls_named("SetActiveWindow").size(), 1u);
}

TEST_F(StackPaths, TheDoubleClickWaitEndsWithTheTrailsTime) {
  ASSERT_TRUE(start_pointer_trail(50, server_y(50), kButtonCodeLeft));
  pointer_trail().samples[0].tick -= 1000;  // older than the double-click time
  int32_t left = -1, right = -1, middle = -1;
  pointer_button_word() = 1;
  EXPECT_FALSE(wait_double_click(50, server_y(50), &left, &right, &middle));
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 0);
  EXPECT_EQ(middle, 0);
  int32_t px = 50, py = server_y(50);
  EXPECT_EQ(wait_pointer_release(&px, &py, 0), 0);
}

}  // namespace
}  // namespace qe

namespace qe {
namespace {

TEST_F(StackPaths, AHeldTouchIsPendingOnlyWhileNoRecordWaits) {
  EXPECT_FALSE(touch_pending());  // the mouse
  pointer_state().mode = kPointerTouch;
  EXPECT_FALSE(touch_pending());  // no contact down
  touch_state().active_count = 1;
  EXPECT_TRUE(touch_pending());
  ASSERT_TRUE(write_pointer_record(s.pointer_fifo, {kRecordTouch | kRecordLeft, 50, server_y(50)}));
  EXPECT_FALSE(touch_pending());  // a new record is input again
  pointer_state().mode = kPointerMouse;
  EXPECT_FALSE(touch_pending());
}

}  // namespace
}  // namespace qe

namespace qe {
namespace {

TEST_F(StackPaths, APressOnTheSoftKeyboardIsNoPressOutsideTheModalWindow) {
  for (bool started : {true, false}) {
    SCOPED_TRACE(started ? "the keyboard the server started" : "a task only named so");
    remove_keyboard();
    form_open_calls().clear();
    const int32_t keyboard = add_keyboard(started);
    window_stack()[2].flags |= kWindowModal;
    set_state_flag(8);
    reset_pointer();
    press_at(150, 430);
    StackOp pass;
    const bool done = stack_pointer_path(pass) == PathEnd::Done;
    EXPECT_EQ(done, !started);
    EXPECT_EQ(calls_named("refocus_modal_window").size(), started ? 0u : 1u);
    EXPECT_EQ(pass.index, started ? keyboard : -1);
  }
}

TEST_F(StackPaths, APressOnTheFieldTheSoftKeyboardTypesIntoKeepsAPopupOpen) {
  // Window A holds an edit field with the focus; B is an open pop-up.
  obj_rec tree[3]{};
  tree[0] = trees_[0][0];
  tree[0].attr |= 0x100000;
  tree[1].typ = QE_ETEXT;
  tree[1].name = 5;
  tree[1].x = 10, tree[1].y = -40, tree[1].width = 50, tree[1].height = 20;  // screen x 30..79, y 40..59
  tree[2].typ = QE_END_OF_TREE;
  struct Case {
    const char* what;
    bool keyboard;
    int32_t x, y;  // the press on the screen
    bool closed;
  } cases[] = {
      {"the field, the keyboard shown", true, 40, 50, false},
      {"the field, no keyboard", false, 40, 50, true},
      {"beside the field, the keyboard shown", true, 120, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    remove_keyboard();
    if (c.keyboard) add_keyboard(true);
    window_rec& a = window_stack()[1];
    a.tree = tree;
    a.active_input = &tree[1];
    window_stack()[2].flags |= kWindowPopup;
    ASSERT_TRUE(s.display->set_focus(a_));
    test::task_events(kTaskB, test::Events::Take);
    reset_pointer();
    press_at(c.x, c.y);
    StackOp pass;
    (void)stack_pointer_path(pass);
    const window_rec* popup = find_window_by_handle(int32_t(b_));  // the press sorts the stack
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ((popup->flags & kWindowPopup) == 0, c.closed);
    EXPECT_EQ(test::task_events(kTaskB, test::Events::Take).size(), c.closed ? 1u : 0u);
  }
}

TEST_F(StackPaths, WhileTheSoftKeyboardIsServedAPressReachesAnyShownWindow) {
  struct Case {
    const char* what;
    bool keyboard_focused;
    bool shown;
    bool dispatched;
  } cases[] = {
      {"the keyboard served, the window shown", true, true, true},
      {"the keyboard served, the window not shown", true, false, false},
      {"another task served", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    remove_keyboard();
    add_keyboard(true);
    // Window A is not the top window of its task.
    window_rec& a = window_stack()[1];
    a.flags &= ~kWindowTaskTop;
    if (c.shown) a.tree->attr |= 0x100000;
    else a.tree->attr &= ~0x100000u;
    ASSERT_TRUE(s.display->set_focus(c.keyboard_focused ? k_ : b_));
    reset_pointer();
    press_at(50, 50);
    StackOp pass;
    const bool done = stack_pointer_path(pass) == PathEnd::Done;
    EXPECT_EQ(!done, c.dispatched);
    EXPECT_EQ(pass.index, 1);
  }
}

}  // namespace
}  // namespace qe

namespace qe {
namespace {

// Windows opened by the form code, with their own frames.
class StackScroll : public test::LayoutTest {
 protected:
  void TearDown() override {
    arrow_held = nullptr;
    test::LayoutTest::TearDown();
  }
};

// Where the arrow is let go.
int32_t g_arrow_x = 0, g_arrow_y = 0;

TEST_F(StackScroll, AScrollArrowIsPostedNamingTheFocusedObject) {
  // A window with scroll arrows up and down, drawn through its own buffer
  // so that the server's frame answers the press.
  const int32_t t = layout_tree(300, 200, {{QE_ETEXT, 10, -40, 50, 20}}, 0x1000);
  head(t)->elements = 0x40 | 0x80;
  const int32_t id = open(t);
  ASSERT_GT(id, 0);
  area_rec areas{};
  ASSERT_EQ(calc_window_areas(head(t), &areas), 0);
  const QeRect up = areas.rect[kAreaUp];
  ASSERT_GT(up.w, 0);
  g_arrow_x = up.x + up.w / 2, g_arrow_y = up.y + up.h / 2;
  arrow_held = [] { ASSERT_TRUE(write_pointer_record(screen_state().pointer_fifo, {0, g_arrow_x, g_arrow_y})); };
  for (bool focused : {true, false}) {
    SCOPED_TRACE(focused ? "an object with the focus" : "no object with the focus");
    window_rec* w = record(id);
    ASSERT_NE(w, nullptr);
    w->active_input = focused ? piece(t, 0) : nullptr;
    test::task_events(1, test::Events::Take);
    press(g_arrow_x, g_arrow_y);
    StackOp pass;
    if (stack_pointer_path(pass) == PathEnd::Post) stack_post(pass);
    std::vector<std::pair<int32_t, int32_t>> got;  // code, object named
    for (const raw_event& e : test::task_events(1, test::Events::Take))
      got.emplace_back(int16_t(e.w[0] & 0xffff), e.w[2]);
    const std::vector<std::pair<int32_t, int32_t>> want = {{-13, focused ? piece(t, 0)->name : -1}};
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace qe
