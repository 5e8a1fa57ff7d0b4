// QeVisu on an X server (an Xvfb of the test's own) with input through XTEST:
// the plant's main window appears with the task name as its caption, its
// generator's text changes between two screen copies, and a click on
// "Details" shows the second window.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"
#include "tests/tools/QeVisu/visu_fixture.h"

namespace qe::test {
namespace {

using std::chrono::seconds;
constexpr seconds kBound{30};

class VisuOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    if (run_output({"xdotool", "version"}).empty()) GTEST_SKIP() << "no xdotool";
    if (run_output({"xwininfo", "-root"}).empty()) GTEST_SKIP() << "no xwininfo";
    display_ = unique_display("qvx");
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{},
                                            std::vector<std::pair<std::string, std::string>>{
                                                {"DISPLAY", xvfb_->display()}});
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(connect_as("visu_x"), 1);
    ASSERT_TRUE(write_plant(dir_, "visu_x_client_test"));
  }
  void TearDown() override {
    if (visu_ > 0) {
      kill(visu_, SIGKILL);
      wait_child(visu_, 10000);
    }
    qe_deinit_appl();
    qe_set_displayname("");
    qe_free_shared_memory("GUI_Variables");
    server_.reset();
    unsetenv("QEDISPLAY");
    unsetenv("DISPLAY");
  }
  std::string log() { return slurp(dir_.file("log.txt")); }
  // Whether a top-level X window bears the title.
  static bool x_window_named(const std::string& title) {
    return run_output({"xwininfo", "-root", "-tree"}).find("\"" + title + "\"") != std::string::npos;
  }
  std::vector<unsigned char> screen() {
    int w = 0, h = 0;
    qe_get_screen_size(&w, &h);
    const std::string path = dir_.file("screen.png");
    std::remove(path.c_str());
    if (qe_hardcopyA(0, 0, w, h, 24, path.c_str()) != 0) return {};
    return read_file(path);
  }
  // The middle of the "Details" button on the X screen: its box in the form
  // from the upper left of the window's X client area.
  static bool details_button(int* x, int* y) {
    const std::string info = run_output({"xwininfo", "-name", "Tank farm"});
    int left = -1, top = -1;
    for (const auto& [key, out] : {std::pair<const char*, int*>{"Absolute upper-left X:", &left},
                                   std::pair<const char*, int*>{"Absolute upper-left Y:", &top}}) {
      const size_t at = info.find(key);
      if (at != std::string::npos) *out = std::atoi(info.c_str() + at + std::strlen(key));
    }
    *x = left + kDetailsBox[0] + kDetailsBox[2] / 2;
    *y = top + kDetailsBox[1] + kDetailsBox[3] / 2;
    return left >= 0 && top >= 0;
  }

  std::unique_ptr<Xvfb> xvfb_;
  TempDir dir_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  pid_t visu_ = -1;
};

TEST_F(VisuOnX, MainWindowLivesAndDetailsOpens) {
  visu_ = start_process({QE_BINARY_DIR "/bin/QeVisu", dir_.file("Plant")},
                        {{"QEDISPLAY", display_},
                         {"DISPLAY", xvfb_->display()},
                         {"SARVINT9", QE_BINARY_DIR},
                         {"USER_PATH", dir_.file("user")}},
                        dir_.file("log.txt"));
  ASSERT_GT(visu_, 0);
  // The task name is the caption of the first window.
  ASSERT_TRUE(poll_for([] { return x_window_named("Tank farm"); }, kBound)) << log();

  // The level moves: two screen copies differ.
  const std::vector<unsigned char> first = screen();
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(poll_for([&] {
    const std::vector<unsigned char> later = screen();
    return !later.empty() && later != first;
  }, kBound));

  // The window is drawn and refreshing: a click on "Details" opens the second one.
  EXPECT_FALSE(x_window_named("Details"));
  int x = 0, y = 0;
  ASSERT_TRUE(details_button(&x, &y));
  run_output({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  EXPECT_TRUE(poll_for([] { return x_window_named("Details"); }, kBound)) << log();
}

}  // namespace
}  // namespace qe::test
