// End to end: a server started with "-debug" on the display in memory shows
// the lines a client prints in its debug window; closed, the window hides and
// the lines still arrive; the last 256 lines stay.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/trace/debug_channel.h"
#include "server/core/command_table.h"
#include "server/win32/debug_window.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/win32/fon_file.h"
#include "tests/support/fixtures.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new InstallDir);

constexpr int32_t kProbe = 111;
constexpr int32_t kBar = 14;  // the window's scroll bars
enum Question : int32_t {
  kLineNumber = 0,  // arg: ring line (-1 the last); N of its text "client N", -1 for another line
  kLineCount,       // lines in the ring
  kRowInk,          // arg: row of the window; pixels of the text colour the screen shows there
  kNewestRow,       // the row the newest line is shown in
  kVisible,         // 1 when the window is shown
  kClose,           // the user closes the window; 0
};

int32_t line_number(int32_t index) {
  const qe::DebugLineRing& ring = qe::debug_channel_lines();
  if (index < 0) index = ring.count() - 1;
  if (index < 0 || index >= ring.count()) return -1;
  const std::string& line = ring.line(index);
  return line.rfind("client ", 0) == 0 ? std::atoi(line.c_str() + 7) : -1;
}

int32_t row_ink(int32_t row) {
  qe::ScreenState& s = qe::screen_state();
  const qe::DebugWindowView v = qe::debug_window_view();
  const auto client = s.display->client_rect(v.window);
  if (!client) return -1;
  s.display->flush();
  auto shot = s.display->read_screen(qe::platform::Rect::from_xywh(
      client->left, client->top + row * v.line_height, int32_t(client->width()) - kBar, v.line_height));
  if (!shot) return -1;
  int32_t ink = 0;
  for (int32_t y = 0; y < shot->height(); ++y)
    for (int32_t x = 0; x < shot->width(); ++x)
      ink += shot->decode(shot->pixel({x, y})) == qe::platform::Rgb{0xC0, 0xC0, 0xC0};
  return ink;
}

int32_t probe(qe::Call& call) {
  const qe::DebugWindowView v = qe::debug_window_view();
  switch (call.arg[0]) {
    case kLineNumber: return line_number(call.arg[1]);
    case kLineCount: return qe::debug_channel_lines().count();
    case kRowInk: return row_ink(call.arg[1]);
    case kNewestRow: return qe::debug_channel_lines().count() - v.top;
    case kVisible: return qe::screen_state().display->visible(v.window) ? 1 : 0;
    case kClose: {
      qe::platform::Event e;
      e.type = qe::platform::EventType::CloseRequest;
      e.window = v.window;
      qe::window_proc().on_event(e);
      return 0;
    }
  }
  return -1;
}

QE_CHILD(debug_window_server) {
  std::freopen("/dev/null", "w", stderr);  // "-debug" echoes every line there too
  // The command table is made at start: the probe joins on the first pass.
  qe::main_loop_hooks().poll_input = [] {
    static bool added = false;
    if (!added) qe::set_command_handler(kProbe, probe);
    added = true;
    return 0;
  };
  static char name[] = "Sarvint9", noinfo[] = "-noinfo", debug[] = "-debug";
  static char* args[] = {name, noinfo, debug, nullptr};
  qe::server_main(3, args);
  return 0;
}

int32_t ask(int32_t question, int32_t arg = 0) {
  return _qe_set_fkt(kProbe, 2, intptr_t(question), intptr_t(arg));
}

// Asks until the answer is `want` (any above 0 for -1), for a few seconds
// at most; the last answer.
int32_t ask_until(int32_t want, int32_t question, int32_t arg = 0) {
  const auto done = [want](int32_t got) { return want == -1 ? got > 0 : got == want; };
  int32_t got = ask(question, arg);
  for (int k = 0; k < 500 && !done(got); ++k) {
    usleep(10000);
    got = ask(question, arg);
  }
  return got;
}

class DebugWindowClient : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    setenv("USER_PATH", user_.path().c_str(), 1);
    ASSERT_TRUE(start_session("dwc", "debug_window_server", "dwclient"));
  }
  void TearDown() override {
    stop_session();
    unsetenv("USER_PATH");
  }
  TempDir user_;
};

TEST_F(DebugWindowClient, ClientLinesShowAndKeepComingWhenClosed) {
  qe_dll_printf("client %d\n", 1);
  ASSERT_EQ(ask_until(1, kLineNumber, -1), 1);
  EXPECT_EQ(ask(kVisible), 1);
  const int32_t row = ask(kNewestRow);
  EXPECT_GT(ask_until(-1, kRowInk, row), 0);
  EXPECT_EQ(ask(kRowInk, row + 1), 0);

  EXPECT_EQ(ask(kClose), 0);
  EXPECT_EQ(ask(kVisible), 0);
  qe_dll_printf("client %d\n", 2);
  EXPECT_EQ(ask_until(2, kLineNumber, -1), 2);

  // In batches the channel's slots hold, each taken before the next.
  for (int first = 3; first <= 300; first += 50) {
    const int last = std::min(300, first + 49);
    for (int i = first; i <= last; ++i) qe_dll_printf("client %d\n", i);
    ASSERT_EQ(ask_until(last, kLineNumber, -1), last);
  }
  EXPECT_EQ(ask(kLineCount), 256);
  EXPECT_EQ(ask(kLineNumber, 0), 45);
}

}  // namespace
