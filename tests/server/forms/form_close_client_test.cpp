// Closing forms and switching the design from real clients: a server in a
// child process on the display in memory, this process and further client
// processes connected to it, and a probe command for its window records and
// the pixels of the screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "library/resources/design_file.h"
#include "platform/display.h"
#include "server/core/command_table.h"
#include "server/core/design_colors.h"
#include "server/core/handlers.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/events/events.h"
#include "library/objects/dialogs.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kProbe = 111;
enum ProbeQuestion : int32_t {
  kRecordCount = 0,  // window records of window arg[1] (0 or 1)
  kPixel,            // the screen's packed RGB at client point (arg[2], arg[3]) of window arg[1]
  kStackSize,
  kSetSize,          // tree arg[1] becomes arg[2] x arg[3] at (100, 100), its design size too
  kTopWindow,        // the window of the top record
  kPlatformWindow,   // 1 when the display knows window arg[1]
  kSetColour,        // colour byte of tree arg[1] := arg[2], attr |= arg[3]
  kFocusWidth,       // the focus marking width of the design in force
  kStateFlag,        // state flag arg[1]
};

int32_t probe(qe::Call& call) {
  using namespace qe;
  ScreenState& s = screen_state();
  switch (call.arg[0]) {
    case kRecordCount: {
      int32_t n = 0;
      for (const window_rec& w : window_stack()) n += w.window == call.arg[1];
      return n;
    }
    case kPixel:
      return qe::test::window_pixel(int32_t(call.arg[1]), int32_t(call.arg[2]), int32_t(call.arg[3]));
    case kStackSize:
      return int32_t(window_stack().size());
    case kSetSize: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      head->x = head->y = 100;
      head->width = call.arg[2], head->height = call.arg[3];
      head->design_rect[0] = head->design_rect[1] = 100;
      head->design_rect[2] = call.arg[2], head->design_rect[3] = call.arg[3];
      return 0;
    }
    case kTopWindow:
      return window_stack().empty() ? 0 : window_stack().back().window;
    case kPlatformWindow:
      return s.display && s.display->client_rect(platform::WindowId(call.arg[1])) ? 1 : 0;
    case kStateFlag:
      return test_state_flag(call.arg[1]);
    case kFocusWidth:
      return design_state().settings.focus_style;
    case kSetColour: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      head->color = uint8_t(call.arg[2]);
      head->attr |= uint32_t(call.arg[3]);
      return 0;
    }
  }
  return -1;
}

void build_fixture() { qe::set_command_handler(kProbe, probe); }

QE_CHILD(form_close_server) {
  run_fixture_server(build_fixture);
  return 0;
}

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  return _qe_set_fkt(kProbe, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
}

// A window tree of w x h at (100, 100); its number.
int32_t window_tree(int32_t w, int32_t h) {
  const int32_t t = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  if (t >= 0 && ask(kSetSize, t, w, h) != 0) return -1;
  return t;
}

// A second client: opens a window owned by the window in QE_OWNER (0: none),
// then waits up to 3 s for -80 and closes its window itself. Exit codes: 0
// when -80 came and its own close answered 0, 2 no connection, 3 no window,
// 4 no -80, 5 its close failed.
QE_CHILD(owned_client) {
  static char name[] = "ownedclient";
  char* args[] = {name, nullptr};
  if (qe_init_appl(1, args) < 1) return 2;
  qe_rs_creatA("owned");
  const int32_t owner = std::atoi(std::getenv("QE_OWNER") ? std::getenv("QE_OWNER") : "0");
  const int window = qe_form_draw_ext(window_tree(100, 60), owner ? owner : -1, 0);
  if (window <= 0) return 3;
  if (!owner) {
    pause();  // killed by the test
    return 0;
  }
  bool closed = false;
  for (int k = 0; k < 300 && !closed; ++k) {
    closed = qe_check_event() == -80;
    if (!closed) usleep(10000);
  }
  if (!closed) return 4;
  const int r = qe_form_redraw(window);
  qe_deinit_appl();
  return r == 0 ? 0 : 5;
}

