// Windows opened in this process with pointer records fed to the button fifo,
// for the frame, scrolling and press-wait procedures as the window stack
// calls them.
#pragma once
#include <gtest/gtest.h>

#include "library/core/fifo.h"
#include "server/core/main_loop.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/window_commands.h"
#include "tests/server/forms/form_open_fixture.h"

namespace qe::test {

class FrameTest : public FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    fifo_ = screen_state().pointer_fifo;
    ASSERT_TRUE(fifo_);
    qe_fifo_init(fifo_, kPointerFifoSize);
    pointer_state() = PointerState{};
    pointer_button_word() = 0;
  }
  void TearDown() override {
    if (fifo_) qe_fifo_init(fifo_, kPointerFifoSize);
    pointer_state() = PointerState{};
    pointer_button_word() = 0;
    pointer_position() = PointerPosition{};
    main_loop_hooks().poll_input = nullptr;
    FormOpen::TearDown();
  }
  void set_input_mode(int32_t mode) { pointer_state().mode = mode; }
  // A pointer record {buttons, x, y} (server coordinates).
  void feed(uint32_t state, int32_t x, int32_t y) { ASSERT_TRUE(write_pointer_record(fifo_, {state, x, y})); }
  void press(int32_t x, int32_t y) { feed(kRecordLeft, x, y); }
  void release(int32_t x, int32_t y) { feed(0, x, y); }
  // The pointer state as after the press was read.
  void held_at(int32_t x, int32_t y) {
    pointer_position().x = x, pointer_position().y = y;
    pointer_button_word() = 1;
    pointer_state().button_code = kButtonCodeLeft;
  }
  void* fifo_ = nullptr;
};

}  // namespace qe::test
