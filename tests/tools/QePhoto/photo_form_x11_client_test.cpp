// QePhoto's form on an Xvfb of the test's own, driven through XTEST: the
// whole-screen copy goes to the default name in the user directory, the
// rectangle's message comes and goes, and a rectangle dragged over the
// desktop and a window clicked are the copies written.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/objects/object_desc.h"
#include "library/transport/api_area.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"

using namespace qe::test;

namespace {

const std::string kProgram = QE_BINARY_DIR "/bin/QePhoto";

uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
  return b.size() < at + 4 ? 0 : uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
}

// A 24-bit BMP's pixels as 0xRRGGBB, top row first.
struct Bmp {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

Bmp bmp_of(const std::vector<unsigned char>& b) {
  Bmp m;
  if (b.size() < 54 || b[28] != 24) return m;
  const int w = int32_t(le32(b, 18)), h = int32_t(le32(b, 22));
  const int rows = h < 0 ? -h : h;
  const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3), start = le32(b, 10);
  if (w <= 0 || b.size() < start + stride * size_t(rows)) return m;
  m.width = w, m.height = rows;
  for (int y = 0; y < rows; ++y) {
    const size_t row = start + stride * size_t(h < 0 ? y : rows - 1 - y);
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = &b[row + size_t(x) * 3];
      m.px.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
  }
  return m;
}

// What the X server shows in a rectangle of the screen.
Bmp shot(const std::string& display, int x, int y, int width, int height) {
  Bmp s;
  ::Display* d = XOpenDisplay(display.c_str());
  if (!d) return s;
  if (XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap)) {
    s.width = width, s.height = height;
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < width; ++i) s.px.push_back(uint32_t(XGetPixel(image, i, j)) & 0xFFFFFF);
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return s;
}

// The pixels of `part` that differ from `whole` at (x, y).
int differences(const Bmp& whole, const Bmp& part, int x, int y) {
  int n = 0;
  for (int j = 0; j < part.height; ++j)
    for (int i = 0; i < part.width; ++i)
      if (x + i >= whole.width || y + j >= whole.height || part.at(i, j) != whole.at(x + i, y + j)) ++n;
  return n;
}

struct XWindow {
  std::string id;
  int x = 0, y = 0, width = 0, height = 0;
};

class PhotoFormOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    if (run_output({"xdotool", "version"}).empty()) GTEST_SKIP() << "no xdotool";
    display_ = unique_display("phx");
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{},
                                            std::vector<std::pair<std::string, std::string>>{
                                                {"DISPLAY", xvfb_->display()}});
    ASSERT_TRUE(area_.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    // A user directory deep enough that the default name is longer than a
    // field's usual 64 characters.
    user_path_ = user_.file(std::string(100, 'u'));
    setenv("USER_PATH", user_path_.c_str(), 1);
    ASSERT_GE(connect_as("photo_x"), 1);
    qe_error_action(QE_ERROR_NOTE, nullptr);
    char dir[1024] = {};
    ASSERT_GE(qe_get_sarvint9_user_pathA(dir), 0);
    default_name_ = std::string(dir) + "/photo.bmp";
  }
  void TearDown() override {
    if (photo_ > 0) {
      kill(photo_, SIGTERM);
      wait_child(photo_, 10000);
    }
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
    unsetenv("USER_PATH");
    unsetenv("DISPLAY");
  }
  void start_photo(const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv{kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    photo_ = start_process(argv, {{"QEDISPLAY", display_}, {"DISPLAY", xvfb_->display()},
                                        {"SARVINT9", QE_BINARY_DIR}, {"USER_PATH", user_path_}},
                           user_.file("photo.txt"));
  }
  // The viewable X windows titled "QePhoto" of that size, by xdotool.
  std::vector<XWindow> windows(int width, int height) {
    std::vector<XWindow> out;
    const std::string ids = run_output({"xdotool", "search", "--onlyvisible", "--name", "^QePhoto$"});
    for (size_t at = 0; at < ids.size();) {
      const size_t end = ids.find('\n', at);
      const std::string id = ids.substr(at, end - at);
      at = end == std::string::npos ? ids.size() : end + 1;
      if (id.empty()) continue;
      const std::string g = run_output({"xdotool", "getwindowgeometry", id});
      XWindow w;
      w.id = id;
      if (std::sscanf(g.c_str() + g.find("Position:"), "Position: %d,%d", &w.x, &w.y) != 2) continue;
      if (std::sscanf(g.c_str() + g.find("Geometry:"), "Geometry: %dx%d", &w.width, &w.height) != 2) continue;
      if (w.width == width && w.height == height) out.push_back(w);
    }
    return out;
  }
  // Waits (a safety net of seconds) until `count` such windows show, the
  // first of them not the window `old`.
  bool wait_windows(int width, int height, size_t count, XWindow* first = nullptr, const std::string& old = "") {
    return qe::test::poll_for([&] {
      const auto found = windows(width, height);
      if (found.size() != count || (!found.empty() && found[0].id == old)) return false;
      if (first && !found.empty()) *first = found[0];
      return true;
    }, std::chrono::seconds(30));
  }
  void click(const XWindow& w, int x, int y) {
    run_output({"xdotool", "mousemove", std::to_string(w.x + x), std::to_string(w.y + y), "click", "1"});
  }
  // The whole file once it is written (a safety net of seconds).
  static std::vector<unsigned char> written(const std::string& path, size_t at_least) {
    std::vector<unsigned char> b;
    if (qe::test::poll_for([&] {
          b = read_file(path);
          return b.size() >= at_least && b.size() == le32(b, 2);
        }, std::chrono::seconds(30)))
      return b;
    return read_file(path);
  }
  std::vector<std::pair<std::string, std::string>> photo_env() const {
    return {{"QEDISPLAY", display_}, {"DISPLAY", xvfb_->display()}, {"SARVINT9", QE_BINARY_DIR},
            {"USER_PATH", user_path_}};
  }
  // The whole screen through QePhoto's direct copy.
  Bmp screen() {
    const std::string name = user_.file("screen.bmp");
    const auto r = run_capture({kProgram, "-all", "-f=" + name}, photo_env(), 30000);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return bmp_of(read_file(name));
  }
  // The viewable windows without a title: the message boxes.
  size_t boxes() {
    size_t n = 0;
    for (const std::string& id : lines(run_output({"xdotool", "search", "--onlyvisible", "--name", "^$"})))
      if (!id.empty() && run_output({"xdotool", "getwindowgeometry", id}).find("Geometry: 1024x768") == std::string::npos)
        ++n;
    return n;
  }
  bool wait_boxes(size_t count) {
    return qe::test::poll_for([&] { return boxes() == count; }, std::chrono::seconds(30));
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
      const size_t end = std::min(text.find('\n', at), text.size());
      out.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }
  // A window of the test's own, its top left corner at (x, y) on the X
  // screen: what the copies are checked against.
  XWindow own_window(int x, int y) {
    EXPECT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/DeZuvu.rsc"), 0);
    qe::Object head{};
    EXPECT_GE(qe_get_obj_desc(4, -1, &head), 0);
    int sw = 0, sh = 0;
    qe_get_screen_size(&sw, &sh);
    head.x = x;
    head.y = sh - y - head.height;  // the server counts from the bottom
    qe_set_obj_desc(4, -1, &head);
    const int window = qe_form_draw(4);
    EXPECT_GT(window, 0);
    XWindow w;
    qe_window_stack_rec recs[100];
    const int n = qe_get_window_stack(recs, 100, 0);
    for (int i = 0; i < n; ++i)
      if (recs[i].word[6] == window)
        w = {std::to_string(window), recs[i].word[0], sh - recs[i].word[1] - recs[i].word[3], recs[i].word[2],
             recs[i].word[3]};
    return w;
  }
  std::unique_ptr<Xvfb> xvfb_;
  AreaView area_;
  TempDir user_;
  std::string display_, default_name_, user_path_;
  std::unique_ptr<ServerGuard> server_;
  pid_t photo_ = -1;
};

