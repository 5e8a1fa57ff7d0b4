// The frame of window_stack_op: the refocus request, the producer reset,
// the close of mode 4 and what its posting keeps back.
#include <gtest/gtest.h>

#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_op.h"
#include "server/forms/button_event.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/lists/lists.h"
#include "server/objects/resources.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/task_events.h"

namespace qe {
namespace {

class WindowStackOp : public test::ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    run_task_as(kTask);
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
  void TearDown() override {
    event_sources() = EventSources{};
    pressed_state() = PressedState{};
    pointer_button_word() = 0;
    pointer_state() = PointerState{};
    test::ObjectModel::TearDown();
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

TEST_F(WindowStackOp, PostingFollowsTheHeldObjectAndTheNamedDestination) {
  // Held: an auto-repeat press the button object keeps.
  event_sources().object_held = [] { return pressed_state().pending; };
  constexpr int32_t L = kButtonCodeLeft, M = kButtonCodeMiddle, R = kButtonCodeRight;
  struct Case {
    const char* what;
    bool held;
    int32_t code, dest_name;
    int32_t start_button, last_code;
    uint32_t buttons;
    int32_t queued;   // entries written
    bool marked;      // the queue marked without an entry: code -1 posted
    bool released;    // the hold ended
  } cases[] = {
      {"an object event", false, 5, -1, L, L, 0, 1, false, false},
      {"nothing produced", false, -1, -1, L, L, 0, 0, false, false},
      {"nothing produced, a destination named", false, -1, 7, L, L, 0, 0, false, false},
      {"a drop: an event with its destination named", false, 5, 7, L, L, 0, 1, false, false},
      {"held, nothing produced, a destination named", true, -1, 7, L, M, 1, 0, true, true},
      {"held, nothing produced", true, -1, -1, L, M, 1, 0, false, false},
      {"held, the same button", true, 5, -1, L, L, 1, 0, false, false},
      {"held, another button", true, 5, -1, L, M, 2, 1, false, true},
      {"held, a resize", true, -10, -1, L, M, 2, 0, false, false},
      {"held right button let go", true, 5, -1, R, R, 0, 1, false, true},
      {"held right button still down", true, 5, -1, R, R, 4, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::task_events(kTask, test::Events::Take);
    server_area().module(kTask)->events.flag = 0;
    pressed_state().pending = c.held;
    pointer_button_word() = c.buttons;
    pointer_state().last_code = c.last_code;
    StackOp op;
    op.index = 1;
    op.code = c.code;
    op.dest_name = c.dest_name;
    op.start_button = c.start_button;
    stack_post(op);
    EXPECT_EQ(queued(), c.queued);
    EXPECT_EQ(server_area().module(kTask)->events.flag == 1, c.marked);
    EXPECT_EQ(pressed_state().pending, c.held && !c.released);
    if (c.released) {
      EXPECT_EQ(op.dest_name, -1);
    }
  }
}

// An object event of a list carries the list's current line and memory
// position, and once the line and double click its operations reported.
TEST_F(WindowStackOp, AListEventTakesTheListsRegisters) {
  const int32_t t = make_tree({QE_L_BOX});
  obj_rec* list = find_obj(t, 0);
  const char16_t* lines[] = {u"a", u"b", u"c", u"d", u"e"};
  ListSource src;
  src.array = lines;
  src.count = 5;
  ASSERT_EQ(set_list(list, src, 0, {}, 0), 0);
  list_rec& l = rsc().lists[list->structur];
  l.current = 3;
  l.cur_col = 2;
  struct Case {
    int32_t line, doubleclick;
    int32_t source_pos, doubleclick_bit;
  } cases[] = {{-1, 0, -1, 0}, {4, 0, 4, 0}, {1, int32_t(0x80000001u), 1, 1}};
  for (const Case& c : cases) {
    (void)test::task_events(kTask, test::Events::Take);
    event_position().line = c.line;
    event_position().doubleclick = c.doubleclick;
    StackOp op;
    op.index = 1;
    op.code = 0;
    op.list = list;
    stack_post(op);
    const auto events = test::task_events(kTask, test::Events::Take);
    ASSERT_EQ(events.size(), 1u) << c.line;
    EXPECT_EQ(events[0].w[5], 2 << 16 | 3) << "memory position and current line";
    EXPECT_EQ(int16_t(events[0].w[8] & 0xffff), c.source_pos) << c.line;
    EXPECT_EQ(events[0].w[1] & 1, c.doubleclick_bit) << c.line;
    EXPECT_EQ(event_position().line, -1) << "reported once";
    EXPECT_EQ(event_position().doubleclick, 0);
  }
}

// The window's own codes carry the double click of the press: a double
// click on the work area or the caption is what opens an editor's window
// dialog. A move is never posted, a caption's double click is.
TEST_F(WindowStackOp, TheWindowsOwnCodesCarryTheDoubleClick) {
  struct Case {
    const char* what;
    int32_t code, doubleclick;
    size_t posted;
    int16_t posted_code;
    int32_t doubleclick_bit;
  } cases[] = {
      {"a click on the work area", -17, 0, 1, -20, 0},
      {"a double click on the work area", -17, 1, 1, -20, 1},
      {"an editing mode's work-area click", -20, 1, 1, -20, 1},
      {"a move of the caption", -21, 0, 0, 0, 0},
      {"a double click on the caption", -21, 1, 1, -21, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (void)test::task_events(kTask, test::Events::Take);
    event_position().doubleclick = c.doubleclick;
    StackOp op;
    op.index = 1;
    op.code = c.code;
    stack_post(op);
    const auto events = test::task_events(kTask, test::Events::Take);
    ASSERT_EQ(events.size(), c.posted);
    if (c.posted) {
      EXPECT_EQ(int16_t(events[0].w[0] & 0xffff), c.posted_code);
      EXPECT_EQ(events[0].w[1] & 1, c.doubleclick_bit);
      EXPECT_EQ(event_position().doubleclick, 0) << "reported once";
    }
    event_position().doubleclick = 0;
  }
}

// What a request served during the wait of mode 4 does to the stack.
void (*g_during_wait)() = nullptr;

TEST_F(WindowStackOp, ModeFourClosesTheWindowItChoseAfterTheWait) {
  constexpr int32_t kOther = 2;
  run_task_as(kOther);
  const std::vector<window_rec> below = window_stack();
  window_rec chosen = window_stack()[1];
  chosen.window = 3002;
  chosen.task = kOther;
  struct Case {
    const char* what;
    void (*change)();
    int32_t result;
    int32_t closes_other, closes_own;  // -8 events queued for each task
  } cases[] = {
      {"nothing changes", [] {}, -8, 1, 0},
      {"the window below closes", [] { window_stack().erase(window_stack().begin() + 1); }, -8, 1, 0},
      {"a window opens below",
       [] {
         window_rec w = window_stack()[1];
         w.window = 3003;
         window_stack().insert(window_stack().begin() + 1, w);
       },
       -8, 1, 0},
      {"the chosen window closes", [] { window_stack().pop_back(); }, -1, 0, 0},
  };
  event_sources().pump_pointer = [] {
    g_during_wait();
    pointer_button_word() = 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_stack() = below;
    window_stack().push_back(chosen);
    g_during_wait = c.change;
    pointer_button_word() = kButtonLeft;
    EXPECT_EQ(window_stack_op(kStackClose, 2), c.result);
    EXPECT_EQ(test::task_events(kOther, test::Events::Take).size(), size_t(c.closes_other));
    EXPECT_EQ(test::task_events(kTask, test::Events::Take).size(), size_t(c.closes_own));
  }
}

}  // namespace
}  // namespace qe