// A client with the library's own error reporting: closes by a tree number
// where its window id belongs. Exit codes: 0 refused, 2 no connection, 3 no
// window, 4 not refused after the error box, 5 its window was gone.
QE_CHILD(tree_number_client) {
  static char name[] = "treeclient";
  char* args[] = {name, nullptr};
  if (qe_init_appl(1, args) < 1) return 2;
  qe_rs_creatA("treenumber");
  const int32_t tree = window_tree(100, 60);
  const int window = qe_form_draw(tree);
  if (window <= 0) return 3;
  int code = 0;
  for (int32_t number : {tree, 11}) {
    if (number == window) continue;
    if (qe_form_redraw(number) != QE_FAILURE) code = 4;
  }
  if (code == 0 && qe_form_redraw(window) != 0) code = 5;
  qe_deinit_appl();
  return code;
}

// The browser's task: its first design request without a name. Exit code:
// what the request answered, 2 no connection.
QE_CHILD(browser_client) {
  static char name[] = "ViZuduz";
  char* args[] = {name, nullptr};
  if (qe_init_appl(1, args) < 1) return 2;
  const int r = qe_new_design(nullptr);
  qe_deinit_appl();
  return r;
}

class FormCloseClient : public FixtureClientTest {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("fcc", "form_close_server", "closeclient"));
    for (int k = 0; k < 200 && ask(kStackSize) < 0; ++k) usleep(10000);
    ASSERT_GE(qe_rs_creatA("closetest"), 0);
    errors().clear();
  }
  void TearDown() override { stop_session(); }

  // Waits until the stack holds `n` records.
  static bool stack_reaches(int32_t n) {
    for (int k = 0; k < 300; ++k) {
      if (ask(kStackSize) == n) return true;
      usleep(10000);
    }
    return false;
  }
  static int32_t last_error() { return errors().empty() ? 0 : errors().back().error; }
};

TEST_F(FormCloseClient, WindowsCloseByHandleAndTheTopmostByMinusOne) {
  const int32_t stack = ask(kStackSize);
  const int a = qe_form_draw(window_tree(120, 80));
  const int b = qe_form_draw(window_tree(140, 90));
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(ask(kStackSize), stack + 2);
  EXPECT_EQ(qe_form_redraw(-1), 0);  // the topmost: b
  EXPECT_EQ(ask(kRecordCount, b), 0);
  EXPECT_EQ(ask(kPlatformWindow, b), 0);
  EXPECT_EQ(ask(kRecordCount, a), 1);
  EXPECT_EQ(qe_form_redraw(a), 0);
  EXPECT_EQ(ask(kStackSize), stack);
  // Unknown now: refused with the error word of an unknown window.
  EXPECT_EQ(qe_form_redraw(a), -1);
  EXPECT_EQ(uint32_t(last_error()), 0x06010c03u);
}

TEST_F(FormCloseClient, AnOwnedWindowOfAnotherTaskClosesFirstAndItsTaskHearsOfIt) {
  const int owner = qe_form_draw(window_tree(300, 200));
  ASSERT_GT(owner, 0);
  const int32_t stack = ask(kStackSize);
  setenv("QE_OWNER", std::to_string(owner).c_str(), 1);
  const pid_t other = spawn_child("owned_client");
  unsetenv("QE_OWNER");
  ASSERT_GT(other, 0);
  ASSERT_TRUE(stack_reaches(stack + 1));
  EXPECT_EQ(qe_form_redraw(owner), 0);
  EXPECT_EQ(ask(kStackSize), stack - 1);  // both are gone
  EXPECT_EQ(exit_code(wait_child(other, 8000)), 0);
}

TEST_F(FormCloseClient, AKilledClientsWindowsAreClosed) {
  const int32_t stack = ask(kStackSize);
  const pid_t other = spawn_child("owned_client");
  ASSERT_GT(other, 0);
  ASSERT_TRUE(stack_reaches(stack + 1));
  const int32_t window = ask(kTopWindow);
  ASSERT_GT(window, 0);
  kill(other, SIGKILL);
  (void)wait_child(other, 2000);
  EXPECT_TRUE(stack_reaches(stack));
  EXPECT_EQ(ask(kPlatformWindow, window), 0);
}

