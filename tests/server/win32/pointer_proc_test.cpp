// Pointer events of the memory display through the window procedure: the
// 12-byte pointer records, capture, the wheel codes and touch contacts.
#include "server/win32/pointer_proc.h"

#include <gtest/gtest.h>

#include <vector>

#include "library/core/fifo.h"
#include "platform/input.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/window_stack.h"
#include "server/forms/frame_events.h"
#include "server/forms/rubber_band.h"
#include "server/forms/window_records.h"
#include "server/objects/lookup.h"
#include "server/render/draw_state.h"
#include "server/objects/object.h"
#include "server/win32/display_open.h"
#include "server/win32/keyboard.h"
#include "server/win32/window_proc.h"
#include "server/win32/windows.h"
#include "server/win32/touch_tables.h"
#include "server/forms/standin_form_open.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/win32/window_proc_fixture.h"

namespace qe {
namespace {

using platform::MouseButton;
using platform::Rect;

class PointerProc : public test::ObjectModel {
 protected:
  void SetUp() override {
    test::ObjectModel::SetUp();
    run_task_as(kTask);
    const char* args[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_windows_display(3, const_cast<char**>(args), nullptr), 0);
    qe_fifo_init(s.pointer_fifo, kPointerFifoSize);
    window_stack().clear();
    window_stack().push_back(window_rec{});
    window_stack()[0].window = int32_t(s.server_window);
    a_ = add_window(0, 10);
    reset();
  }
  void TearDown() override {
    reset();
    window_stack().clear();
    EXPECT_EQ(close_display(), 1);
    test::ObjectModel::TearDown();
  }
  void reset() {
    pointer_proc_state() = PointerProcState{};
    pointer_button_word() = 0;
    pointer_state() = PointerState{};
    pointer_position() = PointerPosition{};
    reset_touch_state();
    keyboard_state() = KeyboardState{};
  }
  platform::WindowId add_window(int i, int32_t at) {
    return test::stack_plain_window(trees_[i], int16_t(i + 1), kTask, Rect::from_xywh(at, at, 200, 150));
  }
  // Delivers what the injector queued to the window procedure.
  void deliver() { s.display->deliver_events(window_proc()); }
  std::vector<pointer_record> records() {
    std::vector<pointer_record> out;
    pointer_record r;
    while (qe_fifo_read(s.pointer_fifo, &r, sizeof r) == long(sizeof r)) out.push_back(r);
    return out;
  }
  int32_t server_y(int32_t screen_y) const { return s.height_1 - screen_y; }

  static constexpr int32_t kTask = 1;
  ScreenState& s = screen_state();
  obj_rec trees_[2][2]{};
  platform::WindowId a_ = 0;
};

TEST_F(PointerProc, AClickWritesAPressAndAReleaseWithTheCaptureBetween) {
  platform::Injector in(*s.display);
  ASSERT_TRUE(in.move({50, 60}));
  deliver();
  qe_fifo_init(s.pointer_fifo, kPointerFifoSize);
  ASSERT_TRUE(in.button(MouseButton::Left, true));
  deliver();
  EXPECT_EQ(s.display->capture(), a_);
  EXPECT_EQ(qe_fifo_info(s.pointer_fifo), kPointerRecordSize);
  // The bytes as they lie in the fifo: little-endian words.
  uint8_t raw[12];
  ASSERT_EQ(qe_fifo_read(s.pointer_fifo, raw, 12), 12);
  const uint8_t press[12] = {0x00, 0x00, 0x01, 0x00, 50, 0, 0, 0, uint8_t(server_y(60)), uint8_t(server_y(60) >> 8), 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(raw, raw + 12), std::vector<uint8_t>(press, press + 12));
  EXPECT_EQ(pointer_proc_state().pressed_key, kButtonCodeLeft);
  ASSERT_TRUE(in.button(MouseButton::Left, false));
  deliver();
  const auto after = records();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].state, 0u);
  EXPECT_EQ(after[0].x, 50);
  EXPECT_EQ(after[0].y, server_y(60));
  EXPECT_EQ(s.display->capture(), platform::kNoWindow);
  EXPECT_EQ(pointer_proc_state().last_key, kButtonCodeLeft);
  EXPECT_EQ(pointer_proc_state().pressed_key, 0);
}

