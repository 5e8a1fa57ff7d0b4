// QeComMonitor on an Xvfb of the test's own, beside a Sarvint9 that draws
// there: its hang-up button clicked through the pointer (XTEST through
// xdotool) sets the stop request in the record.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/api_area.h"
#include "link/serial/comm_memory.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"

QE_CHILD(comm_alive_x) {
  ::pause();
  return 0;
}

namespace qe::link::test {
namespace {

using namespace std::chrono_literals;
using qe::test::poll_for;
using qe::test::run_output;

constexpr int kHangUp = 1, kCommStatus = 10;
constexpr int kHangUpLeft = 320, kHangUpTop = 80, kHangUpWidth = 80, kHangUpHeight = 26;

void xdotool(const std::vector<std::string>& words) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), words.begin(), words.end());
  run_output(argv);
}

// Whether the pointer, moved to (x, y), touches object `object` of tree 0.
bool pointer_on(int object, int x, int y) {
  xdotool({"mousemove", std::to_string(x), std::to_string(y)});
  int pid = -1, window = -1, tree = -1, touched = -1;
  if (qe_get_touched_obj(&pid, &window, &tree, nullptr, nullptr, &touched, nullptr) == 0) return false;
  return tree == 0 && touched == object;
}

char process_state(pid_t pid) {
  const std::string stat = qe::test::slurp("/proc/" + std::to_string(pid) + "/stat");
  const size_t at = stat.rfind(')');
  return at == std::string::npos || at + 2 >= stat.size() ? '?' : stat[at + 2];
}

class QeComMonitorX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<qe::test::Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
    if (run_output({"xdotool", "version"}).empty()) GTEST_SKIP() << "no xdotool";
    ASSERT_EQ(InitAppl(), 1);
    port_ = "COM" + std::to_string(6000 + ::getpid() % 3000);
    CommSettings s;
    s.port = port_.c_str();
    s.baud_rate = 19200;
    record_ = comm_memory_prepare(s);
    ASSERT_NE(record_, nullptr);
  }
  void TearDown() override {
    end_case();
    ::unsetenv("DISPLAY");
    char name[QE_MODULE_NAME_MAX + 1];
    if (record_ && comm_memory_name(port_.c_str(), name, sizeof name)) qe_free_shared_memory(name);
  }
  // A server of its own for each monitor: a killed monitor's window may
  // stay a while where the next one opens.
  void start_server(const std::string& tag) {
    display_ = qe::test::unique_display("qcmx" + tag);
    server_ = std::make_unique<qe::test::ServerGuard>(
        display_, std::vector<std::string>{},
        std::vector<std::pair<std::string, std::string>>{{"DISPLAY", xvfb_->display()}});
    ASSERT_TRUE(view_.open(display_, 20000));
    ::setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(qe::test::connect_as("monitorx"), 1);
    qe_error_action(QE_ERROR_NOTE, nullptr);
  }
  void end_case() {
    for (pid_t* p : {&monitor_, &comm_})
      if (*p > 0) {
        ::kill(*p, SIGCONT);
        ::kill(*p, SIGKILL);
        qe::test::wait_child(*p, 5000);
        *p = -1;
      }
    if (!server_) return;
    qe_deinit_appl();
    view_.close();
    server_.reset();
    ::unsetenv("QEDISPLAY");
  }
  int monitor_task() {
    for (int32_t i = 1; i < view_.tasks(); ++i)
      if (view_.entry(i)->pid == monitor_ && view_.entry(i)->registration_tick) return i;
    return -1;
  }
  // The text of `object` in the monitor's form.
  std::string shown(int object) {
    const int task = monitor_task();
    if (task < 0 || view_.entry(task)->resources[0] == 255) return "<no task>";
    const int own = qe_rs_name();
    std::string out = "<no resource>";
    if (qe__rs_change(view_.entry(task)->resources[0]) >= 0) {
      char text[512] = {};
      qe_get_textA(0, object, text, 0);
      out = text;
    }
    qe__rs_change(own);
    return out;
  }
  // The top left corner of the monitor's window on the screen.
  bool window_corner(int& x, int& y) {
    const std::string ids = run_output({"xdotool", "search", "--name", port_});
    if (ids.empty()) return false;
    const std::string geometry = run_output({"xdotool", "getwindowgeometry", "--shell", ids.substr(0, ids.find('\n'))});
    const size_t at_x = geometry.find("X="), at_y = geometry.find("Y=");
    if (at_x == std::string::npos || at_y == std::string::npos) return false;
    x = std::atoi(geometry.c_str() + at_x + 2);
    y = std::atoi(geometry.c_str() + at_y + 2);
    return true;
  }
  // The hang-up button's middle, found with the pointer around where the form puts it.
  bool locate_hang_up(int corner_x, int corner_y, int* x, int* y) {
    for (int dy = -60; dy <= 60; dy += 2)
      for (int dx = -30; dx <= 30; dx += 6) {
        int px = corner_x + kHangUpLeft + kHangUpWidth / 2 + dx, py = corner_y + kHangUpTop + kHangUpHeight / 2 + dy;
        if (!pointer_on(kHangUp, px, py)) continue;
        while (pointer_on(kHangUp, px, py - 1)) --py;
        while (pointer_on(kHangUp, px - 1, py)) --px;
        *x = px + kHangUpWidth / 2, *y = py + kHangUpHeight / 2;
        return true;
      }
    return false;
  }
  void click(int x, int y) { xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}); }
  int32_t queued_events() {
    const int task = monitor_task();
    return task < 0 ? 0 : __atomic_load_n(&reinterpret_cast<task_module*>(view_.module(task))->events.count, __ATOMIC_ACQUIRE);
  }
  bool hang_up_set() { return comm_load(record_->flags) & kCommStopRequest; }

  std::unique_ptr<qe::test::Xvfb> xvfb_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  qe::test::AreaView view_;
  qe::test::TempDir dir_;
  std::string port_, display_;
  CommLinkRecord* record_ = nullptr;
  pid_t monitor_ = -1, comm_ = -1;
};

