// QeTrend on an Xvfb of the test's own: its stop button pressed through the
// pointer (XTEST through xdotool); the handling requests it then sends are
// recorded where they reach the server.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/VarnokMon/chart_recorder.h"
// The client's API after the server's headers.
#include "library/Sarvint9.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"

using namespace qe::test;
using namespace std::chrono_literals;

namespace {

QE_CHILD(trend_x_record_server) { run_chart_recording_server(false, true); }

constexpr int kStop = 2;
constexpr int kStopLeft = 304, kStopTop = 350, kStopWidth = 72, kStopHeight = 26;

void xdotool(const std::vector<std::string>& words) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), words.begin(), words.end());
  run_output(argv);
}

// Whether the pointer, moved to (x, y), touches object `object` of tree 0.
bool pointer_on(int object, int x, int y) {
  xdotool({"mousemove", std::to_string(x), std::to_string(y)});
  int pid = -1, rsc = -1, tree = -1, touched = -1;
  if (qe_get_touched_obj(&pid, nullptr, &rsc, &tree, nullptr, &touched, nullptr) == 0) return false;
  return tree == 0 && touched == object;
}

class TrendX : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    if (run_output({"xdotool", "version"}).empty()) GTEST_SKIP() << "no xdotool";
    setenv("QE_RECORD_FILE", dir_.file("record").c_str(), 1);
    ASSERT_TRUE(start_session("qetrendx", "trend_x_record_server", "trendx_tester"));
  }
  void TearDown() override {
    if (trend_ > 0) {
      kill(trend_, SIGTERM);
      wait_child(trend_, 10000);
    }
    stop_session();
    unsetenv("QE_RECORD_FILE");
    unsetenv("DISPLAY");
  }
  std::vector<std::string> handling() {
    std::vector<std::string> out;
    for (const std::string& l : read_lines(dir_.file("record")))
      if (l.rfind("request 157 0 ", 0) == 0) out.push_back(l.substr(14));
    return out;
  }
  bool window_corner(int& x, int& y) {
    const std::string ids = run_output({"xdotool", "search", "--name", "Trend demonstration"});
    if (ids.empty()) return false;
    const std::string geometry =
        run_output({"xdotool", "getwindowgeometry", "--shell", ids.substr(0, ids.find('\n'))});
    const size_t at_x = geometry.find("X="), at_y = geometry.find("Y=");
    if (at_x == std::string::npos || at_y == std::string::npos) return false;
    x = std::atoi(geometry.c_str() + at_x + 2);
    y = std::atoi(geometry.c_str() + at_y + 2);
    return true;
  }
  // The stop button's top left corner on the screen, found with the pointer
  // around where the form puts it.
  bool locate_stop(int corner_x, int corner_y, int* x, int* y) {
    for (int dy = -60; dy <= 60; dy += 2)
      for (int dx = -30; dx <= 30; dx += 6) {
        int px = corner_x + kStopLeft + kStopWidth / 2 + dx, py = corner_y + kStopTop + kStopHeight / 2 + dy;
        if (!pointer_on(kStop, px, py)) continue;
        while (pointer_on(kStop, px, py - 1)) --py;
        while (pointer_on(kStop, px - 1, py)) --px;
        *x = px, *y = py;
        return true;
      }
    return false;
  }

  TempDir dir_;
  std::unique_ptr<Xvfb> xvfb_;
  pid_t trend_ = -1;
};

// Pressing stop while the line chart runs enables start, settings and the
// chart's zoom rectangle and disables stop.
TEST_F(TrendX, StopByPointerEnablesStartSettingsAndZoom) {
  std::filesystem::create_directories(dir_.file("user"));
  trend_ = start_process({QE_BINARY_DIR "/bin/QeTrend"},
                         {{"QEDISPLAY", display_},
                          {"DISPLAY", xvfb_->display()},
                          {"SARVINT9", QE_BINARY_DIR},
                          {"USER_PATH", dir_.file("user")}},
                         dir_.file("log.txt"));
  ASSERT_GT(trend_, 0);
  int corner_x = 0, corner_y = 0;
  ASSERT_TRUE(poll_for([&] { return window_corner(corner_x, corner_y); }, 30s)) << slurp(dir_.file("log.txt"));
  // Running: stop is the one button on.
  ASSERT_TRUE(poll_for([&] {
    const auto h = handling();
    return std::find(h.begin(), h.end(), "2 1 1") != h.end();
  }, 30s));
  int x = 0, y = 0;
  ASSERT_TRUE(poll_for([&] { return locate_stop(corner_x, corner_y, &x, &y); }, 30s));
  const size_t before = handling().size();
  ASSERT_TRUE(poll_for(
      [&] {
        const auto h = handling();
        if (std::find(h.begin() + long(before), h.end(), "2 1 0") != h.end()) return true;
        xdotool({"mousemove", std::to_string(x + kStopWidth / 2), std::to_string(y + kStopHeight / 2), "click", "1"});
        return false;
      },
      30s))
      << slurp(dir_.file("record"));
  const auto h = handling();
  std::vector<std::string> after(h.begin() + long(before), h.end());
  const auto stop = std::find(after.begin(), after.end(), "2 1 0");
  ASSERT_GE(stop - after.begin(), 3);
  std::vector<std::string> pressed(stop - 3, stop + 1);
  std::sort(pressed.begin(), pressed.end());
  EXPECT_EQ(pressed, (std::vector<std::string>{"1 1 1", "2 1 0", "3 1 1", "7 1 1"}));
  ASSERT_GE(qe_send_task_event(trend_, -8), 0);
  EXPECT_EQ(exit_code(wait_child(trend_, 30000)), 0) << slurp(dir_.file("log.txt"));
  trend_ = -1;
}

}  // namespace
