// The demonstration panel on X11, under an Xvfb of the test's own: the window
// appears with its caption as title, clicks on its button and switch change
// its status, a value typed into its edit field shows in the status after
// Enter (both seen in copies of the screen), "-once" copies the X screen, and
// the window manager's close message ends the program and its server with
// nothing left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
#include <X11/Xutil.h>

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

// What a rectangle of the screen shows, through the X server.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, rows from the top
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  friend bool operator==(const Shot&, const Shot&) = default;
};

Shot copy_screen(const std::string& display, const PanelBox& box) {
  Shot s;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return s;
  const int left = (1024 - kPanelWidth) / 2 + box.x, top = (768 - kPanelHeight) / 2 + box.top;
  XImage* image = XGetImage(d, DefaultRootWindow(d), left, top, unsigned(box.width), unsigned(box.height), AllPlanes,
                            ZPixmap);
  if (image) {
    s.width = box.width, s.height = box.height;
    for (int y = 0; y < box.height; ++y)
      for (int x = 0; x < box.width; ++x) s.pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return s;
}

// The dark pixels (the letters on a light box) from column `from` on, cut to
// their bounding box: a text's shape wherever it stands.
struct Ink {
  int width = 0, height = 0;
  std::vector<bool> dark;
};

Ink ink_of(const Shot& s, int from = 0) {
  auto is_dark = [&](int x, int y) {
    const uint32_t p = s.at(x, y);
    return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) < 3 * 128;
  };
  int x0 = s.width, x1 = -1, y0 = s.height, y1 = -1;
  for (int y = 0; y < s.height; ++y)
    for (int x = from; x < s.width; ++x)
      if (is_dark(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  Ink ink;
  if (x1 < 0) return ink;
  ink.width = x1 - x0 + 1, ink.height = y1 - y0 + 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) ink.dark.push_back(is_dark(x, y));
  return ink;
}

// Pixels in which two shapes differ; a shape of another size differs whole.
size_t ink_difference(const Ink& a, const Ink& b) {
  if (a.width != b.width || a.height != b.height) return std::max(a.dark.size(), b.dark.size()) + 1;
  size_t n = 0;
  for (size_t i = 0; i < a.dark.size(); ++i) n += a.dark[i] != b.dark[i];
  return n;
}

// The first column in which two copies of the same box differ, -1 none.
int first_difference(const Shot& a, const Shot& b) {
  for (int x = 0; x < a.width; ++x)
    for (int y = 0; y < a.height; ++y)
      if (a.at(x, y) != b.at(x, y)) return x;
  return -1;
}

// The box once it shows something other than `before` and holds still (the
// program reports a change before its server has drawn it); the last copy
// after 5 s.
Shot changed_copy(const std::string& display, const PanelBox& box, const Shot& before) {
  Shot last = copy_screen(display, box);
  for (int waited = 0; waited < 5000; waited += 40) {
    qe::platform::sleep_ms(40);
    const Shot now = copy_screen(display, box);
    if (now == last && !(now == before)) return now;
    last = now;
  }
  return last;
}

// The inside of a framed box, where its text stands.
PanelBox inner(const PanelBox& b) { return {b.x + 3, b.top + 3, b.width - 6, b.height - 6}; }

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

TEST_F(DemoOnX11, TheWindowAppearsReactsToClicksAndTypingAndClosingItEndsProgramAndServer) {
  const std::string log = dir_.file("demo.txt");
  const pid_t demo = qe::test::start_process({demo_binary()}, {{"DISPLAY", xvfb_.display()}}, log);
  ASSERT_GT(demo, 0);
  std::string out;
  auto wait_for = [&](const std::string& what) {
    for (int waited = 0; waited < 20000 && out.find(what) == std::string::npos; waited += 20) {
      qe::platform::sleep_ms(20);
      out = qe::test::slurp(log);
    }
    return out.find(what) != std::string::npos;
  };
  ASSERT_TRUE(wait_for("waiting for the panel's events")) << out;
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

  const int left = (1024 - kPanelWidth) / 2, top = (768 - kPanelHeight) / 2;
  setenv("DISPLAY", xvfb_.display().c_str(), 1);  // for xdotool
  auto click = [&](const PanelBox& box, int x) {
    qe::test::run_output({"xdotool", "mousemove", "--sync", std::to_string(left + box.x + x),
                          std::to_string(top + box.top + box.height / 2)});
    qe::test::run_output({"xdotool", "click", "1"});
  };
  auto status_line = [](const std::string& text) { return "qe_demo: status \"" + text + "\""; };
  const PanelBox status_box = inner(kStatusBox), field_box = inner(kFieldBox);

  // Clicks on the button and on the switch's box: the server presses them,
  // toggles the switch and reports both; the status box shows each change.
  struct Click {
    PanelBox box;
    int x;  // from the box's left
    const char* status;
  };
  const Click clicks[] = {{kButtonBox, kButtonBox.width / 2, "Pump started: button pressed 1 time."},
                          {kSwitchBox, kSwitchBox.width - 12, "Valve open: on."}};
  Shot shown = copy_screen(xvfb_.display(), status_box);
  ASSERT_GT(ink_of(shown).width, 0) << "Ready.";
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.status);
    click(c.box, c.x);
    EXPECT_TRUE(wait_for(status_line(c.status))) << out;
    const Shot now = changed_copy(xvfb_.display(), status_box, shown);
    EXPECT_NE(ink_difference(ink_of(now), ink_of(shown)), 0u) << "another text than the one before";
    shown = now;
  }

  // The field shows its value; a click behind it puts the cursor at its end.
  // Enter takes the value over; Backspace takes it away, "42" and Enter
  // take the new one. The status box then ends with the same letters as the
  // field shows.
  const Shot field_before = copy_screen(xvfb_.display(), field_box);
  click(kFieldBox, kFieldBox.width - 6);
  qe::test::run_output({"xdotool", "key", "Return"});
  EXPECT_TRUE(wait_for(status_line("Set point entered: 12.5"))) << out;
  const Shot old_value = changed_copy(xvfb_.display(), status_box, shown);
  qe::test::run_output({"xdotool", "key", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
  qe::test::run_output({"xdotool", "type", "42"});
  qe::test::run_output({"xdotool", "key", "Return"});
  EXPECT_TRUE(wait_for(status_line("Set point entered: 42"))) << out;
  const Shot new_value = changed_copy(xvfb_.display(), status_box, old_value);
  const int tail = first_difference(old_value, new_value);
  ASSERT_GT(tail, 0) << "the status box shows the new value";
  // Tab takes the focus on, and the field is drawn without its caret.
  qe::test::run_output({"xdotool", "key", "Tab"});
  Ink typed;
  for (int waited = 0; waited < 5000; waited += 20) {
    typed = ink_of(copy_screen(xvfb_.display(), field_box));
    if (ink_difference(typed, ink_of(new_value, tail)) == 0) break;
    qe::platform::sleep_ms(20);
  }
  EXPECT_EQ(ink_difference(ink_of(field_before), ink_of(old_value, tail)), 0u) << "12.5 in the field and the status";
  EXPECT_EQ(ink_difference(typed, ink_of(new_value, tail)), 0u) << "42 in the field and the status";
  EXPECT_LT(typed.width, ink_of(field_before).width);
  unsetenv("DISPLAY");

  ASSERT_TRUE(qe::test::send_wm_close(xvfb_.display(), std::stoul(m[1], nullptr, 16)));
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
