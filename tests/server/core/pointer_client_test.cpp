// Pointer input from X to a client's form: a server program in a child
// process on an Xvfb of the test's own, pressed on through xdotool (XTEST),
// with the main loop's input step running the window stack.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display.h"
#include "server/core/command_table.h"
#include "server/core/main_loop.h"
#include "server/core/poll_input.h"
#include "server/core/server.h"
#include "server/core/window_stack.h"
#include "server/forms/standin_form_open.h"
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
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

enum ProbeQuestion : int32_t {
  kSetSize = 0,  // tree arg[1] becomes arg[2] x arg[3] at (100, 100)
  kPlace,        // object arg[2] of tree arg[1]: at (10, -30), 60 x 20, selectable when arg[3]
  kClientLeft,   // the screen position of window arg[1]'s client area
  kClientTop,
  kAddFlags,     // window flags of window arg[1] |= arg[2]
  kModalFlag,    // state flag 8 := arg[1]
  kRefocusCalls,
  kStackSize,
  kMoveTree,     // tree arg[1] at (arg[2], 100)
  kPointerX,     // the pointer as the server reads it, screen coordinates
  kPointerY,
};

int32_t probe(qe::Call& call) {
  using namespace qe;
  ScreenState& s = screen_state();
  switch (call.arg[0]) {
    case kSetSize:
    case kMoveTree: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      if (call.arg[0] == kMoveTree) {
        head->x = head->design_rect[0] = call.arg[2];
        return 0;
      }
      place_form_head(head, call.arg[2], call.arg[3]);
      return 0;
    }
    case kPlace: {
      obj_rec* o = find_obj(call.arg[1], call.arg[2]);
      if (!o) return -1;
      o->x = 10, o->y = -30, o->width = 60, o->height = 20;
      o->attr &= ~0x100u;
      if (call.arg[3]) o->handle |= 0x1;
      else o->handle &= ~0x1u;
      return 0;
    }
    case kClientLeft:
    case kClientTop: return qe::test::client_corner(call.arg[1], call.arg[0] == kClientLeft);
    case kAddFlags: {
      window_rec* w = find_window_by_handle(call.arg[1]);
      if (!w) return -1;
      w->flags |= uint32_t(call.arg[2]);
      return 0;
    }
    case kModalFlag:
      return call.arg[1] ? set_state_flag(8) : clear_state_flag(8);
    case kRefocusCalls:
      return int32_t(calls_named("refocus_modal_window").size());
    case kStackSize:
      return int32_t(window_stack().size());
    case kPointerX:
    case kPointerY: {
      if (!s.display) return -1;
      const platform::Point p = s.display->pointer_position();
      return call.arg[0] == kPointerX ? p.x : p.y;
    }
  }
  return -1;
}

QE_CHILD(pointer_server) { qe::test::run_probe_server(probe); }

class PointerClient : public qe::test::XProbeClient {
 protected:
  void SetUp() override {
    start("ptc", "pointer_server", "pointerclient", "pointertest", kStackSize);
    if (IsSkipped() || HasFatalFailure()) return;
  }
  // A form of 160 x 100 at x with object `object` (selectable or not); its window.
  int form(int32_t x, bool selectable, int32_t object = kObject) {
    const int32_t tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    EXPECT_GE(tree, 0);
    EXPECT_EQ(ask(kSetSize, tree, 160, 100), 0);
    EXPECT_EQ(ask(kMoveTree, tree, x), 0);
    EXPECT_EQ(qe_obj_insert(tree, 2, 0, object, 0, -1, -1), object);
    EXPECT_EQ(ask(kPlace, tree, object, selectable ? 1 : 0), 0);
    const int window = qe_form_draw(tree);
    EXPECT_GT(window, 0);
    return window;
  }
  // xdotool with the pointer at client point (x, y) of the window first.
  void pointer(int window, int32_t x, int32_t y, const std::vector<std::string>& then) {
    const int32_t left = ask(kClientLeft, window), top = ask(kClientTop, window);
    ASSERT_GE(left, 0);
    std::vector<std::string> argv = {"xdotool", "mousemove", std::to_string(left + x), std::to_string(top + y)};
    for (const std::string& a : then) argv.push_back(a);
    run_output(argv);
  }
  // The event codes that arrive within `ms`, or until one with code `until`
  // (then those of another half second, where a second one would show).
  static std::vector<int> events_for(int ms, int until = 0) {
    std::vector<int> codes;
    for (int k = 0; k < ms / 10; ++k) {
      for (int code; (code = qe_check_event()) != -1;) codes.push_back(code);
      if (until && count(codes, until)) return until_then(codes);
      usleep(10000);
    }
    return codes;
  }
  static std::vector<int> until_then(std::vector<int> codes) {
    for (int code : events_for(500)) codes.push_back(code);
    return codes;
  }
  static int count(const std::vector<int>& codes, int code) {
    int n = 0;
    for (int c : codes) n += c == code;
    return n;
  }

