// The frame event procedure with pointer records fed as the window stack
// sees them: the system icon, held scroll arrows, the wheel over the client
// area, dragging a maximised window and dropping one at the top of the screen.
#include "server/forms/frame_events.h"

#include <gtest/gtest.h>

#include "server/win32/display_open.h"
#include "server/win32/window_proc.h"

#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "platform/input.h"
#include "server/core/api_area_server.h"
#include "server/core/event_queue.h"
#include "server/core/window_stack_op.h"
#include "server/forms/areas.h"
#include "server/forms/form_redraw.h"
#include "server/forms/frame_ops.h"
#include "server/forms/object_event.h"
#include "server/forms/window_records.h"
#include "server/core/tasks.h"
#include "server/render/sliders/scroll_bars.h"
#include "server/render/sliders/slider_events.h"
#include "server/core/standin_recording.h"
#include "server/objects/area_rec.h"
#include "tests/server/forms/layout_fixture.h"
#include "tests/server/protocol_lines.h"
#include "library/events/events.h"

using namespace qe;
using namespace qe::test;

namespace {

// The calls of window_stack_op, {mode, argument}, as its observer sees them.
std::vector<std::pair<int32_t, intptr_t>>& window_stack_op_calls() {
  static std::vector<std::pair<int32_t, intptr_t>> calls;
  return calls;
}

class FrameEvents : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    window_stack_op_observer() = [](int32_t mode, intptr_t argument) {
      window_stack_op_calls().emplace_back(mode, argument);
    };
  }
  void TearDown() override {
    pressed_frame_object = nullptr;
    pressed_frame_part = 0;
    window_stack_op_calls().clear();
    window_stack_op_observer() = nullptr;
    LayoutTest::TearDown();
  }
  // A frame at (100, 100), 200 x 150, with scroll arrows at the right and the
  // bottom of its client area and a system icon at the left of its caption.
  static area_rec frame() {
    area_rec a;
    clear_area_rec(&a);
    a.rect[kAreaObject] = {100, 100, 200, 150};
    a.rect[kAreaInner] = {104, 104, 192, 142};
    a.rect[kAreaCaption] = {104, 222, 192, 24};
    a.rect[kAreaClose] = {106, 225, 18, 18};
    a.rect[kAreaClient] = {104, 120, 176, 100};
    a.rect[kAreaUp] = {280, 204, 16, 16};
    a.rect[kAreaDown] = {280, 120, 16, 16};
    a.rect[kAreaLeft] = {104, 104, 16, 16};
    a.rect[kAreaRight] = {264, 104, 16, 16};
    return a;
  }
  int32_t run(area_rec& a, obj_rec* o, int32_t* x, int32_t* y, int32_t key = 0, int32_t* v = nullptr) {
    int32_t vv = v ? *v : 0, h = 0;
    const int32_t r = FrameEventProc(&a, o, 100, &vv, 100, &h, x, y, key, 0);
    if (v) *v = vv;
    return r;
  }
  int32_t screen_h() { return screen_state().height_1 + 1; }
};

TEST_F(FrameEvents, ADoubleClickOnTheSystemIconCloses) {
  const int32_t t = layout_tree(200, 150, {});
  obj_rec* window = head(t);
  window->attr |= 0x1000;  // drawn through its own buffer: the server's frame answers
  window->elements = 0x2 | 0x10;
  area_rec a = frame();
  int32_t x = 115, y = 233;
  held_at(x, y);
  release(x, y);
  press(x, y);
  release(x, y);
  ProtocolLines protocol;
  EXPECT_EQ(run(a, window, &x, &y), kEventClose);
  const std::vector<std::string> trace = event_proc_lines(protocol.lines());
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_TRUE(is_event_line(trace[0], "\x0c" "FrameEventProc()")) << trace[0];
  EXPECT_TRUE(is_event_line(trace[1], "\x9d" "FrameEventProc() = -8")) << trace[1];

  held_at(x, y);
  release(x, y);
  EXPECT_EQ(run(a, window, &x, &y), -1);  // a single click does nothing
}