TEST_F(PointerProc, TheButtonsGiveTheirStateBitsAndKeys) {
  platform::Injector in(*s.display);
  ASSERT_TRUE(in.move({70, 70}));
  deliver();
  struct Case {
    MouseButton button;
    uint32_t state;
    int32_t key;
  } cases[] = {{MouseButton::Left, kRecordLeft, kButtonCodeLeft},
               {MouseButton::Right, kRecordRight, kButtonCodeRight},
               {MouseButton::Middle, kRecordMiddle, kButtonCodeMiddle}};
  for (const Case& c : cases) {
    qe_fifo_init(s.pointer_fifo, kPointerFifoSize);
    ASSERT_TRUE(in.button(c.button, true));
    ASSERT_TRUE(in.button(c.button, false));
    deliver();
    const auto r = records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].state, c.state);
    EXPECT_EQ(r[1].state, 0u);
    EXPECT_EQ(pointer_proc_state().last_key, c.key);
  }
}

TEST_F(PointerProc, AWheelNotchMarksOneRecordAndHandsTheKeyRingItsCode) {
  platform::Injector in(*s.display);
  ASSERT_TRUE(in.move({20, 30}));
  deliver();
  qe_fifo_init(s.pointer_fifo, kPointerFifoSize);
  ASSERT_TRUE(in.wheel(platform::kWheelDelta));
  deliver();
  ASSERT_TRUE(in.move({21, 30}));
  deliver();
  const auto r = records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].state, kRecordWheelAway);
  EXPECT_EQ(r[1].state, 0u);
  EXPECT_TRUE(key_pending());
  std::vector<int32_t> codes(kKeyRingEntries + 1);
  codes.resize(size_t(drain_key_ring(codes.data())));
  EXPECT_EQ(codes, std::vector<int32_t>{kKeyWheelAway});
  ASSERT_TRUE(in.wheel(-platform::kWheelDelta));
  deliver();
  EXPECT_EQ(records().at(0).state, kRecordWheelToward);
  EXPECT_EQ(drain_key_ring(codes.data()), 1);
  EXPECT_EQ(codes[0], kKeyWheelToward);
}

TEST_F(PointerProc, ARecordThatDoesNotFitIsDroppedWhole) {
  platform::Injector in(*s.display);
  // 9 records leave 12 bytes: one more fits, the next does not.
  const uint8_t filler[9 * 12] = {};
  ASSERT_EQ(qe_fifo_write(s.pointer_fifo, filler, sizeof filler), long(sizeof filler));
  ASSERT_TRUE(in.move({15, 15}));
  ASSERT_TRUE(in.move({16, 15}));
  deliver();
  EXPECT_EQ(qe_fifo_info(s.pointer_fifo), 10 * kPointerRecordSize);
  const auto r = records();
  EXPECT_EQ(r.back().x, 15);
}

TEST_F(PointerProc, APressOnAWindowThatOwnsAnotherIsDropped) {
  const platform::WindowId b = add_window(1, 40);
  WindowRecords& wr = window_records();
  wr.records[wr.count].window = a_;
  wr.records[wr.count].owner = a_;
  wr.records[wr.count + 1].window = b;
  wr.records[wr.count + 1].owner = a_;
  wr.count += 2;
  s.display->set_focus(b);
  platform::Event e;
  e.type = platform::EventType::PointerButton;
  e.window = a_;
  e.button = MouseButton::Left;
  e.down = true;
  e.activating = true;
  e.screen = {15, 15};
  qe_fifo_init(s.pointer_fifo, kPointerFifoSize);
  window_proc().on_event(e);
  EXPECT_EQ(qe_fifo_info(s.pointer_fifo), 0);
  // Without activation the same press is written.
  e.activating = false;
  window_proc().on_event(e);
  EXPECT_EQ(qe_fifo_info(s.pointer_fifo), kPointerRecordSize);
  wr.records[wr.count - 1] = {};
  wr.records[wr.count - 2] = {};
  wr.count -= 2;
}

