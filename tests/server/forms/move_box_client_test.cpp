// Moving with the pointer from a real client: a server program in a child
// process on an Xvfb of the test's own, the pointer driven through xdotool
// (XTEST) by a helper process while the client waits for its move to end.
// Another program's window comes from a child that opens the X display
// itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display.h"
#include "server/core/command_table.h"
#include "server/core/main_loop.h"
#include "server/core/poll_input.h"
#include "server/core/pointer_input.h"
#include "server/core/server.h"
#include "server/core/window_stack.h"
#include "server/forms/frame_events.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/x_probe_client.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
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

constexpr int32_t kMoveBoxCommand = 82;
enum ProbeQuestion : int32_t {
  kPlaceTree = 0,  // tree arg[1] at (arg[2], 100), 200 x 150
  kClientLeft,     // the screen position of window arg[1]'s client area
  kClientTop,
  kButtons,        // the pointer's buttons as the server read them
  kEventMode,      // tree arg[1] gets event mode arg[2]
  kForgetCursors,  // the pointer shapes noted so far are forgotten
  kCursorSeen,     // 1 when shape arg[1] was set since
  kNewX,           // the last move's result rectangle
  kStackSize,
  kPointerX,       // the pointer as the server keeps it, server coordinates
  kPointerY,
};

int32_t probe(qe::Call& call) {
  using namespace qe;
  switch (call.arg[0]) {
    case kPlaceTree: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      head->x = head->design_rect[0] = call.arg[2];
      head->y = head->design_rect[1] = 100;
      head->width = head->design_rect[2] = 200;
      head->height = head->design_rect[3] = 150;
      return 0;
    }
    case kClientLeft:
    case kClientTop: return qe::test::client_corner(call.arg[1], call.arg[0] == kClientLeft);
    case kButtons: return int32_t(pointer_button_word());
    case kEventMode: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      head->event_mode = uint8_t(call.arg[2]);
      return 0;
    }
    case kForgetCursors: {
      auto& calls = form_open_calls();
      std::erase_if(calls, [](const FormOpenCall& c) { return c.name == "set_cursor_form"; });
      return 0;
    }
    case kCursorSeen:
      for (const FormOpenCall& c : calls_named("set_cursor_form"))
        if (c.args[0] == call.arg[1]) return 1;
      return 0;
    case kNewX: return new_window_rect.x;
    case kStackSize: return int32_t(window_stack().size());
    case kPointerX: return pointer_position().x;
    case kPointerY: return pointer_position().y;
  }
  return -1;
}

QE_CHILD(move_server) { qe::test::run_probe_server(probe); }

// Another program's window over the screen rectangle given as x y w h; it
// stays until the test ends it.
QE_CHILD(foreign_window) {
  using namespace qe::platform;
  if (argc < 4) return 2;
  auto d = display_open_x11(nullptr);
  if (!d) return 3;
  const WindowId w = d->create_window(Rect::from_xywh(std::atoi(argv[0]), std::atoi(argv[1]), std::atoi(argv[2]),
                                                      std::atoi(argv[3])),
                                      WindowKind::Normal);
  d->show(w, ShowCommand::ShowNoActivate);
  d->flush();
  for (;;) pause();
}

