// QeResEd on an Xvfb of the test's own: the X server, a Sarvint9 showing its
// windows there, the test as a client of it, and the designer started on a
// copy of the compiled fixture resource. Places on the screen come from the
// server (window stack, object boxes, what lies under the pointer), input
// from xdotool (XTEST).
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"
#include "library/transport/api_area.h"
#include "tests/editors/treeed/x_designer.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"

namespace qe::resed::test {

using namespace std::chrono_literals;

inline const std::string kCompiledApp = QE_BINARY_DIR "/RSC/tests/ResedApp";

// Runs `read` with another task's resource current.
template <typename Read>
auto in_rsc(int rsc, Read read) {
  const int own = qe_rs_name();
  qe__rs_change(rsc);
  auto result = read();
  qe__rs_change(own);
  return result;
}

class ResedOnXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<qe::test::Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    if (qe::test::run_output({"xdotool", "version"}).empty()) GTEST_SKIP() << "no xdotool";
    display_ = qe::test::unique_display("resx");
    server_ = std::make_unique<qe::test::ServerGuard>(
        display_, std::vector<std::string>{},
        std::vector<std::pair<std::string, std::string>>{{"DISPLAY", xvfb_->display()}});
    qe::test::AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(qe::test::connect_as("resed_tester"), 1);
  }
  void TearDown() override {
    if (tool_ > 0) {
      kill(tool_, SIGTERM);
      qe::test::wait_child(tool_, 10000);  // killed when it does not end
    }
    qe_deinit_appl();
    server_.reset();
    unsetenv("DISPLAY");
    unsetenv("QEDISPLAY");
  }

  std::string log() { return qe::test::slurp(dir_.file("log.txt")); }
  // The compiled fixture resource as <dir>/<name> with its four files.
  std::string copy_fixture(const std::string& name) {
    const std::string base = dir_.file(name);
    for (const char* ending : {".rsc", ".txt", ".def", ".hin"})
      EXPECT_TRUE(qe::test::write_file(base + ending, qe::test::read_file(kCompiledApp + ending)));
    mkdir(dir_.file("user").c_str(), 0700);
    return base;
  }
  // The designer on `path`; `first_on_path` comes before the build's bin.
  void start(const std::string& path, const std::string& first_on_path = "") {
    const char* inherited = std::getenv("PATH");
    std::string search = std::string(QE_BINARY_DIR "/bin:") + (inherited ? inherited : "");
    if (!first_on_path.empty()) search = first_on_path + ":" + search;
    tool_ = qe::test::start_process({QE_BINARY_DIR "/bin/QeResEd", path},
                                    {{"QEDISPLAY", display_},
                                     {"DISPLAY", xvfb_->display()},
                                     {"SARVINT9", QE_BINARY_DIR},
                                     {"USER_PATH", dir_.file("user")},
                                     {"PATH", search}},
                                    dir_.file("log.txt"));
    ASSERT_GT(tool_, 0);
  }
  // Process `pid`'s window of `tree` once shown (`gone`: once no more).
  static bool window_of(pid_t pid, int tree, qe_window_stack_rec* out, bool gone = false,
                        std::chrono::seconds bound = 60s) {
    return qe::test::poll_for(
        [&] {
          const task_entry* t = qe_get_task_table();
          int task = -1;
          for (int i = 1; t && i < qe_get_max_tasks(); ++i)
            if (t[i].pid == pid) task = i;
          qe_window_stack_rec stack[100];
          const int n = qe_get_window_stack(stack, 100, 0);
          for (int i = 0; i < n && task > 0; ++i)
            if (stack[i].word[8] == task && stack[i].word[5] == tree) {
              if (out) *out = stack[i];
              return !gone;
            }
          return gone && task > 0;
        },
        bound);
  }
  bool window_of(int tree, qe_window_stack_rec* out, bool gone = false, std::chrono::seconds bound = 60s) {
    return window_of(tool_, tree, out, gone, bound);
  }
  // X's window of the designer's main window, titled with the resource.
  bool find_main_window(const std::string& base) {
    return qe::test::poll_for(
        [&] {
          main_xid_ = std::strtoul(
              qe::test::run_output({"xdotool", "search", "--onlyvisible", "--name", "^" + base + "$"}).c_str(),
              nullptr, 10);
          return main_xid_ != 0;
        },
        60s);
  }
  // The screen position of the upper left corner of `object` in the
  // designer's window `w`: the client area from the stack (y counted from
  // the screen's foot), the box from the server, confirmed by what the
  // server finds under the pointer there.
  qe::treeed::test::Spot corner_of(const qe_window_stack_rec& w, int tree, int object) {
    namespace xt = qe::treeed::test;
    qe::Object o{};
    if (in_rsc(w.word[9], [&] { return qe_get_obj_desc(tree, object, &o); }) < 0) return {};
    int sw = 0, sh = 0;
    qe_get_screen_size(&sw, &sh);
    const int left = w.word[0], top = sh - w.word[1] - w.word[3];
    // Boxes count y upwards from the client area's top edge.
    const xt::Spot s{left + o.x, top - (o.y + o.height)};
    if (xt::on_object(tool_, tree, object, s.x + 2, s.y + 2))
      return xt::corner_from(tool_, tree, object, s.x + 2, s.y + 2);
    return {};
  }
  // Clicks on `object` at (x, y) once the server sees the pointer there and,
  // outside the main window, X has the window there mapped: a press X hands
  // to the window below goes to the window the server has beneath the new one.
  void click(int tree, int object, int x, int y, int times = 1) {
    namespace xt = qe::treeed::test;
    EXPECT_TRUE(qe::test::poll_for([&] { return xt::on_object(tool_, tree, object, x, y); }))
        << "object " << object << " not under (" << x << ", " << y << ")";
    if (tree != 0) {
      EXPECT_TRUE(qe::test::poll_for([&] {
        const std::string at = qe::test::run_output({"xdotool", "getmouselocation", "--shell"});
        const size_t w = at.find("WINDOW=");
        return w != std::string::npos && std::strtoul(at.c_str() + w + 7, nullptr, 10) != main_xid_;
      })) << "window of tree " << tree << " not mapped";
    }
    xt::xdotool({"click", "--repeat", std::to_string(times), "--delay", "80", "1"});
  }
  // Clicks and waits for `done`.
  template <typename Done>
  bool click_until(int tree, int object, int x, int y, int times, Done done) {
    click(tree, object, x, y, times);
    return qe::test::poll_for(done);
  }
  // Long enough after a click that the next one is no double click with it.
  static void apart() { qe::test::poll_for([] { return false; }, 2s); }

  std::unique_ptr<qe::test::Xvfb> xvfb_;
  qe::test::TempDir dir_;
  std::string display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  pid_t tool_ = -1;
  unsigned long main_xid_ = 0;  // X's window of the main window
};

}  // namespace qe::resed::test