// A click on the hang-up button while QeComm runs, and one made after QeComm
// ended while the monitor was held: the monitor takes the queued click when
// it goes on, before it notices that QeComm is gone.
TEST_F(QeComMonitorX, ClickOnHangUpSetsTheStopRequest) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "QeComm ended, monitor held" : "QeComm running");
    comm_store(record_->flags, 0);
    start_server(held ? "h" : "r");
    comm_ = qe::test::spawn_child("comm_alive_x", {});
    ASSERT_GT(comm_, 0);
    comm_store(record_->comm_pid, comm_);
    const std::string log = dir_.file(held ? "held.log" : "running.log");
    monitor_ = qe::test::start_process(
        {QE_BINARY_DIR "/bin/QeComMonitor", "-s=" + port_},
        {{"QEDISPLAY", display_}, {"DISPLAY", xvfb_->display()}, {"SARVINT9", QE_BINARY_DIR}}, log);
    ASSERT_GT(monitor_, 0);
    ASSERT_TRUE(view_.wait_for_task(monitor_, 30000)) << qe::test::slurp(log);
    // The button is drawn and handled once the running look is set.
    std::string last;
    ASSERT_TRUE(poll_for([&] { return (last = shown(kCommStatus)) == "QeComm running"; }, 30s)) << last;
    int corner_x = 0, corner_y = 0, x = 0, y = 0;
    ASSERT_TRUE(poll_for([&] { return window_corner(corner_x, corner_y); }, 30s)) << qe::test::slurp(log);
    ASSERT_TRUE(poll_for([&] { return locate_hang_up(corner_x, corner_y, &x, &y); }, 30s));
    if (held) {
      ASSERT_EQ(::kill(monitor_, SIGSTOP), 0);
      ASSERT_TRUE(poll_for([&] { return process_state(monitor_) == 'T'; }, 30s));
      ::kill(comm_, SIGKILL);
      qe::test::wait_child(comm_, 5000);
      comm_ = -1;
      // The server queues the click for the held monitor.
      ASSERT_TRUE(poll_for(
          [&] {
            if (queued_events() > 0) return true;
            click(x, y);
            return false;
          },
          30s));
      EXPECT_FALSE(hang_up_set());
      ::kill(monitor_, SIGCONT);
      EXPECT_TRUE(poll_for([&] { return hang_up_set(); }, 30s)) << qe::test::slurp(log);
    } else {
      EXPECT_TRUE(poll_for(
          [&] {
            if (hang_up_set()) return true;
            click(x, y);
            return false;
          },
          30s))
          << qe::test::slurp(log);
    }
    end_case();
  }
}

}  // namespace
}  // namespace qe::link::test
