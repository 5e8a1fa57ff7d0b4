// The input poll: which pointer procedure reads what waits, and the pump
// through the active procedure.
#include "server/core/poll_input.h"

#include <gtest/gtest.h>

#include "library/core/fifo.h"
#include "server/core/core_tables.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/window_stack.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/touch_tables.h"
#include "server/core/request_loop.h"
#include "platform/input.h"
#include "tests/server/objects/object_fixture.h"

namespace qe {
namespace {

class PollInput : public test::ObjectModel {
 protected:
  void SetUp() override {
    test::ObjectModel::SetUp();
    const char* args[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_windows_display(3, const_cast<char**>(args), nullptr), 0);
    init_core_tables();
    qe_fifo_init(s.pointer_fifo, kPointerFifoSize);
    while (read_input_record() != -1) {
    }
    reset();
  }
  void TearDown() override {
    reset();
    window_stack().clear();
    EXPECT_EQ(close_display(), 1);
    test::ObjectModel::TearDown();
  }
  void reset() {
    pointer_button_word() = 0;
    pointer_state() = PointerState{};
    pointer_position() = PointerPosition{};
    pointer_proc_state() = PointerProcState{};
    reset_touch_state();
  }
  ScreenState& s = screen_state();
};

TEST_F(PollInput, TheProcedureFollowsWhatWaits) {
  EXPECT_FALSE(poll_input());  // nothing waits
  // A key record: the third procedure.
  ASSERT_TRUE(write_input_record(0x41, -1, -1));
  EXPECT_TRUE(poll_input());
  EXPECT_EQ(pointer_mode(), kPointerThird);
  EXPECT_EQ(read_input_record(), 0x41);
  // A mouse record: back to the mouse procedure.
  ASSERT_TRUE(write_pointer_record(s.pointer_fifo, {kRecordLeft, 10, 10}));
  EXPECT_TRUE(poll_input());
  EXPECT_EQ(pointer_mode(), kPointerMouse);
  qe_fifo_init(s.pointer_fifo, kPointerFifoSize);
  // A touch record: the touch procedure, unless the left button is held
  // under the mouse procedure.
  pointer_button_word() = 1;
  ASSERT_TRUE(write_pointer_record(s.pointer_fifo, {kRecordLeft | kRecordTouch, 10, 10}));
  EXPECT_TRUE(poll_input());
  EXPECT_EQ(pointer_mode(), kPointerMouse);
  pointer_button_word() = 0;
  EXPECT_TRUE(poll_input());
  EXPECT_EQ(pointer_mode(), kPointerTouch);
  qe_fifo_init(s.pointer_fifo, kPointerFifoSize);
  // A held button is input by itself.
  pointer_button_word() = 4;
  EXPECT_TRUE(poll_input());
}

TEST_F(PollInput, ReadPointerPosPumpsThroughTheActiveProcedure) {
  ASSERT_TRUE(write_pointer_record(s.pointer_fifo, {kRecordLeft, 30, 40}));
  ASSERT_TRUE(write_pointer_record(s.pointer_fifo, {0, 31, 41}));
  int32_t x = 0, y = 0;
  EXPECT_EQ(read_pointer_pos(&x, &y), 1);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  EXPECT_EQ(read_pointer_pos(&x, &y), 0);
  EXPECT_EQ(x, 31);
  // No procedure: the position as it is, nothing pumped.
  ASSERT_TRUE(write_pointer_record(s.pointer_fifo, {kRecordLeft, 50, 60}));
  pointer_state().mode = 7;
  EXPECT_EQ(read_pointer_pos(&x, &y), 0);
  EXPECT_EQ(x, 31);
  EXPECT_EQ(qe_fifo_info(s.pointer_fifo), kPointerRecordSize);
}

}  // namespace
}  // namespace qe

namespace qe {
namespace {

TEST_F(PollInput, TheGesturePumpReadsUntilTheButtonGoesUp) {
  ASSERT_TRUE(write_pointer_record(s.pointer_fifo, {kRecordLeft, 50, 50}));
  ASSERT_TRUE(write_pointer_record(s.pointer_fifo, {0, 50, 50}));
  gesture_pump_requested() = true;
  run_gesture_pump();
  EXPECT_FALSE(gesture_pump_requested());
  EXPECT_FALSE(serving_states().gesture_pump);
  EXPECT_EQ(pointer_button_word() & 7u, 0u);
  EXPECT_EQ(qe_fifo_info(s.pointer_fifo), 0);
  // Without a button held it ends at once.
  gesture_pump_requested() = true;
  run_gesture_pump();
  EXPECT_FALSE(gesture_pump_requested());
}

}  // namespace
}  // namespace qe

namespace qe {
namespace {

// A click's release ends the capture its press took. Taken back by the top
// window, it would route the next press there, away from a window opened
// meanwhile (a dialog a double click opens): that press was lost.
TEST_F(PollInput, AReleasedClickLeavesNoCaptureForTheNextWindow) {
  auto& stack = window_stack();
  stack.assign(1, window_rec{});
  auto open = [&](platform::Rect r) {
    const platform::WindowId id = s.display->create_window(r, platform::WindowKind::Normal);
    s.display->show(id, platform::ShowCommand::Show);
    window_rec w;
    w.window = int32_t(id);
    stack.push_back(w);
    return id;
  };
  auto drain = [] { (void)poll_input(); };
  platform::Injector in(*s.display);
  const platform::WindowId first = open(platform::Rect::from_xywh(20, 20, 200, 150));
  ASSERT_TRUE(in.move({60, 60}));
  ASSERT_TRUE(in.button(platform::MouseButton::Left, true));
  drain();
  EXPECT_EQ(s.display->capture(), first) << "a press captures its window";
  ASSERT_TRUE(in.button(platform::MouseButton::Left, false));
  drain();
  EXPECT_EQ(s.display->capture(), platform::kNoWindow) << "the release ends it";

  const platform::WindowId second = open(platform::Rect::from_xywh(300, 200, 200, 150));
  ASSERT_TRUE(in.move({350, 250}));
  ASSERT_TRUE(in.button(platform::MouseButton::Left, true));
  drain();
  EXPECT_EQ(pointer_proc_state().last_window, second);
  EXPECT_EQ(s.display->capture(), second);
  ASSERT_TRUE(in.button(platform::MouseButton::Left, false));
  drain();
}

}  // namespace
}  // namespace qe
