// The pointer pump over the button fifo and the fifos of the pointer modes.
#include "server/core/pointer_pump.h"

#include <gtest/gtest.h>

#include "library/core/fifo.h"
#include "server/core/pointer_input.h"
#include "server/win32/display_open.h"
#include "server/win32/touch_tables.h"

namespace qe {
namespace {

class PointerPump : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!screen_state().pointer_fifo) screen_state().pointer_fifo = qe_fifo_create(kPointerFifoSize);
    fifo = screen_state().pointer_fifo;
    qe_fifo_init(fifo, kPointerFifoSize);
    pointer_state() = PointerState{};
    pointer_button_word() = 0;
    reset_touch_state();
  }
  void TearDown() override {
    qe_fifo_init(fifo, kPointerFifoSize);
    pointer_state() = PointerState{};
    pointer_button_word() = 0;
    pointer_position() = PointerPosition{};
    for (int32_t mode : {kPointerMouse, kPointerTouch})
      if (void*& f = mode_fifo(mode)) {
        qe_fifo_free(f);
        f = nullptr;
      }
  }
  void put(uint32_t state, int32_t x, int32_t y) { ASSERT_TRUE(write_pointer_record(fifo, {state, x, y})); }
  void put_mode(int32_t mode, int32_t code, int32_t x, int32_t y) {
    void*& f = mode_fifo(mode);
    if (!f) f = qe_fifo_create(10 * kModeRecordSize);
    const mode_record r{x, y, 0, code, 0, 0, 0};
    ASSERT_EQ(qe_fifo_write(f, &r, sizeof r), kModeRecordSize);
  }
  void* fifo = nullptr;
};

TEST_F(PointerPump, RecordsWithTheSameButtonsGoInOneCall) {
  put(kRecordLeft, 10, 20);
  put(kRecordLeft, 11, 21);
  put(0, 12, 22);
  int32_t x = 0, y = 0;
  EXPECT_EQ(pump_pointer_events(&x, &y, kPointerThird), 1);
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 21);
  EXPECT_EQ(pointer_state().button_code, kButtonCodeLeft);
  EXPECT_EQ(qe_fifo_info(fifo), kPointerRecordSize);  // the release waits for the next call
  EXPECT_EQ(pump_pointer_events(&x, &y, kPointerThird), 0);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(pointer_button_word(), 0u);
  EXPECT_EQ(pump_pointer_events(&x, &y, kPointerThird), 0);  // nothing queued
}

TEST_F(PointerPump, WheelStepsAddUpAndTheTouchBitIsNoStep) {
  put(kRecordWheelAway, 5, 5);
  put(kRecordWheelAway | kRecordTouch, 5, 5);
  put(kRecordWheelToward, 5, 5);
  put(kRecordWheelToward, 5, 5);
  put(kRecordWheelToward, 5, 5);
  put(kRecordTouch, 5, 5);
  int32_t x, y;
  EXPECT_EQ(pump_pointer_events(&x, &y, kPointerThird), 0);
  EXPECT_EQ(pointer_state().wheel, -1);
  EXPECT_EQ(qe_fifo_info(fifo), 0);
}

TEST_F(PointerPump, AFullFifoDropsAWholeRecord) {
  for (int i = 0; i < kPointerFifoSize / kPointerRecordSize; ++i) put(0, i, i);
  EXPECT_FALSE(write_pointer_record(fifo, {kRecordLeft, 99, 99}));
  EXPECT_EQ(qe_fifo_info(fifo), kPointerFifoSize);
  // A fifo with 8 bytes free takes nothing of a 12-byte record.
  pointer_record r;
  ASSERT_EQ(qe_fifo_read(fifo, &r, 8), 8);
  EXPECT_FALSE(write_pointer_record(fifo, {kRecordLeft, 99, 99}));
  EXPECT_EQ(qe_fifo_info(fifo), kPointerFifoSize - 8);
  EXPECT_FALSE(write_pointer_record(nullptr, {0, 0, 0}));
}

TEST_F(PointerPump, ModeFifoReadsWhileTheCodeStaysAndIsFreedWhenEmpty) {
  put_mode(kPointerMouse, kButtonCodeRight, 1, 2);
  put_mode(kPointerMouse, kButtonCodeRight, 3, 4);
  put_mode(kPointerMouse, 0, 5, 6);
  int32_t x, y;
  EXPECT_EQ(pump_pointer_events(&x, &y, kPointerMouse), 1);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(pointer_button_word(), 4u);
  ASSERT_NE(mode_fifo(kPointerMouse), nullptr);
  EXPECT_EQ(pump_pointer_events(&x, &y, kPointerMouse), 0);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(mode_fifo(kPointerMouse), nullptr);
}

TEST_F(PointerPump, TouchWithoutContactsEndsTheLeftPress) {
  pointer_button_word() = 1;
  pointer_position() = {40, 50};
  int32_t x, y;
  EXPECT_EQ(pump_pointer_events(&x, &y, kPointerTouch), 0);
  EXPECT_EQ(pointer_button_word(), 0u);
  EXPECT_EQ(x, 40);
  pointer_button_word() = 1;
  touch_enter(1, 0, 40, 50);
  EXPECT_EQ(pump_pointer_events(&x, &y, kPointerTouch), 1);  // a contact is still down
}

TEST(PointerProtocol, WordPacksPositionAndButtons) {
  EXPECT_EQ(pointer_protocol_word(5, 3, 0), (3u << 14) | 5u);
  EXPECT_EQ(pointer_protocol_word(0x4001, 0, 1), (1u << 29) | 1u);  // x keeps 14 bits
  EXPECT_EQ(pointer_protocol_word(0, 0, 1 | 2), 3u << 29);
  EXPECT_EQ(pointer_protocol_word(0, 0, 4), 4u << 29);
  EXPECT_EQ(pointer_protocol_word(0, 0x4000, 0), 0u);  // y keeps 14 bits
}

}  // namespace
}  // namespace qe
