// QeTaskMgr on an Xvfb of the test's own: its start and stop buttons pressed
// through the pointer (XTEST through xdotool) while this test calls the
// server; the lists hold the calls at the stop, and the settings file is
// written at the exit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "form_headers/QeTaskMgr.h"
#include "library/Sarvint9.h"
#include "library/objects/lists.h"
#include "library/transport/transport.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"
#include "tests/tools/QeTaskMgr/list_lines.h"

using namespace qe::test;
using namespace std::chrono_literals;

namespace {

void xdotool(const std::vector<std::string>& words) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), words.begin(), words.end());
  run_output(argv);
}

bool pointer_on(int object, int x, int y, int* task = nullptr) {
  xdotool({"mousemove", std::to_string(x), std::to_string(y)});
  int pid = -1, rsc = -1, tree = -1, touched = -1;
  if (qe_get_touched_obj(&pid, nullptr, &rsc, &tree, nullptr, &touched, nullptr) == 0) return false;
  if (task) *task = pid;
  return tree == 0 && touched == object;
}

class TaskMgrX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    display_ = unique_display("qetaskmgrx");
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{},
                                            std::vector<std::pair<std::string, std::string>>{{"DISPLAY", xvfb_->display()}});
    ASSERT_TRUE(view_.open(display_, 20000));
    setenv("QEDISPLAY", display_.c_str(), 1);
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    ASSERT_GE(connect_as("taskmgrx_tester"), 1);
    mkdir(dir_.file("user").c_str(), 0700);
    ASSERT_EQ(symlink(QE_BINARY_DIR "/RSC", dir_.file("RSC").c_str()), 0);
  }
  void TearDown() override {
    if (monitor_ > 0) {
      kill(monitor_, SIGTERM);
      wait_child(monitor_, 10000);
    }
    qe_deinit_appl();
    server_.reset();
    unsetenv("DISPLAY");
    unsetenv("QEDISPLAY");
  }
  std::string user_dir() {
    std::string name;
    for (char c : display_)
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') name += c;
    const std::string dir = dir_.file("user/USER/" + name);
    mkdir(dir_.file("user/USER").c_str(), 0700);
    mkdir(dir.c_str(), 0700);
    return dir;
  }
  bool window_corner(int& x, int& y) {
    const std::string ids = run_output({"xdotool", "search", "--name", "QeTaskMgr"});
    if (ids.empty()) return false;
    const std::string geometry =
        run_output({"xdotool", "getwindowgeometry", "--shell", ids.substr(0, ids.find('\n'))});
    const size_t at_x = geometry.find("X="), at_y = geometry.find("Y=");
    if (at_x == std::string::npos || at_y == std::string::npos) return false;
    x = std::atoi(geometry.c_str() + at_x + 2);
    y = std::atoi(geometry.c_str() + at_y + 2);
    return true;
  }
  // Where the form's origin lies on the screen, from an object given by its box.
  bool locate(int object, int left, int top, int width, int height) {
    for (int dy = -60; dy <= 60; dy += 2)
      for (int dx = -30; dx <= 30; dx += 6) {
        int x = origin_x_ + left + width / 2 + dx, y = origin_y_ + top + height / 2 + dy;
        if (!pointer_on(object, x, y)) continue;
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
  std::vector<std::u16string> list_lines(int resource, int list) { return qe::test::monitor_list_lines(resource, list); }
  int monitor_resource() {
    const task_entry* t = qe_get_task_table();
    int task = -1;
    for (int i = 1; t && i < qe_get_max_tasks(); ++i)
      if (t[i].pid == monitor_) task = i;
    qe_window_stack_rec stack[100];
    const int n = qe_get_window_stack(stack, 100, 0);
    for (int i = 0; i < n && task > 0; ++i)
      if (stack[i].word[8] == task && stack[i].word[5] == 0) return stack[i].word[9];
    return -1;
  }

  TempDir dir_;
  std::unique_ptr<Xvfb> xvfb_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  AreaView view_;
  pid_t monitor_ = -1;
  int origin_x_ = 0, origin_y_ = 0;
};

TEST_F(TaskMgrX, StartAndStopByPointerWhileAClientCalls) {
  const std::string cfg = user_dir() + "/QeTaskMgr.cfg";
  ASSERT_TRUE(write_file(cfg, std::string("FSEL:/p/q.api\nPLACEMENT:30,40,500,600\nPATH:/p/one.api\n")));
  monitor_ = start_process({QE_BINARY_DIR "/bin/QeTaskMgr"},
                           {{"QEDISPLAY", display_},
                            {"DISPLAY", xvfb_->display()},
                            {"SARVINT9", dir_.path()},
                            {"USER_PATH", dir_.file("user")},
                            {"LANG", "C"}},
                           dir_.file("log.txt"));
  ASSERT_GT(monitor_, 0);
  ASSERT_TRUE(poll_for([&] { return window_corner(origin_x_, origin_y_); }, 30s)) << slurp(dir_.file("log.txt"));
  const int x = origin_x_, y = origin_y_;
  ASSERT_TRUE(poll_for(
      [&] {
        origin_x_ = x, origin_y_ = y;
        return locate(START_BUTTON, 12, 12, 80, 26);
      },
      30s));
  task_entry* e0 = qe_get_task_table();
  ASSERT_TRUE(poll_for(
      [&] {
        if (e0->proto_on != 1) press(12, 12, 80, 26);
        return e0->proto_on == 1;
      },
      30s));
  const int own = qe_rs_name();
  ASSERT_NE(qe_rs_loadA(dir_.file("RSC/QeTaskMgr").c_str()), -1);
  qe_set_textA(0, DISTANCE, "pointer test", -1);
  qe_flush();
  qe__rs_change(own);
  ASSERT_TRUE(poll_for(
      [&] {
        if (e0->proto_on != 0) press(100, 12, 80, 26);
        return e0->proto_on == 0 && e0->proto_mask == 0;
      },
      30s));
  const int resource = monitor_resource();
  ASSERT_GE(resource, 0);
  ASSERT_TRUE(poll_for(
      [&] {
        for (const std::u16string& line : list_lines(resource, CLIENT_LIST))
          if (line.find(u"qe_set_text(") != std::u16string::npos) return true;
        return false;
      },
      30s));
  ASSERT_GE(qe_send_task_event(monitor_, EXIT_MENU), 0);
  EXPECT_EQ(exit_code(wait_child(monitor_, 30000)), 0) << slurp(dir_.file("log.txt"));
  monitor_ = -1;
  const std::string s = slurp(cfg);
  EXPECT_EQ(s.rfind("FSEL:/p/q.api\nPLACEMENT:", 0), 0u) << s;
  EXPECT_NE(s.find("\nPATH:/p/one.api\n"), std::string::npos) << s;
  EXPECT_EQ(s.find("PLACEMENT:30,40,500,600"), std::string::npos) << "not resized to a width of 500: " << s;
}

}  // namespace
