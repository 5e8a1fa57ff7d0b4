// Pressing buttons in this process: the pressed look while the pointer stays
// on, the minimum press time, auto-repeat, radio groups, switches and a
// pinch that starts on a button.
#include "server/forms/button_event.h"

#include "server/core/standin_recording.h"
#include "tests/server/forms/press_fixture.h"
#include "tests/server/protocol_lines.h"

using namespace qe;
using namespace qe::test;

namespace {

constexpr int32_t kButton = 10, kOther = 11;
constexpr int32_t L = kButtonCodeLeft;

class ButtonPress : public Pressing {
 protected:
  obj_rec* one_button(uint32_t handle = 0x9) {
    return window({{QE_BTEXT, kButton, {20, -60, 80, 30}, handle}, {QE_BTEXT, kOther, {150, -60, 80, 30}, 0x9}});
  }
  std::vector<int32_t> states_of(int32_t number) {
    std::vector<int32_t> out;
    for (auto [n, s] : button_drawings())
      if (n == number) out.push_back(s);
    return out;
  }
};

TEST_F(ButtonPress, AClickOnAButtonWithAnEventModeStaysPressedForTheMinimumTime) {
  ASSERT_TRUE(one_button());
  obj(kButton)->event_mode = 1;
  auto [x, y] = on(kButton);
  script({{10, x, y, 0}});
  ProtocolLines protocol;
  const uint32_t start = qe_get_ticks();
  EXPECT_EQ(press(x, y), kButton);
  EXPECT_GE(qe_get_ticks() - start, 400u);
  EXPECT_EQ(states_of(kButton), (std::vector<int32_t>{kDrawPressed, kDrawNormal}));
  const std::vector<std::string> trace = event_proc_lines(protocol.lines());
  ASSERT_FALSE(trace.empty());
  EXPECT_TRUE(is_event_line(trace.front(), "\x0c" "ObjectEventProc()")) << trace.front();
  EXPECT_TRUE(is_event_line(trace.back(), "\x9d" "ObjectEventProc() = 10")) << trace.back();
}

// The drawing states are a record for tests: the server keeps none.
TEST_F(ButtonPress, APressNotesNoDrawingStatesUnlessATestRecords) {
  ASSERT_TRUE(one_button());
  standin_recording() = false;
  auto [x, y] = on(kButton);
  script({{10, x, y, 0}});
  EXPECT_EQ(press(x, y), kButton);
  EXPECT_TRUE(button_drawings().empty());
}

TEST_F(ButtonPress, SlidingOffDrawsItNormalAndSlidingBackPressedAgain) {
  ASSERT_TRUE(one_button());
  auto [x, y] = on(kButton);
  std::vector<uint32_t> on_it, off, back;
  script({{30, x + 200, y, L}, {90, x, y, L}, {150, x + 200, y, L}, {200, x + 200, y, 0}});
  at(15, [&] { on_it = picture(); });
  at(60, [&] { off = picture(); });
  at(120, [&] { back = picture(); });
  EXPECT_EQ(press(x, y), -1);
  EXPECT_EQ(states_of(kButton),
            (std::vector<int32_t>{kDrawPressed, kDrawNormal, kDrawPressed, kDrawNormal, kDrawNormal}));
  const auto normal = picture();
  ASSERT_FALSE(normal.empty());
  EXPECT_NE(on_it, normal) << "pressed, it looks pressed";
  EXPECT_EQ(off, normal) << "off the button it looks normal";
  EXPECT_EQ(back, on_it) << "back on it, it looks pressed again";
  EXPECT_TRUE(take_events().empty());
}

TEST_F(ButtonPress, AnAutoRepeatButtonRepeatsWhileHeldAndIsDrawnNormalAfter) {
  ASSERT_TRUE(one_button(0x9 | 0x100));
  auto [x, y] = on(kButton);
  script({{700, x, y, 0}});
  std::vector<uint32_t> hits;
  std::vector<uint32_t> held;
  at(500, [&] { held = picture(); });
  int32_t r = press(x, y);
  // The window stack hands the held press over again and again.
  while (r == kButton) {
    hits.push_back(qe_get_ticks() - start_);
    r = ObjectEventProc(tree(), x, y, kKeyMouseLeft);
  }
  EXPECT_EQ(r, -1);
  ASSERT_GE(hits.size(), 4u);
  EXPECT_GE(hits[0], 300u);
  EXPECT_LT(hits[0], 600u);
  const double mean = double(hits.back() - hits[0]) / double(hits.size() - 1);
  EXPECT_GE(mean, 45.0);
  EXPECT_LE(mean, 150.0);
  EXPECT_FALSE(pressed_state().pending);
  EXPECT_EQ(states_of(kButton).back(), kDrawNormal);
  EXPECT_NE(picture(), held) << "released, it looks normal again";
}

TEST_F(ButtonPress, TheActiveRadioMemberIsDrawnActiveAndNotSelectedAgain) {
  ASSERT_TRUE(window({{QE_BTEXT, kButton, {20, -60, 80, 30}, 0x9 | 0x800},
                      {QE_BTEXT, kOther, {150, -60, 80, 30}, 0x9 | 0x800}}));
  obj(kButton)->group = obj(kOther)->group = 1;
  obj(kButton)->stat = 0x2;
  auto [x, y] = on(kButton);
  script({{20, x, y, 0}});
  EXPECT_EQ(press(x, y), kButton);
  ASSERT_FALSE(states_of(kButton).empty());
  EXPECT_EQ(states_of(kButton).front(), kDrawActiveRadio);
  EXPECT_EQ(obj(kButton)->stat & 0x2, 0x2);
  EXPECT_TRUE(objects_called("redraw_obj").empty()) << "no member was switched";

  reset_state();
  auto [ox, oy] = on(kOther);
  script({{20, ox, oy, 0}});
  EXPECT_EQ(press(ox, oy), kOther);
  EXPECT_EQ(states_of(kOther).front(), kDrawPressed);
  EXPECT_EQ(obj(kOther)->stat & 0x2, 0x2);
  EXPECT_EQ(obj(kButton)->stat & 0x2, 0);
}

TEST_F(ButtonPress, ASwitchTogglesOnEveryClickInside) {
  ASSERT_TRUE(window({{QE_SWITCH, kButton, {20, -60, 80, 30}, 0x9}}));
  auto [x, y] = on(kButton);
  for (uint8_t expected : {uint8_t(0x2), uint8_t(0)}) {
    reset_state();
    script({{20, x, y, 0}});
    EXPECT_EQ(press(x, y), kButton);
    EXPECT_EQ(obj(kButton)->stat & 0x2, expected);
  }
  reset_state();
  script({{20, x + 300, y, L}, {40, x + 300, y, 0}});
  EXPECT_EQ(press(x, y), -1);
  EXPECT_EQ(obj(kButton)->stat & 0x2, 0) << "released outside: unchanged";
}

TEST_F(ButtonPress, APinchStartingOnAButtonGoesToTheGestureHandler) {
  ASSERT_TRUE(one_button());
  pointer_state().mode = kPointerTouch;
  auto [x, y] = on(kButton);
  at(30, [] {
    gesture_state().pinch_ratio = 15000;
    gesture_state().touch_contacts = 2;
  });
  script({{60, x, y, 0}});
  ProtocolLines protocol;
  EXPECT_EQ(press(x, y, kKeyTouch), -1);
  const std::vector<std::string> trace = protocol.lines();
  auto has = [&](const std::string& text) {
    return std::any_of(trace.begin(), trace.end(), [&](const std::string& l) { return is_event_line(l, text); });
  };
  EXPECT_TRUE(has("DoGestureEvent()"));
  EXPECT_TRUE(has("\x9d" "ButtonEventProc() = 0"));
  EXPECT_TRUE(take_events().empty());
}

TEST_F(ButtonPress, AnotherObjectBeingPressedRefusesTheButton) {
  ASSERT_TRUE(one_button());
  pressed_state().pressed = obj(kOther);
  ButtonLook look;
  EXPECT_EQ(ButtonEventProc({0, 0, 10, 10}, obj(kButton), look, -1, 0), -1);
  EXPECT_TRUE(button_drawings().empty());
  pointer_button_word() = kButtonLeft;
  release_pressed_object();
  EXPECT_EQ(pressed_state().pressed, obj(kOther)) << "held: still pressed";
  pointer_button_word() = 0;
  release_pressed_object();
  EXPECT_EQ(pressed_state().pressed, nullptr) << "every button up: let go";
  EXPECT_EQ(ButtonEventProc({0, 0, 10, 10}, nullptr, look, -1, 0), -1);
}

TEST_F(ButtonPress, ImageAndDialogueButtonsActivateToo) {
  ASSERT_TRUE(window({{QE_BICON, 20, {20, -60, 80, 30}}, {QE_OK_BOX, QE_OK_NUMBER, {150, -60, 80, 30}}}));
  for (int32_t number : {20, int32_t(QE_OK_NUMBER)}) {
    SCOPED_TRACE(number);
    reset_state();
    auto [x, y] = on(number);
    script({{20, x, y, 0}});
    EXPECT_EQ(press(x, y), number);
    EXPECT_EQ(states_of(number).front(), kDrawPressed);
  }
}

}  // namespace