TEST_F(PointerProc, TwoContactsSpreadingToTwiceTheirDistanceZoomTwice) {
  platform::Injector in(*s.display);
  ASSERT_TRUE(in.touch_down(1, {100, 100}));
  ASSERT_TRUE(in.touch_down(2, {200, 100}));
  deliver();
  ASSERT_EQ(touch_state().active_count, 2);
  ASSERT_TRUE(in.touch_move(1, {50, 100}));
  ASSERT_TRUE(in.touch_move(2, {250, 100}));
  deliver();
  EXPECT_EQ(touch_state().gesture.zoom, 20000);
  EXPECT_EQ(touch_state().current_zoom, 20000);
  EXPECT_NE(touch_state().current_gesture, nullptr);
  // Records carry the touch bit; only the primary contact writes them.
  for (const pointer_record& r : records()) {
    EXPECT_NE(r.state & kRecordTouch, 0u);
    EXPECT_NE(r.x, 200);
    EXPECT_NE(r.x, 250);
  }
}

TEST_F(PointerProc, LiftingThePrimaryOfTwoContactsKeepsTheButtonDownUntilItLeaves) {
  platform::Event e;
  e.type = platform::EventType::Touch;
  e.window = a_;
  auto touch = [&](uint16_t id, platform::TouchPhase phase, int32_t x) {
    e.touch_id = id;
    e.touch_phase = phase;
    e.screen = {x, 50};
    window_proc().on_event(e);
  };
  touch(1, platform::TouchPhase::Enter, 30);
  touch(1, platform::TouchPhase::Down, 30);
  touch(2, platform::TouchPhase::Enter, 90);
  touch(2, platform::TouchPhase::Down, 90);
  qe_fifo_init(s.pointer_fifo, kPointerFifoSize);
  touch(1, platform::TouchPhase::Up, 30);
  auto r = records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].state, kRecordLeft | kRecordTouch);
  EXPECT_EQ(pointer_button_word() & 1u, 1u);
  touch(1, platform::TouchPhase::Leave, 30);
  EXPECT_EQ(touch_state().active_count, 1);
  EXPECT_EQ(touch_state().current_gesture, nullptr);
  // The remaining contact is the primary now; its release ends the press.
  touch(2, platform::TouchPhase::Up, 90);
  r = records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].state, kRecordTouch);
  EXPECT_EQ(pointer_button_word() & 1u, 0u);
}

TEST_F(PointerProc, MouseInputWhileContactsAreDownAndAnEleventhContactAreIgnored) {
  platform::Injector in(*s.display);
  ASSERT_TRUE(in.touch_down(1, {40, 40}));
  deliver();
  qe_fifo_init(s.pointer_fifo, kPointerFifoSize);
  platform::Event e;
  e.type = platform::EventType::PointerButton;
  e.window = a_;
  e.button = MouseButton::Right;
  e.down = true;
  e.screen = {60, 60};
  window_proc().on_event(e);
  EXPECT_EQ(qe_fifo_info(s.pointer_fifo), 0);
  for (uint16_t id = 2; id <= 10; ++id) {
    e = {};
    e.type = platform::EventType::Touch;
    e.window = a_;
    e.touch_id = id;
    e.touch_phase = platform::TouchPhase::Enter;
    e.screen = {id * 10, 100};
    window_proc().on_event(e);
  }
  ASSERT_EQ(touch_state().active_count, kMaxTouchPointers);
  e.touch_id = 11;
  window_proc().on_event(e);
  EXPECT_EQ(touch_state().active_count, kMaxTouchPointers);
  EXPECT_EQ(touch_index(11), -1);
  e.touch_phase = platform::TouchPhase::Update;
  qe_fifo_init(s.pointer_fifo, kPointerFifoSize);
  window_proc().on_event(e);
  EXPECT_EQ(qe_fifo_info(s.pointer_fifo), 0);
}

