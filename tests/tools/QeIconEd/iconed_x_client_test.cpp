// QeIconEd started by a caller's qe_edit_icon on an Xvfb of the test's own;
// the pointer (XTEST through xdotool) presses its buttons.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "form_headers/QeIconEd.h"
#include "library/Sarvint9.h"
#include "library/desktop/editors.h"
#include "tests/library/images/image_fixtures.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"

using namespace qe::test;
using namespace std::chrono_literals;

namespace {

// Pixel (x, y) of the caller's icon: a pattern with transparent pixels that
// tells every column apart.
int pattern(int x, int y) { return (x * 3 + y) % 7 == 0 ? 255 : (x + 2 * y) % 16; }

icon_image caller_icon() {
  icon_image icon = make_icon_image();
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) icon_set_pixel(&icon, x, y, pattern(x, y));
  return icon;
}

// The caller: hands its icon to qe_edit_icon, writes what it got back to
// argv[0] and whether event -7 came to argv[0] + ".ended".
QE_CHILD(x_edit_icon_client) {
  if (connect_as("icon_caller") < 1) return 40;
  icon_image icon = caller_icon();
  const int r = qe_edit_icon(&icon);
  bool ended = false;
  poll_for(
      [&] {
        for (int code = qe_check_event(); code != -1 && !ended; code = qe_check_event()) ended = code == -7;
        return ended;
      },
      30s);
  std::ofstream(std::string(argv[0]), std::ios::binary).write(reinterpret_cast<const char*>(&icon), sizeof icon);
  if (ended) std::ofstream(std::string(argv[0]) + ".ended") << "-7\n";
  qe_deinit_appl();
  return r == 0 ? 0 : 1;
}

void xdotool(const std::vector<std::string>& words) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), words.begin(), words.end());
  run_output(argv);
}

// True when the pointer at (x, y) is on the object of tree 0; its task to `task`.
bool pointer_on(int object, int x, int y, int* task = nullptr) {
  xdotool({"mousemove", std::to_string(x), std::to_string(y)});
  int pid = -1, rsc = -1, tree = -1, touched = -1;
  if (qe_get_touched_obj(&pid, nullptr, &rsc, &tree, nullptr, &touched, nullptr) == 0) return false;
  if (task) *task = pid;
  return tree == 0 && touched == object;
}

class IconEdX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    display_ = unique_display("qeiconx");
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{},
                                            std::vector<std::pair<std::string, std::string>>{{"DISPLAY", xvfb_->display()}});
    ASSERT_TRUE(view_.open(display_, 20000));
    setenv("QEDISPLAY", display_.c_str(), 1);
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    ASSERT_GE(connect_as("iconx_tester"), 1);
  }
  void TearDown() override {
    if (caller_ > 0) {
      kill(caller_, SIGTERM);
      wait_child(caller_, 10000);
    }
    qe_deinit_appl();
    server_.reset();
    unsetenv("DISPLAY");
    unsetenv("QEDISPLAY");
  }
  // The window's top left corner on the screen, from X.
  bool window_corner(int& x, int& y) {
    const std::string ids = run_output({"xdotool", "search", "--name", "Icon editor"});
    if (ids.empty()) return false;
    const std::string geometry =
        run_output({"xdotool", "getwindowgeometry", "--shell", ids.substr(0, ids.find('\n'))});
    const size_t at_x = geometry.find("X="), at_y = geometry.find("Y=");
    if (at_x == std::string::npos || at_y == std::string::npos) return false;
    x = std::atoi(geometry.c_str() + at_x + 2);
    y = std::atoi(geometry.c_str() + at_y + 2);
    return true;
  }
  // Finds where the form's origin lies on the screen from an object given by
  // its form box: near X's corner of the window, then its top and left edges.
  bool locate(int object, int left, int top, int width, int height) {
    for (int dy = -60; dy <= 60; dy += 2)
      for (int dx = -30; dx <= 30; dx += 6) {
        int x = origin_x_ + left + width / 2 + dx, y = origin_y_ + top + height / 2 + dy;
        if (!pointer_on(object, x, y, &editor_)) continue;
        while (pointer_on(object, x, y - 1)) --y;
        while (pointer_on(object, x - 1, y)) --x;
        origin_x_ = x - left, origin_y_ = y - top;
        return true;
      }
    return false;
  }
  void press(int left, int top, int width, int height) {
    xdotool({"mousemove", std::to_string(origin_x_ + left + width / 2), std::to_string(origin_y_ + top + height / 2),
             "click", "1"});
  }
  // The caller's module as the editor last saved it; empty before.
  std::vector<unsigned char> module_bytes() {
    const std::string name = "m" + std::to_string(caller_);
    const auto* view = static_cast<const unsigned char*>(qe_shared_memory_open(name.c_str()));
    if (!view) return {};
    std::vector<unsigned char> bytes(view, view + sizeof(icon_image));
    qe_shared_memory_close(name.c_str());
    return bytes;
  }

  TempDir dir_;
  std::unique_ptr<Xvfb> xvfb_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  AreaView view_;
  pid_t caller_ = -1;
  int editor_ = -1;
  int origin_x_ = 0, origin_y_ = 0;
};

TEST_F(IconEdX, MirroredSavedAndEndedThroughTheCallersModule) {
  const std::string saved_path = getenv("PATH");
  setenv("PATH", (std::string(QE_BINARY_DIR "/bin:") + saved_path).c_str(), 1);
  caller_ = spawn_child("x_edit_icon_client", {dir_.file("back.ico")});
  setenv("PATH", saved_path.c_str(), 1);
  ASSERT_GT(caller_, 0);
  ASSERT_TRUE(poll_for([&] { return window_corner(origin_x_, origin_y_); }, 30s));
  // The grid is drawn with the window: once the pointer finds the mirror
  // button, the editor takes events.
  const int x = origin_x_, y = origin_y_;
  ASSERT_TRUE(poll_for(
      [&] {
        origin_x_ = x, origin_y_ = y;
        return locate(MIRROR_LR, 412, 282, 50, 26);
      },
      30s));
  press(412, 282, 50, 26);
  // Save and End are entries of the window's menu bar, sent as their events.
  // Save until the module holds the mirrored icon: the pressed button's event
  // may come to the editor after the first of them.
  const icon_image before = caller_icon();
  ASSERT_TRUE(poll_for(
      [&] {
        qe_send_task_event(editor_, SAVE_MENU);
        usleep(100000);
        const auto bytes = module_bytes();
        if (bytes.size() != sizeof(icon_image)) return false;
        icon_image now;
        std::memcpy(&now, bytes.data(), sizeof now);
        return icon_get_pixel(&now, 31, 0) == icon_get_pixel(&before, 0, 0) &&
               icon_get_pixel(&now, 30, 1) == icon_get_pixel(&before, 1, 1);
      },
      30s));
  qe_send_task_event(editor_, END_MENU);
  EXPECT_EQ(exit_code(wait_child(caller_, 60000)), 0);
  caller_ = -1;
  const std::vector<unsigned char> back = read_file(dir_.file("back.ico"));
  ASSERT_EQ(back.size(), sizeof(icon_image));
  icon_image icon;
  std::memcpy(&icon, back.data(), sizeof icon);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) ASSERT_EQ(icon_get_pixel(&icon, 31 - x, y), pattern(x, y)) << x << "," << y;
  EXPECT_FALSE(read_file(dir_.file("back.ico.ended")).empty());
}

}  // namespace
