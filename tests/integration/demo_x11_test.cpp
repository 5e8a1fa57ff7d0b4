// The demonstration panel on X11, under an Xvfb of the test's own: the window
// appears with its caption as title, clicks on its button and switch change
// its status, "-once" copies the X screen, and the window manager's close
// message ends the program and its server with nothing left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "library/images/bitmap.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/runtime_dir.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/xvfb.h"
#include "tools/demo/demo_panel.h"
// Last: its macros (None, Bool, Status) would clash with the test framework's names.
#include <X11/Xlib.h>

namespace {

using namespace qe::demo;

std::string demo_binary() { return QE_BINARY_DIR "/bin/qe_demo"; }

std::vector<std::string> demo_objects() {
  const char* ns = std::getenv("QE_NAMESPACE");
  return qe::platform::runtime_files(qe::platform::namespace_prefix(ns ? ns : "") + "demo");
}

long server_pid(const std::string& out) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("server pid ([0-9]+)"))) return -1;
  return std::stol(m[1]);
}

// What a window manager sends when the user closes a window.
void send_close(const std::string& display, unsigned long window) {
  Display* d = XOpenDisplay(display.c_str());
  ASSERT_NE(d, nullptr);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  XSendEvent(d, window, False, NoEventMask, &e);
  XCloseDisplay(d);
}

class DemoOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("QEDISPLAY");
    if (!xvfb_.ok()) GTEST_SKIP() << "no Xvfb";
  }
  void TearDown() override { EXPECT_EQ(demo_objects(), std::vector<std::string>{}); }
  qe::test::Xvfb xvfb_;
  qe::test::TempDir dir_;
};

TEST_F(DemoOnX11, TheWindowAppearsReactsToClicksAndClosingItEndsProgramAndServer) {
  const std::string log = dir_.file("demo.txt");
  const pid_t demo = qe::test::start_process({demo_binary()}, {{"DISPLAY", xvfb_.display()}}, log);
  ASSERT_GT(demo, 0);
  std::string out;
  for (int waited = 0; waited < 20000 && out.find("waiting for the panel's events") == std::string::npos;
       waited += 20) {
    qe::platform::sleep_ms(20);
    out = qe::test::slurp(log);
  }
  EXPECT_NE(out.find("a window on X11"), std::string::npos) << out;
  EXPECT_EQ(out.find("qe_demo: picture"), std::string::npos) << out;  // the window is there to be seen
  const std::string tree = qe::test::run_output({"xwininfo", "-display", xvfb_.display(), "-root", "-tree"});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(tree, m, std::regex(std::string("(0x[0-9a-f]+) \"") + kCaption +
                                                   "\".*  ([0-9]+)x([0-9]+)\\+")))
      << tree;
  EXPECT_EQ(std::stoi(m[2]), kPanelWidth);
  EXPECT_EQ(std::stoi(m[3]), kPanelHeight);
  const long server = server_pid(out);
  ASSERT_GT(server, 0) << out;

  // Clicks on the button and on the switch's box: the server presses them,
  // toggles the switch and reports both.
  const int left = (1024 - kPanelWidth) / 2, top = (768 - kPanelHeight) / 2;
  struct Click {
    PanelBox box;
    int x;  // from the box's left
    const char* status;
  };
  const Click clicks[] = {{kButtonBox, kButtonBox.width / 2, "Pump started: button pressed 1 time."},
                          {kSwitchBox, kSwitchBox.width - 12, "Valve open: on."}};
  setenv("DISPLAY", xvfb_.display().c_str(), 1);  // for xdotool
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.status);
    qe::test::run_output({"xdotool", "mousemove", "--sync", std::to_string(left + c.box.x + c.x),
                          std::to_string(top + c.box.top + c.box.height / 2)});
    qe::test::run_output({"xdotool", "click", "1"});
    const std::string want = std::string("qe_demo: status \"") + c.status + "\"";
    for (int waited = 0; waited < 10000 && out.find(want) == std::string::npos; waited += 20) {
      qe::platform::sleep_ms(20);
      out = qe::test::slurp(log);
    }
    EXPECT_NE(out.find(want), std::string::npos) << out;
  }
  unsetenv("DISPLAY");

  send_close(xvfb_.display(), std::stoul(m[1], nullptr, 16));
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(demo, 10000)), 0) << qe::test::slurp(log);
  out = qe::test::slurp(log);
  EXPECT_NE(out.find("qe_demo: window closed (event -8)"), std::string::npos) << out;
  EXPECT_FALSE(qe::platform::process_alive(pid_t(server)));
}

TEST_F(DemoOnX11, OnceCopiesTheScreenWithThePanelInItsMiddle) {
  const std::string png = dir_.file("x.png");
  qe::test::Captured run =
      qe::test::run_capture({demo_binary(), "-once", "-picture=" + png}, {{"DISPLAY", xvfb_.display()}}, 30000);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("qe_demo: picture " + png + "\n"), std::string::npos) << run.output;
  std::ifstream f(png, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  image_buffer image{};
  ASSERT_EQ(qe_read_png(bytes.data(), long(bytes.size()), &image), 1);
  EXPECT_EQ(image.width, 1024);
  EXPECT_EQ(image.height, 768);
  // The caption band's dark blue near the window's top right corner.
  const int x = (1024 - kPanelWidth) / 2 + kPanelWidth - 4, y = (768 - kPanelHeight) / 2 + 4;
  const uint8_t* p = image.rows[y] + size_t(x) * size_t(image.bit_count / 8);
  EXPECT_EQ(int(p[2]), 0);
  EXPECT_EQ(int(p[1]), 76);
  EXPECT_EQ(int(p[0]), 153);
  qe_read_png(nullptr, 0, &image);
}

}  // namespace