TEST_F(PointerProc, WindowAtPointPrefersTheLastPointerWindow) {
  EXPECT_EQ(window_at_point(15, server_y(15)), int32_t(a_));
  EXPECT_EQ(window_at_point(600, server_y(470)), 0);
  pointer_proc_state().last_window = a_;
  EXPECT_EQ(window_at_point(600, server_y(470)), int32_t(a_));
}

}  // namespace
}  // namespace qe

namespace qe {
namespace {

TEST_F(PointerProc, EveryPressIsHitTestedBeforeItsRecord) {
  for (MouseButton b : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
    pointer_position() = PointerPosition{};
    qe_fifo_init(s.pointer_fifo, kPointerFifoSize);
    platform::Event e;
    e.type = platform::EventType::PointerButton;
    e.window = a_;
    e.button = b;
    e.down = true;
    e.screen = {25, 30};
    window_proc().on_event(e);
    // The hit test puts the pointer at the press before any pump ran.
    EXPECT_EQ(pointer_position().x, 25) << int(b);
    EXPECT_EQ(pointer_position().y, server_y(30)) << int(b);
    EXPECT_EQ(qe_fifo_info(s.pointer_fifo), kPointerRecordSize) << int(b);
    e.down = false;
    window_proc().on_event(e);
  }
}

}  // namespace
}  // namespace qe

namespace qe {
namespace {

TEST_F(PointerProc, ARightPressOnTheMenuBarBesideItsObjectsIsAWorkAreaEvent) {
  auto queued = [] { return server_area().module(kTask)->events.fifo.used / 48; };
  platform::Event e;
  e.type = platform::EventType::PointerButton;
  e.window = a_;
  e.button = MouseButton::Right;
  e.down = true;
  e.area = platform::PointerArea::MenuBar;
  e.screen = {25, 15};
  // A window object without handle bits hears nothing.
  window_proc().on_event(e);
  EXPECT_EQ(queued(), 0);
  e.down = false;
  window_proc().on_event(e);
  trees_[0][0].handle = 0x1;
  form_open_calls().clear();
  e.down = true;
  window_proc().on_event(e);
  EXPECT_EQ(queued(), 1);  // -20 with the right button's code
  EXPECT_EQ(calls_named("refocus_modal_window").size(), 1u);
  // The release over no menu object posts nothing more; nor does a press
  // in the client area.
  e.down = false;
  window_proc().on_event(e);
  e.area = platform::PointerArea::Client;
  e.down = true;
  window_proc().on_event(e);
  EXPECT_EQ(queued(), 1);
  e.down = false;
  window_proc().on_event(e);
}

}  // namespace
}  // namespace qe

