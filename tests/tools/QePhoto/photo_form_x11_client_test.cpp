// QePhoto's form on an Xvfb of the test's own, driven through XTEST: the
// whole-screen copy goes to the default name in the user directory, and the
// rectangle's prompt comes and goes.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/transport/api_area.h"
#include "platform/clock.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/xvfb.h"

using namespace qe::test;

namespace {

const std::string kProgram = QE_BINARY_DIR "/bin/QePhoto";

uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
  return b.size() < at + 4 ? 0 : uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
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
    setenv("USER_PATH", user_.path().c_str(), 1);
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
                                        {"SARVINT9", QE_BINARY_DIR}, {"USER_PATH", user_.path()}},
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
    for (int i = 0; i < 500; ++i) {
      const auto found = windows(width, height);
      if (found.size() == count && (found.empty() || found[0].id != old)) {
        if (first && !found.empty()) *first = found[0];
        return true;
      }
      qe::platform::sleep_ms(20);
    }
    return false;
  }
  void click(const XWindow& w, int x, int y) {
    run_output({"xdotool", "mousemove", std::to_string(w.x + x), std::to_string(w.y + y), "click", "1"});
  }
  // The whole file once it is written (a safety net of seconds).
  static std::vector<unsigned char> written(const std::string& path, size_t at_least) {
    for (int i = 0; i < 1000; ++i) {
      const auto b = read_file(path);
      if (b.size() >= at_least && b.size() == le32(b, 2)) return b;
      qe::platform::sleep_ms(20);
    }
    return read_file(path);
  }
  // A click and then a pause past the double-click time (400 ms): the server
  // takes two clicks within it as one double click wherever they are. A slow
  // machine only makes the pause longer.
  void click_alone(const XWindow& w, int x, int y) {
    click(w, x, y);
    qe::platform::sleep_ms(600);
  }
  std::unique_ptr<Xvfb> xvfb_;
  AreaView area_;
  TempDir user_;
  std::string display_, default_name_;
  std::unique_ptr<ServerGuard> server_;
  pid_t photo_ = -1;
};

constexpr int kFormW = 420, kFormH = 246, kPromptW = 340, kPromptH = 124;

TEST_F(PhotoFormOnX, ScreenToTheDefaultNameAndTheRectanglePrompt) {
  start_photo();
  XWindow form;
  ASSERT_TRUE(wait_windows(kFormW, kFormH, 1, &form)) << slurp(user_.file("photo.txt"));

  // The screen is the kind at start; the copy goes to the user directory.
  click(form, 368, 221);
  const auto screen = written(default_name_, 54 + 1024 * 768 * 3);
  ASSERT_GE(screen.size(), 54u) << default_name_;
  EXPECT_EQ(le32(screen, 18), 1024u);
  EXPECT_EQ(le32(screen, 22), 768u);
  // The form is drawn again as a new window once the copy is done.
  ASSERT_TRUE(wait_windows(kFormW, kFormH, 1, &form, form.id));
  std::remove(default_name_.c_str());

  // The rectangle switch turns the screen's off (the pointer resting on the
  // switch while the other one is drawn again), the copy: the rectangle's
  // prompt comes, and its cancel leaves the form as it was, nothing written.
  click_alone(form, 60, 105);
  click_alone(form, 368, 221);
  XWindow prompt;
  ASSERT_TRUE(wait_windows(kPromptW, kPromptH, 1, &prompt)) << slurp(user_.file("photo.txt"));
  click(prompt, 288, 99);
  ASSERT_TRUE(wait_windows(kPromptW, kPromptH, 0));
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

}  // namespace
