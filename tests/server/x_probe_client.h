// A server program in a child process on an Xvfb of the test's own, asked
// through a probe command the test installs in it; the client's calls run in
// the test process and the pointer and keys come from xdotool (XTEST).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/core/main_loop.h"
#include "server/core/poll_input.h"
#include "server/core/server.h"
#include "server/core/standin_recording.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/support/child.h"
#include "tests/support/xvfb.h"
// The client's API after the server's headers.
#include "library/events/events.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

namespace qe::test {

// The command number the probe answers under (free in the command table).
constexpr int32_t kProbeCommand = 111;

// The server child's body: the probe is installed by the first input step,
// once the command table exists.
[[noreturn]] inline void run_probe_server(int32_t (*probe)(qe::Call&)) {
  static int32_t (*installed)(qe::Call&) = nullptr;
  installed = probe;
  qe::main_loop_hooks().poll_input = [] {
    static bool built = false;
    if (!built) {
      built = true;
      qe::set_command_handler(kProbeCommand, installed);
    }
    return qe::poll_input_step();
  };
  // Probes answer from what stand-ins were called with.
  qe::standin_recording() = true;
  static char name[] = "Sarvint9", noinfo[] = "-noinfo";
  static char* args[] = {name, noinfo, nullptr};
  qe::server_main(2, args);
}

// A probe's answer: the screen position of window `window`'s client area,
// its left edge or its top; -1 without one.
inline int32_t client_corner(int32_t window, bool left) {
  const qe::ScreenState& s = qe::screen_state();
  if (!s.display) return -1;
  const auto client = s.display->client_rect(qe::platform::WindowId(window));
  if (!client) return -1;
  return left ? client->left : client->top;
}

// The pointer's script, played in a child process while the client waits: each
// argument is "sleep:<ms>" or an xdotool command with its words joined by
// commas.
QE_CHILD(pointer_script) {
  for (int i = 0; i < argc; ++i) {
    const std::string step = argv[i];
    if (step.rfind("sleep:", 0) == 0) {
      usleep(useconds_t(std::atoi(step.c_str() + 6)) * 1000);
      continue;
    }
    std::vector<std::string> words{"xdotool"};
    size_t at = 0;
    for (size_t comma; (comma = step.find(',', at)) != std::string::npos; at = comma + 1)
      words.push_back(step.substr(at, comma - at));
    words.push_back(step.substr(at));
    run_output(words);
  }
  return 0;
}

class XProbeClient : public ::testing::Test, protected FixtureSession {
 protected:
  // Xvfb up and DISPLAY set, the server child `child` started and the client
  // connected as `program` with a fresh resource; skips without Xvfb or
  // xdotool. Callers return when IsSkipped() or HasFatalFailure().
  // With `ready` >= 0, waits until the probe answers that question (it is
  // installed by the server's first input step).
  void start(const char* tag, const char* child, const char* program, const char* resource, int32_t ready = -1) {
    xvfb_ = std::make_unique<Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    if (run_output({"xdotool", "version"}).empty()) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(start_session(tag, child, program));
    for (int k = 0; ready >= 0 && k < 1000 && ask(ready) < 0; ++k) usleep(10000);
    ASSERT_GE(qe_rs_creatA(resource), 0);
  }
  void TearDown() override {
    stop_session();
    unsetenv("DISPLAY");
  }
  static int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    return _qe_set_fkt(kProbeCommand, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
  }
  // The events that arrive within `ms`.
  static std::vector<Qe_event> drain(int ms) {
    std::vector<Qe_event> got;
    for (int k = 0; k < ms / 10; ++k) {
      Qe_event e;
      while (qe_read_event(&e) != -1) got.push_back(e);
      usleep(10000);
    }
    return got;
  }

  std::unique_ptr<Xvfb> xvfb_;
};

}  // namespace qe::test