constexpr int kFormW = 420, kFormH = 246, kPromptW = 300, kPromptH = 96;

TEST_F(PhotoFormOnX, ScreenToTheDefaultNameAndTheRectanglePrompt) {
  start_photo();
  XWindow form;
  ASSERT_TRUE(wait_windows(kFormW, kFormH, 1, &form)) << slurp(user_.file("photo.txt"));

  // The screen is the kind at start; the copy goes to the user directory,
  // its whole name however long that directory is.
  ASSERT_GT(default_name_.size(), 64u);
  click(form, 368, 221);
  const auto screen = written(default_name_, 54 + 1024 * 768 * 3);
  ASSERT_GE(screen.size(), 54u) << default_name_;
  EXPECT_EQ(le32(screen, 18), 1024u);
  EXPECT_EQ(le32(screen, 22), 768u);
  // The form is drawn again as a new window once the copy is done.
  ASSERT_TRUE(wait_windows(kFormW, kFormH, 1, &form, form.id));
  std::remove(default_name_.c_str());

  // The rectangle switch turns the screen's off, the copy right after it
  // (a quick press elsewhere leaves the switch on): the rectangle's
  // message comes, and its Cancel (Escape) leaves the form as it was,
  // nothing written.
  click(form, 60, 105);
  click(form, 368, 221);
  ASSERT_TRUE(wait_boxes(1)) << slurp(user_.file("photo.txt"));
  run_output({"xdotool", "key", "Escape"});
  ASSERT_TRUE(wait_boxes(0));
  EXPECT_EQ(windows(kFormW, kFormH).size(), 1u);
  EXPECT_TRUE(read_file(default_name_).empty());
}

// With "-exit" the form ends after its first copy, with 0 once it is written.
TEST_F(PhotoFormOnX, ExitAfterTheFirstCopy) {
  const std::string name = user_.file("once.bmp");
  start_photo({"-exit", "-f=" + name});
  XWindow form;
  ASSERT_TRUE(wait_windows(kFormW, kFormH, 1, &form)) << slurp(user_.file("photo.txt"));
  click(form, 368, 221);
  const int status = wait_child(photo_, 30000);
  photo_ = -1;
  EXPECT_EQ(exit_code(status), 0) << slurp(user_.file("photo.txt"));
  const auto bmp = read_file(name);
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp[28], 24);  // the selector's start for any depth but 8
}