  static constexpr int32_t kObject = 7;
};

TEST_F(PointerClient, AClickOnATextButtonPostsItsEvent) {
  const int window = form(100, true);
  pointer(window, 40, 20, {"click", "1"});
  const auto codes = events_for(10000, kObject);
  EXPECT_EQ(count(codes, kObject), 1);
  // A click beside the button posts nothing of it.
  pointer(window, 120, 80, {"click", "1"});
  EXPECT_EQ(count(events_for(500), kObject), 0);
}

TEST_F(PointerClient, APressOutsideAPopupClosesItAndIsDispatched) {
  const int below = form(100, true);
  const int popup = form(400, false, kObject + 1);
  ASSERT_EQ(ask(kAddFlags, popup, 0x80), 0);
  ASSERT_EQ(ask(kAddFlags, below, 0x100), 0);  // takes presses though it is not the task's top
  pointer(below, 40, 20, {"click", "1"});
  const auto codes = events_for(10000, kObject);
  ASSERT_EQ(count(codes, -8), 1);
  ASSERT_EQ(count(codes, kObject), 1);
  size_t close = 0, button = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == -8) close = i;
    if (codes[i] == kObject) button = i;
  }
  EXPECT_LT(close, button);
}

TEST_F(PointerClient, UnderTheModalFlagAPressOutsideTheModalWindowIsNotDispatched) {
  const int below = form(100, true);
  const int modal = form(400, false, kObject + 1);
  ASSERT_EQ(ask(kAddFlags, modal, 0x04), 0);
  ASSERT_EQ(ask(kAddFlags, below, 0x100), 0);
  ask(kModalFlag, 1);
  pointer(below, 40, 20, {"click", "1"});
  // Once the server has taken the press, the modal window has the focus.
  for (int k = 0; k < 1000 && ask(kRefocusCalls) < 1; ++k) usleep(10000);
  EXPECT_GE(ask(kRefocusCalls), 1);
  EXPECT_EQ(count(events_for(500), kObject), 0);
  ask(kModalFlag, 0);
}

TEST_F(PointerClient, APressRestingOnAnObjectGivesOneRestEvent) {
  const int window = form(100, false);
  // Held until the event comes, however long the server takes to see the press rest.
  pointer(window, 40, 20, {"mousedown", "1"});
  auto codes = events_for(10000, -84);
  run_output({"xdotool", "mouseup", "1"});
  for (int code : events_for(500)) codes.push_back(code);
  EXPECT_EQ(count(codes, -84), 1);
}

TEST_F(PointerClient, MouseInfoOverTheBackgroundAnswersZero) {
  const int window = form(100, false);
  int a = 0, b = 0, c = 0, d = 0, e = 0;
  pointer(window, 40, 20, {});
  EXPECT_EQ(ask(kPointerX), ask(kClientLeft, window) + 40);
  EXPECT_EQ(ask(kPointerY), ask(kClientTop, window) + 20);
  EXPECT_EQ(qe_mouse_info(QE_GET_TOUCHED_OBJ, -1, &a, &b, &c, &d, &e), 0x800001);
  EXPECT_EQ(a, getpid());
  EXPECT_EQ(b, window);
  EXPECT_EQ(c >> 16, kObject);
  run_output({"xdotool", "mousemove", "1000", "750"});
  EXPECT_EQ(qe_mouse_info(QE_GET_TOUCHED_OBJ, -1, &a, &b, &c, &d, &e), 0);
}

}  // namespace
