// Window keys typed through XTEST (xdotool) on an Xvfb of the test's own: a
// server program in a child process, a client with two windows that allow
// cycling, Ctrl+Tab giving the other one the focus and Alt+F4 asking to close.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display.h"
#include "server/core/command_table.h"
#include "server/core/focus_rules.h"
#include "server/core/main_loop.h"
#include "server/core/poll_input.h"
#include "server/core/server.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/x_probe_client.h"
#include "tests/server/server_support.h"
#include "tests/support/xvfb.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

enum ProbeQuestion : int32_t {
  kPlaceWindow = 0,  // tree arg[1] becomes 200 x 120 at (arg[2], 100)
  kTopWindow,        // the window of the topmost record
  kFocusWindow,      // the window that has the keyboard focus, -1
  kClientLeft,       // the screen position of window arg[1]'s client area
  kClientTop,
};

int32_t probe(qe::Call& call) {
  using namespace qe;
  switch (call.arg[0]) {
    case kPlaceWindow: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      head->x = head->design_rect[0] = call.arg[2];
      head->y = head->design_rect[1] = 100;
      head->width = head->design_rect[2] = 200;
      head->height = head->design_rect[3] = 120;
      return 0;
    }
    case kTopWindow: return window_stack().empty() ? -1 : window_stack().back().window;
    case kFocusWindow: {
      const window_rec* w = find_focus_window();
      return w ? w->window : -1;
    }
    case kClientLeft:
    case kClientTop: return qe::test::client_corner(call.arg[1], call.arg[0] == kClientLeft);
  }
  return -1;
}

QE_CHILD(key_windows_server) { qe::test::run_probe_server(probe); }

class KeyWindowsClient : public qe::test::XProbeClient {
 protected:
  void SetUp() override {
    start("kwc", "key_windows_server", "keywindowsclient", "keywindows");
    if (IsSkipped() || HasFatalFailure()) return;
  }
  // A window that allows cycling at x; its tree in *tree.
  static int open(int32_t x, int32_t* tree) {
    *tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    EXPECT_GE(*tree, 0);
    EXPECT_EQ(ask(kPlaceWindow, *tree, x), 0);
    const int window = qe_form_draw_ext(*tree, -1, 0x2);
    EXPECT_GT(window, 0);
    return window;
  }
  // A click on the window's client area gives it the keyboard.
  static void click(int window) {
    const int32_t left = ask(kClientLeft, window), top = ask(kClientTop, window);
    run_output({"xdotool", "mousemove", std::to_string(left + 100), std::to_string(top + 60), "click", "1"});
  }
  static bool focus_goes_to(int window) {
    for (int k = 0; k < 1000; ++k) {
      if (ask(kFocusWindow) == window) return true;
      usleep(10000);
    }
    return false;
  }

};

TEST_F(KeyWindowsClient, CtrlTabFocusesTheOtherWindowAndAltF4AsksToClose) {
  int32_t first_tree = -1, second_tree = -1;
  const int first = open(50, &first_tree);
  const int second = open(400, &second_tree);
  click(second);
  ASSERT_TRUE(focus_goes_to(second));
  drain(300);
  run_output({"xdotool", "key", "ctrl+Tab"});
  ASSERT_TRUE(focus_goes_to(first));
  run_output({"xdotool", "key", "ctrl+Tab"});
  ASSERT_TRUE(focus_goes_to(second));
  drain(200);
  run_output({"xdotool", "key", "alt+F4"});
  bool closing = false;
  for (int k = 0; k < 1000 && !closing; ++k) {
    Qe_event e;
    while (qe_read_event(&e) != -1) closing |= e.object == -8 && e.tree == second_tree;
    if (!closing) usleep(10000);
  }
  EXPECT_TRUE(closing);
  EXPECT_EQ(ask(kFocusWindow), second);  // asked only: the client decides
}

}  // namespace