class MoveBoxClient : public qe::test::XProbeClient {
 protected:
  void SetUp() override {
    start("mbc", "move_server", "moveclient", "movetest", kStackSize);
    if (IsSkipped() || HasFatalFailure()) return;
    // Object word 0 of the command means none: the forms' trees start at 1.
    ASSERT_EQ(qe_obj_insert(-1, 13, 0, -1, 0, -1, -1), 0);
  }
  void TearDown() override {
    if (foreign_ > 0) {
      kill(foreign_, SIGKILL);
      (void)wait_child(foreign_, 2000);
    }
    if (script_ > 0) (void)wait_child(script_, 5000);
    XProbeClient::TearDown();
  }
  // An empty form of 200 x 150 at x; its tree in *tree, its window. The
  // presses of a test land on a form below another of the task: the server
  // reads its buttons but hands the press to no window, so nothing but the
  // move follows the pointer.
  int form(int32_t x, int32_t* tree) {
    *tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    EXPECT_GT(*tree, 0);
    EXPECT_EQ(ask(kPlaceTree, *tree, x), 0);
    const int window = qe_form_draw(*tree);
    EXPECT_GT(window, 0);
    return window;
  }
  // The press point: client point (x, y) of the window.
  void aim(int window, int32_t x, int32_t y) {
    const int32_t left = ask(kClientLeft, window), top = ask(kClientTop, window);
    ASSERT_GE(left, 0);
    press_x_ = left + x, press_y_ = top + y;
  }
  // The left button goes down at the press point; once the server has read
  // it, the script plays the rest.
  void press_then(const std::vector<std::string>& script) {
    // A window just drawn may not be on the screen yet, and the windows'
    // order may still settle: the press is tried again until it holds.
    const auto held = [&] { return (ask(kButtons) & 1) && ask(kPointerX) == press_x_; };
    bool ok = false;
    for (int attempt = 0; attempt < 5 && !ok; ++attempt) {
      if (attempt) run_output({"xdotool", "mouseup", "1"});
      usleep(50000);
      run_output({"xdotool", "mousemove", std::to_string(press_x_), std::to_string(press_y_), "mousedown", "1"});
      for (int k = 0; k < 40 && !held(); ++k) usleep(5000);
      usleep(100000);
      ok = held();
    }
    ASSERT_TRUE(ok) << "the server never held the press";
    if (script_ > 0) (void)wait_child(script_, 5000);
    script_ = spawn_child("pointer_script", script);
    ASSERT_GT(script_, 0);
  }
  // A movement of the script from the press point (aim first).
  std::string move_by(int32_t dx, int32_t dy) const {
    return "mousemove," + std::to_string(press_x_ + dx) + "," + std::to_string(press_y_ + dy);
  }
  std::string move_to(int32_t x, int32_t y) const {
    return "mousemove," + std::to_string(x) + "," + std::to_string(y);
  }
  // Command 82 with a tree as its object: the window tree is dragged.
  static int32_t move_tree(int32_t tree) {
    return _qe_set_fkt(kMoveBoxCommand, 13, intptr_t(100), intptr_t(100), intptr_t(200), intptr_t(150), intptr_t(0),
                       intptr_t(0), intptr_t(0), intptr_t(0), intptr_t(0), intptr_t(0), intptr_t(tree), intptr_t(0),
                       intptr_t(0));
  }

  pid_t script_ = -1, foreign_ = -1;
  int32_t press_x_ = 0, press_y_ = 0;
};

TEST_F(MoveBoxClient, TheGridSnapsTheTravelOfThePointer) {
  int32_t tree = -1, top = -1;
  const int window = form(100, &tree);
  (void)form(500, &top);
  struct Case {
    int32_t travel, x;
  } cases[] = {{14, 10}, {16, 20}, {-14, -10}};
  // Grid 10 in the high half of the minimum x, the minimum itself far left.
  const int grid_word = int((10u << 16) | 0xfc18u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.travel);
    aim(window, 100, 70);
    press_then({"sleep:200", move_by(c.travel / 2, 0), "sleep:100", move_by(c.travel, 0),
                                 "sleep:150", "mouseup,1"});
    int nx = -99, ny = -99;
    EXPECT_EQ(qe_move_box(0, 100, 50, 40, grid_word, 0, 0, 0, &nx, &ny), 1);
    EXPECT_EQ(nx, c.x);
    EXPECT_EQ(ny, 100);
  }
}

TEST_F(MoveBoxClient, APressReleasedWithinThreePixelsMovesNothing) {
  int32_t below = -1, tree = -1;
  const int window = form(100, &below);
  (void)form(500, &tree);
  const int32_t windows = ask(kStackSize);
  aim(window, 100, 70);
  press_then({"sleep:200", move_by(2, -3), "sleep:150", "mouseup,1"});
  EXPECT_EQ(move_tree(tree), 0);
  EXPECT_EQ(ask(kNewX), 100);
  // Beyond three pixels the window's copy follows and the move counts.
  press_then({"sleep:200", move_by(30, 0), "sleep:150", "mouseup,1"});
  EXPECT_EQ(move_tree(tree), 1);
  EXPECT_EQ(ask(kNewX), 130);
  EXPECT_EQ(ask(kStackSize), windows) << "the copy is gone again";
}

TEST_F(MoveBoxClient, ADropOverAnotherProgramIsRefusedAndOverTheDesktopAllowed) {
  int32_t below = -1, tree = -1;
  const int window = form(100, &below);
  (void)form(300, &tree);
  ASSERT_EQ(ask(kEventMode, tree, 1), 0);  // a drag and drop
  foreign_ = spawn_child("foreign_window", {"600", "400", "200", "150"});
  ASSERT_GT(foreign_, 0);
  usleep(300000);

  ask(kForgetCursors);
  aim(window, 100, 70);
  press_then({"sleep:200", move_to(650, 450), "sleep:100", move_to(700, 470), "sleep:150",
                               "mouseup,1"});
  EXPECT_EQ(move_tree(tree), 0);
  EXPECT_EQ(ask(kCursorSeen, 18), 1);

  // The root window is the desktop here: the drop is allowed.
  ask(kForgetCursors);
  press_then({"sleep:200", move_to(500, 650), "sleep:100", move_to(520, 700), "sleep:150",
                               "mouseup,1"});
  EXPECT_EQ(move_tree(tree), 1);
  EXPECT_EQ(ask(kCursorSeen, 18), 0);
}

}  // namespace
