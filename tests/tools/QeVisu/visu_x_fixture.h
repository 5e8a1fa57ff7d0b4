// QeVisu on an X server of the test's own (an Xvfb, input through XTEST): a
// server on it, the test a client of that server, the viewer started by the
// test and killed at its end, and the X windows found by their titles.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/Sarvint9.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/xvfb.h"

namespace qe::test {

// An X window's client area from the screen's upper left.
struct XBox {
  int left = -1, top = -1, width = 0, height = 0;
  bool found() const { return left >= 0 && top >= 0 && width > 0 && height > 0; }
};

class VisuOnXTest : public ::testing::Test {
 protected:
  // `tag` names the server's display, `client` the test's own task.
  VisuOnXTest(std::string tag, std::string client) : tag_(std::move(tag)), client_(std::move(client)) {}

  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    if (run_output({"xdotool", "version"}).empty()) GTEST_SKIP() << "no xdotool";
    if (run_output({"xwininfo", "-root"}).empty()) GTEST_SKIP() << "no xwininfo";
    display_ = unique_display(tag_);
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{},
                                            std::vector<std::pair<std::string, std::string>>{
                                                {"DISPLAY", xvfb_->display()}});
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(connect_as(client_.c_str()), 1);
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
  // The client area of the X window with the title; not found() when none.
  static XBox x_window(const std::string& title) {
    const std::string info = run_output({"xwininfo", "-name", title});
    XBox b;
    for (const auto& [key, out] : {std::pair<const char*, int*>{"Absolute upper-left X:", &b.left},
                                   std::pair<const char*, int*>{"Absolute upper-left Y:", &b.top},
                                   std::pair<const char*, int*>{"Width:", &b.width},
                                   std::pair<const char*, int*>{"Height:", &b.height}}) {
      const size_t at = info.find(key);
      if (at != std::string::npos) *out = std::atoi(info.c_str() + at + std::strlen(key));
    }
    return b;
  }

  std::unique_ptr<Xvfb> xvfb_;
  TempDir dir_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  pid_t visu_ = -1;

 private:
  std::string tag_, client_;
};

}  // namespace qe::test