// A rectangle dragged over the desktop and the corner of another window,
// with the buttons grabbed: the copy holds what the screen shows there.
TEST_F(PhotoFormOnX, DraggedRectangleIsTheCopy) {
  const XWindow other = own_window(300, 300);
  ASSERT_GT(other.width, 80);
  ASSERT_LT(other.x + other.width + 40, 1024);
  ASSERT_LT(other.y + other.height + 30, 768);
  const std::string name = user_.file("rect.bmp");
  start_photo({"-f=" + name});
  XWindow form;
  ASSERT_TRUE(wait_windows(kFormW, kFormH, 1, &form)) << slurp(user_.file("photo.txt"));

  click(form, 60, 105);
  click(form, 368, 221);
  ASSERT_TRUE(wait_boxes(1)) << slurp(user_.file("photo.txt"));
  run_output({"xdotool", "key", "y"});
  // The form closes once the buttons are taken.
  ASSERT_TRUE(wait_windows(kFormW, kFormH, 0));
  // Around the other window's bottom right corner (its caption changes
  // with the activation), from the desktop to the desktop: no window of
  // ours gets the press, and none is activated.
  const int right = other.x + other.width, bottom = other.y + other.height;
  const int ax = right + 30, ay = bottom - 40, bx = right - 50, by = bottom + 20;
  const int x0 = bx, y0 = ay, w = ax - bx, h = by - ay;
  const Bmp before = shot(xvfb_->display(), x0, y0, w, h);
  ASSERT_EQ(before.width, w);
  auto to = [](int x, int y) { run_output({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}); };
  // Changed pixels in [i0, i1) x [j0, j1) of the rectangle, the window's
  // outer lines left out.
  auto changed = [&](const Bmp& now, int i0, int i1, int j0, int j1) {
    int n = 0;
    for (int j = j0; j < j1; ++j)
      for (int i = i0; i < i1; ++i)
        if (x0 + i != right - 1 && y0 + j != bottom - 1) n += now.at(i, j) != before.at(i, j);
    return n;
  };
  // The band from one corner to the other: its top and left edges.
  auto whole_band = [&] {
    const Bmp now = shot(xvfb_->display(), x0, y0, w, h);
    return now.width == w && changed(now, w / 2, w, 0, 3) > 0 && changed(now, 0, 3, h / 2, h) > 0;
  };
  to(ax, ay);
  run_output({"xdotool", "mousedown", "1"});
  // The press is seen whenever the form polls, at the pointer's place then:
  // the pointer goes between the corners until the whole band shows. From
  // the middle, the band's edge through the middle column lies above the
  // middle when it started at a, below it when at b; the button is let go
  // at the other corner.
  bool at_b = false;
  bool band = qe::test::poll_for(
      [&] {
        at_b = !at_b;
        at_b ? to(bx, by) : to(ax, ay);
        return whole_band();
      },
      std::chrono::seconds(30));
  int from = 0;  // 1 a, 2 b
  if (band) {
    const int mx = w / 2, my = h / 2;
    to(x0 + mx, y0 + my);
    band = qe::test::poll_for(
        [&] {
          const Bmp now = shot(xvfb_->display(), x0, y0, w, h);
          if (now.width != w) return false;
          if (changed(now, mx - 2, mx + 3, 3, my - 4) > 0) from = 1;
          else if (changed(now, mx - 2, mx + 3, my + 5, h - 2) > 0) from = 2;
          return from != 0;
        },
        std::chrono::seconds(30));
  }
  if (band) {
    from == 1 ? to(bx, by) : to(ax, ay);
    band = qe::test::poll_for(whole_band, std::chrono::seconds(30));
  }
  run_output({"xdotool", "mouseup", "1"});
  ASSERT_TRUE(band) << slurp(user_.file("photo.txt"));

  const Bmp copy = bmp_of(written(name, 54));
  ASSERT_EQ(copy.width, w) << slurp(user_.file("photo.txt"));
  ASSERT_EQ(copy.height, h);
  // The window's outer lines show its activation, which changes as the form
  // closes: they are left out.
  int differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x0 + x != right - 1 && y0 + y != bottom - 1) differ += before.at(x, y) != copy.at(x, y);
  EXPECT_EQ(differ, 0);
  // Part desktop, part window: not one colour.
  EXPECT_NE(copy.at(0, 0), copy.at(w - 1, h - 1));
  // The form comes back.
  EXPECT_TRUE(wait_windows(kFormW, kFormH, 1, &form));
}

// The window mode: the prompt, then a click on another task's window copies
// that window.
TEST_F(PhotoFormOnX, ClickedWindowIsTheCopy) {
  const XWindow other = own_window(500, 40);
  ASSERT_GT(other.width, 40);
  const std::string name = user_.file("win.bmp");
  start_photo({"-f=" + name});
  XWindow form;
  ASSERT_TRUE(wait_windows(kFormW, kFormH, 1, &form)) << slurp(user_.file("photo.txt"));
  const Bmp before = screen();
  ASSERT_EQ(before.width, 1024);

  click(form, 60, 131);
  click(form, 368, 221);
  ASSERT_TRUE(wait_windows(kPromptW, kPromptH, 1)) << slurp(user_.file("photo.txt"));
  run_output({"xdotool", "mousemove", std::to_string(other.x + other.width / 2),
              std::to_string(other.y + other.height / 2), "click", "1"});

  const Bmp copy = bmp_of(written(name, 54));
  ASSERT_EQ(copy.width, other.width) << slurp(user_.file("photo.txt"));
  ASSERT_EQ(copy.height, other.height);
  EXPECT_EQ(differences(before, copy, other.x, other.y), 0);
}

}  // namespace