namespace qe {
namespace {

platform::Event button_event(platform::WindowId w, MouseButton b, bool down, platform::Point at,
                             platform::PointerArea area = platform::PointerArea::Client) {
  platform::Event e;
  e.type = platform::EventType::PointerButton;
  e.window = w;
  e.button = b;
  e.down = down;
  e.screen = at;
  e.area = area;
  return e;
}

TEST_F(PointerProc, LeftAndMiddlePressesOnTheMenuBarWriteNoRecordAndRefocusTheModalWindow) {
  const platform::WindowId b = add_window(1, 40);
  for (MouseButton button : {MouseButton::Left, MouseButton::Middle}) {
    SCOPED_TRACE(int(button));
    // Another window's capture ends; the shown popup's stays.
    for (const bool popup : {false, true}) {
      window_proc_state().popup_capture = popup ? b : platform::kNoWindow;
      capture_pointer(b);
      form_open_calls().clear();
      qe_fifo_init(s.pointer_fifo, kPointerFifoSize);
      window_proc().on_event(button_event(a_, button, true, {25, 15}, platform::PointerArea::MenuBar));
      EXPECT_EQ(qe_fifo_info(s.pointer_fifo), 0);
      EXPECT_EQ(pointer_button_word(), 0u);
      EXPECT_EQ(calls_named("refocus_modal_window").size(), 1u);
      EXPECT_EQ(s.display->capture(), popup ? b : platform::kNoWindow);
      (void)s.display->release_capture();
    }
  }
  window_proc_state().popup_capture = platform::kNoWindow;
}

TEST_F(PointerProc, PressesAndLeftReleasesElsewhereCloseTheFocusedPopup) {
  const platform::WindowId popup = add_window(1, 300);
  auto queued = [] { return server_area().module(kTask)->events.fifo.used / 48; };
  platform::Injector in(*s.display);
  struct Case {
    const char* name;
    MouseButton button;
    bool down;
    bool copy_shown;  // a window's move copy follows the pointer
    int32_t closes;
  } cases[] = {
      {"left press", MouseButton::Left, true, false, 1},
      {"right press", MouseButton::Right, true, false, 1},
      {"middle press", MouseButton::Middle, true, false, 1},
      {"left release", MouseButton::Left, false, false, 1},
      {"left release under a move copy", MouseButton::Left, false, true, 0},
      {"right release", MouseButton::Right, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_rec* p = find_window_by_handle(int32_t(popup));
    ASSERT_NE(p, nullptr);
    p->flags |= kWindowPopup;
    ASSERT_TRUE(s.display->set_focus(popup));
    ASSERT_TRUE(in.move({15, 15}));  // over the other window
    deliver();
    if (c.copy_shown) set_state_flag(197);
    const int32_t before = queued();
    window_proc().on_event(button_event(a_, c.button, c.down, {15, 15}));
    clear_state_flag(197);
    EXPECT_EQ(queued() - before, c.closes);  // -8 to the popup's task
    EXPECT_EQ((p->flags & kWindowPopup) == 0, c.closes == 1);
    if (c.down) window_proc().on_event(button_event(a_, c.button, false, {15, 15}));
  }
}

TEST_F(PointerProc, ALeftPressErasesARubberBandStillDrawn) {
  const Rect client = *s.display->client_rect(a_);
  auto screen = [&] {
    s.display->flush();
    auto shot = s.display->read_screen(client);
    std::vector<uint32_t> out;
    for (int32_t y = 0; shot && y < shot->height(); ++y)
      for (int32_t x = 0; x < shot->width(); ++x) out.push_back(shot->pixel({x, y}));
    return out;
  };
  const int16_t mode = server_draw_mode;
  server_draw_mode = 1;  // XOR over the screen
  const auto clean = screen();
  set_state_flag(61);
  new_window_rect = {client.left + 20, s.height_1 - client.top - 80, 60, 50};
  draw_rubber_band(0, 0, 0, nullptr, 0, 1);
  ASSERT_NE(screen(), clean);
  window_proc().on_event(button_event(a_, MouseButton::Left, true, {client.left + 5, client.top + 5}));
  EXPECT_EQ(screen(), clean);
  EXPECT_FALSE(test_state_flag(61));
  window_proc().on_event(button_event(a_, MouseButton::Left, false, {client.left + 5, client.top + 5}));
  forget_rubber_band();
  new_window_rect = {-1, -1, -1, -1};
  server_draw_mode = mode;
}

TEST_F(PointerProc, ACancelledModeWhileWindowsAreDrawnAsksForTheModalRefocus) {
  platform::Event cancel;
  cancel.type = platform::EventType::PortMessage;
  cancel.message.message = kWmCancelMode;
  platform::Event lost;
  lost.type = platform::EventType::CaptureLost;
  lost.window = a_;
  struct Case {
    const char* name;
    platform::Event event;
    uint32_t buttons;
    bool drawing;  // state flag 15
    bool refocus;
  } cases[] = {
      {"cancel-mode message", cancel, 0, true, true},
      {"cancel-mode message, nothing drawn", cancel, 0, false, false},
      {"capture taken under a held button", lost, 1, true, true},
      {"capture ended with the buttons up", lost, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pointer_button_word() = c.buttons;
    if (c.drawing) set_state_flag(15);
    window_proc().on_event(c.event);
    EXPECT_EQ(test_state_flag(162) != 0, c.refocus);
    clear_state_flag(15);
    clear_state_flag(162);
  }
  pointer_button_word() = 0;
}

}  // namespace
}  // namespace qe