TEST_F(FormCloseClient, TheDesignSwitchesOnlyToAGoodFile) {
  TempDir dir;
  qe_design* d = qe_design_create_default();
  d->header.focus_style = 3;
  qe_design_status st{};
  const std::string good = dir.file("red.conf");
  ASSERT_EQ(qe_design_write_file(d, 0, good.c_str(), &st), QE_DESIGN_OK) << st.message;
  qe_design_destroy(d);
  const std::string damaged = dir.file("damaged.conf");
  ASSERT_TRUE(write_file(damaged, std::vector<unsigned char>(40000, 0x5a)));

  const int32_t tree = window_tree(160, 100);
  ASSERT_EQ(ask(kSetColour, tree, 255, 0x800), 0);  // server-framed, in the design's window colour
  const int window = qe_form_draw(tree);
  ASSERT_GT(window, 0);
  const int32_t before = ask(kPixel, window, 80, 50);
  ASSERT_GE(before, 0);
  const int32_t focus = ask(kFocusWidth);
  ASSERT_NE(focus, 3);
  EXPECT_EQ(qe_new_design(dir.file("missing.conf").c_str()), -1);
  EXPECT_EQ(uint32_t(last_error()), 0x0603851eu);
  EXPECT_EQ(ask(kPixel, window, 80, 50), before);
  EXPECT_EQ(qe_new_design(damaged.c_str()), 0);  // the server runs on with its design
  EXPECT_EQ(ask(kFocusWidth), focus);
  EXPECT_EQ(ask(kPixel, window, 80, 50), before);
  EXPECT_EQ(qe_new_design(good.c_str()), 0);
  EXPECT_EQ(ask(kFocusWidth), 3);
  EXPECT_EQ(ask(kRecordCount, window), 1);  // redrawn, not reopened
}

TEST_F(FormCloseClient, ABrowsersFirstDesignRequestOnlyMarksItsStart) {
  const pid_t browser = spawn_child("browser_client");
  ASSERT_GT(browser, 0);
  EXPECT_EQ(exit_code(wait_child(browser, 5000)), 0);
  // The redraw for the browser followed the request and ended its marks.
  EXPECT_EQ(ask(kStateFlag, 236), 0);
  EXPECT_EQ(ask(kStateFlag, 277), 0);
}

// What a closed window covered is drawn again.
TEST_F(FormCloseClient, WhatTheClosedWindowCoveredIsRedrawn) {
  const int32_t lower_tree = window_tree(200, 150);
  ASSERT_EQ(ask(kSetColour, lower_tree, 4, 0x800), 0);
  const int lower = qe_form_draw(lower_tree);
  ASSERT_GT(lower, 0);
  const int32_t background = ask(kPixel, lower, 100, 75);
  const int32_t upper_tree = window_tree(120, 80);
  ASSERT_EQ(ask(kSetColour, upper_tree, 2, 0x800), 0);
  const int upper = qe_form_draw(upper_tree);
  ASSERT_GT(upper, 0);
  ASSERT_NE(ask(kPixel, lower, 20, 130), background);  // covered by the upper window
  EXPECT_EQ(qe_form_redraw(upper), 0);
  int32_t seen = -1;
  for (int k = 0; k < 1000 && (seen = ask(kPixel, lower, 20, 130)) != background; ++k) usleep(10000);
  EXPECT_EQ(seen, background);
}

}  // namespace

// A tree number where a window id belongs: refused at once, the window stays.
TEST_F(FormCloseClient, ATreeNumberIsNoWindowToClose) {
  const int32_t tree = window_tree(120, 80);
  ASSERT_GE(tree, 0);
  const int window = qe_form_draw(tree);
  ASSERT_GT(window, 0);
  ASSERT_NE(window, tree);
  const int32_t stack = ask(kStackSize);
  for (int32_t number : {tree, 0, 1, 8, 17}) {
    if (number == window) continue;
    errors().clear();
    EXPECT_EQ(qe_form_redraw(number), -1) << number;
    EXPECT_EQ(uint32_t(last_error()), 0x06010c03u) << number;
    EXPECT_EQ(ask(kStackSize), stack) << number;
    EXPECT_EQ(ask(kRecordCount, window), 1) << number;
  }
  EXPECT_EQ(qe_form_redraw(window), 0);
}

// Without a hook of its own the client reports the refusal in the API error
// box and waits for the user there: no hang, Continue lets the call fail.
TEST_F(FormCloseClient, ATreeNumberIsReportedInTheErrorBoxAndFails) {
  const pid_t other = spawn_child("tree_number_client");
  ASSERT_GT(other, 0);
  int status = 0;
  const bool ended = poll_for([&] {
    if (waitpid(other, &status, WNOHANG) == other) return true;
    (void)qe_send_task_event(other, QE_CONTINUE);
    usleep(50000);
    return false;
  }, std::chrono::seconds(30));
  if (!ended) kill(other, SIGKILL), waitpid(other, &status, 0);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
