// QeEvents on an Xvfb of the test's own: its window, from the form compiled
// into the program, appears under its title, a second start puts the first's
// window back on top and ends with 0, and the window manager's close ends the
// monitor with 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "platform/clock.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/xvfb.h"
#include "tools/QeEvents/event_block.h"

using namespace qe::test;

namespace {

const std::string kProgram = QE_BINARY_DIR "/bin/QeEvents";

class EventsOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    const std::string form = fixture("tools/QeEvents/fixtures/types.form");
    const Captured c = run_capture({QE_BINARY_DIR "/bin/qe_formc", form, dir_.path()}, {}, 60000);
    ASSERT_EQ(c.exit_code, 0) << c.output;
    display_ = unique_display("evx");
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{},
                                            std::vector<std::pair<std::string, std::string>>{
                                                {"DISPLAY", xvfb_->display()}});
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(connect_as("events_x"), 1);
    qe_error_action(QE_ERROR_NOTE, nullptr);
  }
  void TearDown() override {
    if (monitor_ > 0) {
      kill(monitor_, SIGTERM);
      wait_child(monitor_, 10000);
    }
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  // An installation without RSC/QeEvents: the window comes from the form
  // compiled into the program.
  std::vector<std::pair<std::string, std::string>> env() {
    return {{"QEDISPLAY", display_}, {"DISPLAY", xvfb_->display()}, {"SARVINT9", install_.path()}};
  }
  // The X window titled "QeEvents", 0 until it is mapped (a safety net of
  // seconds).
  unsigned long monitor_window() {
    for (int i = 0; i < 1000; ++i) {
      const std::string info = run_output({"xwininfo", "-display", xvfb_->display(), "-name", "QeEvents"});
      const size_t at = info.find("Window id: ");
      if (at != std::string::npos && info.find("IsViewable") != std::string::npos)
        return std::stoul(info.substr(at + 11), nullptr, 16);
      qe::platform::sleep_ms(20);
    }
    return 0;
  }
  static int monitor_task() {
    const task_entry* t = qe_get_task_table();
    for (int i = 1; t && i < qe_get_max_tasks(); ++i)
      if (t[i].pid != -1 && qe::entry_text(t[i], 0) == u"QeEvents") return i;
    return -1;
  }
  static int top_task() {
    qe_window_stack_rec recs[64];
    const int n = qe_get_window_stack(recs, 64, 0);
    return n > 0 ? recs[n - 1].word[8] : -2;
  }

  std::unique_ptr<Xvfb> xvfb_;
  TempDir dir_, install_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  pid_t monitor_ = -1;
};

TEST_F(EventsOnX, SecondStartRaisesTheFirstAndTheCloseEndsIt) {
  monitor_ = start_process({kProgram}, env(), dir_.file("monitor.txt"));
  ASSERT_GT(monitor_, 0);
  const unsigned long window = monitor_window();
  ASSERT_NE(window, 0u) << slurp(dir_.file("monitor.txt"));
  const int task = monitor_task();
  ASSERT_GT(task, 0);

  // A window of this test over the monitor's.
  ASSERT_GE(qe_rs_loadA(dir_.file("types.rsc").c_str()), 0);
  ASSERT_GT(qe_form_draw(0), 0);
  ASSERT_NE(top_task(), task);
  const Captured second = run_capture({kProgram}, env(), 60000);
  EXPECT_EQ(second.exit_code, 0) << second.output;
  EXPECT_EQ(top_task(), task);

  ASSERT_TRUE(qe::test::send_wm_close(xvfb_->display(), window));
  const int status = wait_child(monitor_, 30000);
  monitor_ = -1;
  EXPECT_EQ(exit_code(status), 0) << slurp(dir_.file("monitor.txt"));
}

}  // namespace
