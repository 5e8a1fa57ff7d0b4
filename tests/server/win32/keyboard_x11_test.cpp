// Keys typed through XTEST (xdotool) on an Xvfb of the test's own, read from
// the key ring as the server's key codes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "server/core/core_tables.h"
#include "server/core/window_stack.h"
#include "server/win32/display_open.h"
#include "server/win32/keyboard.h"
#include "server/win32/window_proc.h"
#include "tests/support/xvfb.h"

namespace qe {
namespace {

class X11Keyboard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = new test::Xvfb(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    auto d = platform::display_open_x11(xvfb_->display().c_str());
    ASSERT_TRUE(d);
    const char* args[] = {"Sarvint9"};
    ASSERT_EQ(open_windows_display(1, const_cast<char**>(args), std::move(d)), 0);
    init_core_tables();
    keyboard_state() = KeyboardState{};
    window_stack().clear();
    ScreenState& s = screen_state();
    const platform::WindowId w =
        s.display->create_window(platform::Rect::from_xywh(0, 0, 200, 200), platform::WindowKind::Normal);
    s.display->show(w, platform::ShowCommand::Show);
    while (s.loop->wait(50, window_proc()) > 0) {
    }
    s.display->set_focus(w);
    while (s.loop->wait(50, window_proc()) > 0) {
    }
    drain();
  }
  void TearDown() override {
    if (!xvfb_->ok()) return;
    keyboard_state() = KeyboardState{};
    window_stack().clear();
    EXPECT_EQ(close_display(), 1);
  }
  static std::vector<int32_t> drain() {
    std::vector<int32_t> codes(kKeyRingEntries + 1);
    codes.resize(size_t(drain_key_ring(codes.data())));
    return codes;
  }
  // Types with xdotool and collects the codes until `want` arrived (or 3 s).
  std::vector<int32_t> type(const std::vector<std::string>& keys, size_t want) {
    std::vector<std::string> argv{"xdotool", "key"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    test::run_output(argv);
    std::vector<int32_t> got;
    ScreenState& s = screen_state();
    for (int waited = 0; got.size() < want && waited < 3000; waited += 20) {
      s.loop->wait(20, window_proc());
      for (int32_t c : drain()) got.push_back(c);
    }
    s.loop->wait(30, window_proc());
    for (int32_t c : drain()) got.push_back(c);
    return got;
  }
  static test::Xvfb* xvfb_;
};
test::Xvfb* X11Keyboard::xvfb_ = nullptr;

TEST_F(X11Keyboard, TypedKeysGiveTheirCodes) {
  struct Case {
    std::vector<std::string> keys;
    std::vector<int32_t> codes;
  } cases[] = {
      {{"shift+Home"}, {0x840001, 0x40000}},
      {{"alt+x"}, {0x10078}},
      {{"Alt_L"}, {0x10000}},
      {{"ctrl+Tab"}, {0x20009, 0x20000}},
      {{"ctrl+shift+Tab"}, {0x2001D, 0x20000}},
      {{"shift+Tab"}, {29}},
      {{"Delete"}, {127}},
      {{"ctrl+Delete"}, {0x2007F}},
      {{"ctrl+F12"}, {0x40000C}},
      {{"a"}, {'a'}},
  };
  for (const Case& c : cases) EXPECT_EQ(type(c.keys, c.codes.size()), c.codes) << c.keys[0];
}

}  // namespace
}  // namespace qe
