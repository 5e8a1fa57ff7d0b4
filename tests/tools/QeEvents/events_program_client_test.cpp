// QeEvents as a real program against a real server: the usage without a
// server, the compiled-in form when the installation has none, and a second
// start that only raises the first.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "platform/clock.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using namespace qe::test;

namespace {

const std::string kProgram = QE_BINARY_DIR "/bin/QeEvents";

TEST(EventsProgram, UsageWithoutConnecting) {
  for (const auto& argv : {std::vector<std::string>{kProgram, "-?"},
                           std::vector<std::string>{kProgram, "-all", "x", "-?"}}) {
    const Captured c = run_capture(argv, {{"QEDISPLAY", "no_such_display"}}, 30000);
    EXPECT_EQ(c.exit_code, 0) << c.output;
    EXPECT_NE(c.output.find("\n\nQeEvents\n"), std::string::npos) << c.output;
    EXPECT_NE(c.output.find("\nfunction:         report events"), std::string::npos);
    EXPECT_NE(c.output.find("\n-all              report all events\n"), std::string::npos);
  }
}

class EventsRunning : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = unique_display("qeevents");
    server_ = std::make_unique<ServerGuard>(display_);
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(connect_as("events_tester"), 1);
  }
  void TearDown() override {
    if (first_ > 0) {
      kill(first_, SIGTERM);
      wait_child(first_, 10000);
    }
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  // An installation without RSC/QeEvents: the form comes from the program.
  std::vector<std::pair<std::string, std::string>> env() {
    return {{"QEDISPLAY", display_}, {"SARVINT9", empty_.path()}};
  }
  static int windows() {
    std::vector<int32_t> stack(11 * 20, 0);
    return qe_get_window_stack(stack.data(), 20, 0);
  }
  // Waits, as a safety net of seconds only, for the monitor's window.
  bool monitor_window_open(int before) {
    char name[] = "QeEvents";
    for (int i = 0; i < 2000; ++i) {
      if (qe_get_task_countA(name) >= 1 && windows() > before) return true;
      qe::platform::sleep_ms(10);
    }
    return false;
  }

  TempDir empty_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  pid_t first_ = -1;
};

TEST_F(EventsRunning, CompiledInFormAndSecondStartEnds) {
  const int before = windows();
  first_ = start_process({kProgram}, env(), empty_.file("first.txt"));
  ASSERT_GT(first_, 0);
  ASSERT_TRUE(monitor_window_open(before)) << slurp(empty_.file("first.txt"));
  const Captured second = run_capture({kProgram}, env(), 60000);
  EXPECT_EQ(second.exit_code, 0) << second.output;
  EXPECT_EQ(kill(first_, 0), 0);  // the first goes on
  EXPECT_EQ(windows(), before + 1);
}

}  // namespace
