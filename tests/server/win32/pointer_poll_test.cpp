// The pointer as the display shows it, on the display in memory.
#include "server/win32/pointer_poll.h"

#include <gtest/gtest.h>

#include <vector>

#include "library/core/fifo.h"
#include "platform/input.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/win32/display_open.h"
#include "server/win32/touch_tables.h"

namespace qe {
namespace {

class PointerPoll : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<const char*> args = {"Sarvint9", "-ram", "-vga=800x600"};
    ASSERT_EQ(open_windows_display(int(args.size()), const_cast<char**>(args.data())), 0);
    ASSERT_NE(screen_state().pointer_fifo, nullptr);
    qe_fifo_init(screen_state().pointer_fifo, kPointerFifoSize);
    pointer_button_word() = 0;
    pointer_state() = PointerState{};
    reset_touch_state();
  }
  void TearDown() override {
    pointer_button_word() = 0;
    pointer_state() = PointerState{};
    pointer_position() = PointerPosition{};
    reset_touch_state();
    EXPECT_EQ(close_display(), 1);
  }
};

TEST_F(PointerPoll, ButtonsSetAtMostOneFlagLeftFirst) {
  platform::Injector in(*screen_state().display);
  struct Case {
    std::vector<platform::MouseButton> held;
    uint32_t expected;
  } cases[] = {
      {{}, 0},
      {{platform::MouseButton::Right}, 4},
      {{platform::MouseButton::Middle, platform::MouseButton::Right}, 2},
      {{platform::MouseButton::Left, platform::MouseButton::Middle}, 1},
  };
  for (const Case& c : cases) {
    for (auto b : c.held) ASSERT_TRUE(in.button(b, true));
    pointer_button_word() = 7;
    read_mouse_buttons();
    EXPECT_EQ(pointer_button_word(), c.expected);
    for (auto b : c.held) ASSERT_TRUE(in.button(b, false));
  }
}

TEST_F(PointerPoll, PositionIsFlippedUnlessContactsAreDown) {
  platform::Injector in(*screen_state().display);
  ASSERT_TRUE(in.move({30, 100}));
  int32_t x = 0, y = 0;
  EXPECT_EQ(pointer_screen_pos(&x, &y), 1);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 599 - 100);
  touch_enter(1, 0, 5, 5);
  pointer_position() = {5, 6};
  pointer_screen_pos(&x, &y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
}

TEST_F(PointerPoll, WaitingRecordsAndHeldButtonsSayWhatInputWaits) {
  EXPECT_EQ(poll_pointer_state(), kNoInput);
  pointer_button_word() = 1;
  EXPECT_EQ(poll_pointer_state(), kMouseInput);
  pointer_state().mode = kPointerTouch;
  EXPECT_EQ(poll_pointer_state(), kTouchInput);
  pointer_button_word() = 0;
  pointer_state().mode = kPointerMouse;
  void* fifo = screen_state().pointer_fifo;
  ASSERT_TRUE(write_pointer_record(fifo, {kRecordTouch | kRecordLeft, 1, 1}));
  EXPECT_EQ(poll_pointer_state(), kTouchInput);
  EXPECT_EQ(qe_fifo_info(fifo), kPointerRecordSize);  // looked at, not taken
  qe_fifo_init(fifo, kPointerFifoSize);
  ASSERT_TRUE(write_pointer_record(fifo, {kRecordRight, 1, 1}));
  EXPECT_EQ(poll_pointer_state(), kMouseInput);
}

}  // namespace
}  // namespace qe