TEST_F(FrameEvents, FrameButtonsCountWhenReleasedInside) {
  const int32_t t = layout_tree(200, 150, {});
  obj_rec* window = head(t);
  window->attr |= 0x1000;
  window->elements = 0x2 | 0x4 | 0x2000;
  area_rec a = frame();
  a.rect[kAreaMinimise] = {230, 225, 18, 18};
  a.rect[kAreaMaximise] = {250, 225, 18, 18};
  a.rect[kAreaClose] = {270, 225, 20, 18};
  // The button procedure follows a press only while the window is open.
  window_rec open;
  open.tree = window;
  window_stack().push_back(open);
  struct Case {
    int32_t x, y;
    int32_t release_x;
    int32_t result;
  } cases[] = {{279, 233, 279, kEventClose}, {259, 233, 259, kEventMaximized}, {239, 233, 239, kEventMinimized},
               {279, 233, 150, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    int32_t x = c.x, y = c.y;
    held_at(x, y);
    release(c.release_x, c.y);
    EXPECT_EQ(run(a, window, &x, &y), c.result);
    EXPECT_EQ(pressed_frame_part, 0);
  }
}

TEST_F(FrameEvents, HeldArrowsArePublishedAndDrawnBackWhenLeft) {
  const int32_t t = layout_tree(200, 150, {{QE_L_BOX, 10, -100, 100, 50}});
  obj_rec* list = piece(t, 0);
  list->elements = 0x100 | 0x800;
  struct Case {
    int32_t x, y;
    int32_t code, part;
  } cases[] = {{288, 212, -13, 64}, {288, 128, -14, 128}, {112, 112, -11, 512}, {272, 112, -12, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    area_rec a = frame();
    int32_t x = c.x, y = c.y;
    held_at(x, y);
    EXPECT_EQ(run(a, list, &x, &y), c.code);
    EXPECT_EQ(pressed_frame_part, c.part);
    EXPECT_EQ(pressed_frame_object, list);
    // The pointer slides off the arrow with the button held.
    feed(kRecordLeft, 200, 170);
    scroll_arrow_calls().clear();
    standin_recording() = true;
    EXPECT_EQ(run(a, list, &x, &y), -1);
    standin_recording() = false;
    EXPECT_EQ(scroll_arrow_calls().size(), 1u);
    EXPECT_EQ(pressed_frame_part, 0);
    EXPECT_EQ(pressed_frame_object, nullptr);
  }
}

// The window's owner scrolls by the arrow's code: the frame must neither move
// the position itself nor wait at either end for the button to come up.
TEST_F(FrameEvents, ArrowsAnswerAtEitherEndAndLeaveThePositionAlone) {
  const int32_t t = layout_tree(200, 150, {{QE_L_BOX, 10, -100, 100, 50}});
  obj_rec* list = piece(t, 0);
  list->elements = 0x100 | 0x800;
  struct Case {
    int32_t x, y, v, code;
  } cases[] = {{288, 212, 0, -13}, {288, 128, 100, -14}, {288, 128, 5, -14}, {112, 112, 0, -11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " at " << c.v);
    area_rec a = frame();
    int32_t x = c.x, y = c.y, v = c.v;
    held_at(x, y);
    EXPECT_EQ(run(a, list, &x, &y, 0, &v), c.code);
    EXPECT_EQ(v, c.v);
  }
}

TEST_F(FrameEvents, TheWheelOverTheClientAreaMovesByThree) {
  const int32_t t = layout_tree(200, 150, {});
  obj_rec* window = head(t);
  window->elements = 0;  // no 0x100: the wheel is not an arrow
  area_rec a = frame();
  struct Case {
    int32_t key, v, result, v_after;
  } cases[] = {{kKeyWheelUp, 5, -13, 2}, {kKeyWheelUp, 1, -13, 0}, {kKeyWheelDown, 5, -14, 8}, {0, 5, -17, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    int32_t x = 150, y = 150, v = c.v;
    held_at(x, y);
    EXPECT_EQ(run(a, window, &x, &y, c.key, &v), c.result);
    EXPECT_EQ(v, c.v_after);
  }
  // With 0x100 the wheel works the up arrow.
  window->elements = 0x100;
  int32_t x = 150, y = 150, v = 5;
  pointer_button_word() = 0;
  EXPECT_EQ(run(a, window, &x, &y, kKeyWheelUp, &v), -13);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(pressed_frame_part, 64);
}

TEST_F(FrameEvents, FailedPreconditionsGiveMinusOne) {
  const int32_t t = layout_tree(200, 150, {});
  area_rec a = frame();
  int32_t x = 150, y = 150, v = 0, h = 0;
  held_at(x, y);
  EXPECT_EQ(FrameEventProc(nullptr, head(t), 1, &v, 1, &h, &x, &y, 0, 0), -1);
  EXPECT_EQ(FrameEventProc(&a, nullptr, 1, &v, 1, &h, &x, &y, 0, 0), -1);
  set_state_flag(75);
  EXPECT_EQ(FrameEventProc(&a, head(t), 1, &v, 1, &h, &x, &y, 0, 0), -1);
  clear_state_flag(75);
  // A press outside the frame is not the frame's.
  x = 20, y = 20;
  EXPECT_EQ(FrameEventProc(&a, head(t), 1, &v, 1, &h, &x, &y, 0, 0), -1);
  // Nothing to handle: no button, key or input.
  pointer_button_word() = 0;
  x = 150, y = 150;
  EXPECT_EQ(FrameEventProc(&a, head(t), 1, &v, 1, &h, &x, &y, 0, 0), -1);
}

TEST_F(FrameEvents, AMaximisedWindowLeavesTheTopBandBeforeItIsRestored) {
  const int32_t t = layout_tree(200, 150, {});
  obj_rec* window = head(t);
  const int32_t id = open(t);
  ASSERT_GT(id, 0);
  // The opening's own activation comes before any press.
  screen_state().display->deliver_events(window_proc());
  window->handle |= 0x201;
  window->elements = 0x4;
  window->attr |= 0x40 | 0x800;  // a frame of the server's own: the whole window drags
  window_rec* w = record(id);
  w->normal_w = 200, w->normal_h = 150;
  area_rec a;
  ASSERT_EQ(calc_window_areas(window, &a), 0);
  const int32_t top = screen_h();
  // Dragged within 20 pixels of the top and let go there: nothing.
  int32_t x = 300, y = top - 5;
  held_at(150, 150);
  feed(kRecordLeft, x, top - 5);
  feed(kRecordLeft, x, top - 10);
  release(x, top - 10);
  x = 150, y = 150;
  EXPECT_EQ(run(a, window, &x, &y), -1);
  EXPECT_TRUE(window_stack_op_calls().empty());

  // Below the band it is restored with its centre under the pointer.
  held_at(150, 150);
  feed(kRecordLeft, 300, top - 5);
  feed(kRecordLeft, 300, top - 60);
  release(320, top - 60);
  x = 150, y = 150;
  EXPECT_EQ(run(a, window, &x, &y), kEventMove);
  ASSERT_FALSE(window_stack_op_calls().empty());
  EXPECT_EQ(window_stack_op_calls()[0].first, 10);  // manage_window -29 asks the stack
  EXPECT_EQ(w->normal_x, 300 - 100);
  EXPECT_EQ(w->normal_y + w->normal_h, top - 60 + 10);
}

TEST_F(FrameEvents, DroppingAtTheTopRowMaximisesWithAMouseOnly) {
  struct Case {
    int32_t mode;
    int32_t result;
    bool asked;
  } cases[] = {{kPointerMouse, kEventMaximized, true}, {kPointerThird, kEventMove, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const int32_t t = layout_tree(200, 150, {});
    obj_rec* window = head(t);
    ASSERT_GT(open(t), 0);
    window->handle |= 0x201;
    window->elements = 0x4;
    window->attr |= 0x800;
    area_rec a;
    ASSERT_EQ(calc_window_areas(window, &a), 0);
    window_stack_op_calls().clear();
    set_input_mode(c.mode);
    held_at(150, 150);
    feed(kRecordLeft, 400, screen_h() - 1);
    release(400, screen_h() - 1);
    int32_t x = 150, y = 150;
    EXPECT_EQ(run(a, window, &x, &y), c.result);
    EXPECT_EQ(!window_stack_op_calls().empty(), c.asked);
  }
}

TEST_F(FrameEvents, AWindowInAnEventModeTakesPressesItsOwnWay) {
  const int32_t t = layout_tree(200, 150, {});
  obj_rec* window = head(t);
  const int32_t id = open(t);
  ASSERT_GT(id, 0);
  window->attr |= 0x1000;
  window->elements = 0x10 | 0x1000;
  window->event_mode = 1;
  set_window_event_mode(window);
  area_rec a = frame();
  a.rect[kAreaMenu] = {104, 200, 176, 20};
  struct Case {
    const char* what;
    int32_t x, y;
    int32_t result;
  } cases[] = {{"inside", 150, 150, kEventWindowInside}, {"menu line", 150, 210, kEventMenuLine},
               {"outside", 20, 20, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t x = c.x, y = c.y;
    held_at(x, y);
    if (c.result == -1) pointer_button_word() = 0, pointer_state().button_code = 0;
    EXPECT_EQ(run(a, window, &x, &y, 0), c.result);
  }
  // A resize of such a window is not returned: it runs on, and when it ends
  // the task hears -10 with the tree's new rectangle, whatever the window's
  // structure word.
  window->structur = 2;
  platform::Injector inject(*screen_state().display);
  const platform::Rect client = *screen_state().display->client_rect(platform::WindowId(id));
  ASSERT_TRUE(inject.move({client.right - 2, client.top + 40}));
  ASSERT_TRUE(inject.button(platform::MouseButton::Left, true));
  task_module* m = server_area().module(1);
  const long before = m->events.fifo.used;
  int32_t x = 299, y = 150;
  held_at(x, y);
  EXPECT_EQ(run(a, window, &x, &y, 0), -1);
  EXPECT_EQ(m->events.fifo.used, before);
  ASSERT_TRUE(inject.move({client.right + 28, client.top + 40}));
  ASSERT_TRUE(inject.button(platform::MouseButton::Left, false));
  for (int i = 0; i < 100 && m->events.fifo.used == before; ++i) (void)screen_state().loop->wait(10, window_proc());
  ASSERT_EQ(m->events.fifo.used, before + 48);
  const auto* fifo = reinterpret_cast<const unsigned char*>(&m->events.fifo) + QE_FIFO_HEADER_SIZE;
  const raw_event e = raw_event_load(fifo + size_t(before));
  EXPECT_EQ(int16_t(e.w[0] & 0xffff), kEventSize);
  EXPECT_EQ(e.w[2], QE_RAW_LONG_FORM);
  const window_rec* w = find_window_by_handle(id);
  ASSERT_TRUE(w);
  EXPECT_EQ(e.w[4], w->x);
  EXPECT_EQ(e.w[5], w->y);
  EXPECT_EQ(e.w[8], int32_t(client.width()) + 30);
  EXPECT_EQ(e.w[9], int32_t(client.height()));
  window_event_mode = 0;
}

// In an event mode the caption's double click is the task's (an editor opens
// the window's dialog on it): a move code with the double click noted. A
// single click there moves nothing and reports nothing.
TEST_F(FrameEvents, AnEventModesCaptionDoubleClickIsReported) {
  const int32_t t = layout_tree(200, 150, {});
  obj_rec* window = head(t);
  ASSERT_GT(open(t), 0);
  window->attr |= 0x1000;
  window->elements = 0x10;
  window->event_mode = 1;
  set_window_event_mode(window);
  area_rec a = frame();
  int32_t x = 200, y = 233;
  event_position().doubleclick = 0;
  held_at(x, y);
  release(x, y);
  press(x, y);
  release(x, y);
  EXPECT_EQ(run(a, window, &x, &y), -21);
  EXPECT_EQ(event_position().doubleclick, 1);

  event_position().doubleclick = 0;
  x = 200, y = 233;
  held_at(x, y);
  release(x, y);
  EXPECT_EQ(run(a, window, &x, &y), -1);
  EXPECT_EQ(event_position().doubleclick, 0);
  window_event_mode = 0;
}

TEST_F(FrameEvents, APointerCaptureEndsUnlessAShownPopupHoldsIt) {
  const int32_t t = layout_tree(200, 150, {});
  obj_rec* window = head(t);
  const int32_t id = open(t);
  ASSERT_GT(id, 0);
  window->elements = 0;
  area_rec a = frame();
  platform::Display& d = *screen_state().display;
  struct Case {
    const char* what;
    bool popup;
    platform::WindowId after;
  } cases[] = {{"a capture of the window", false, 0}, {"the shown popup's", true, platform::WindowId(id)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(d.capture_pointer(platform::WindowId(id)));
    window_proc_state().popup_capture = c.popup ? platform::WindowId(id) : 0;
    int32_t x = 150, y = 150, v = 5;
    held_at(x, y);
    EXPECT_EQ(run(a, window, &x, &y, kKeyWheelUp, &v), -13);
    EXPECT_EQ(d.capture(), c.after);
  }
  window_proc_state().popup_capture = 0;
  d.release_capture();
}

TEST_F(FrameEvents, EventModeThreeRedrawsTheFormsOnceForAPressThatIsNoResize) {
  struct Case {
    const char* what;
    int32_t x, y;
    bool held;
    int32_t redrawn_before;
    int32_t result;
    bool closed;
  } cases[] = {{"inside, held", 150, 150, true, 0, kEventWindowInside, true},
               {"inside, redrawn for this press already", 150, 150, true, 1, kEventWindowInside, false},
               {"outside", 20, 20, false, 0, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t t = layout_tree(200, 150, {});
    obj_rec* window = head(t);
    const int32_t id = open(t);
    ASSERT_GT(id, 0);
    window->attr |= 0x1000;
    window->elements = 0x10;
    window->event_mode = 3;
    set_window_event_mode(window);
    dispatch_state().redraw_once = c.redrawn_before;
    area_rec a = frame();
    int32_t x = c.x, y = c.y;
    held_at(x, y);
    if (!c.held) pointer_button_word() = 0, pointer_state().button_code = 0;
    if (!c.held) main_loop_hooks().poll_input = [] { return 1; };
    EXPECT_EQ(run(a, window, &x, &y, 0), c.result);
    EXPECT_EQ(find_window_by_handle(id) == nullptr, c.closed);
    if (c.closed) {
      EXPECT_EQ(dispatch_state().redraw_once, 1);
      const TaskForms& f = task_forms(current_task());
      EXPECT_EQ(f.saved[0], int16_t(drawing_state().origin_x));
      EXPECT_EQ(f.saved[1], int16_t(drawing_state().origin_y));
    } else {
      (void)form_redraw(id);
    }
    main_loop_hooks().poll_input = nullptr;
  }
  dispatch_state().redraw_once = 0;
  window_event_mode = 0;
}

}  // namespace
