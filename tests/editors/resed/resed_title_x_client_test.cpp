// QeResEd on an Xvfb of the test's own: the main window's X11 title is the
// resource's name, given with or without its ending; a double click on a
// window line opens the real QeTreeEd on that window.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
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

using namespace std::chrono_literals;

namespace {

const std::string kCompiled = QE_BINARY_DIR "/RSC/tests/ResedApp";

class ResedOnX : public ::testing::Test {
protected:
  void SetUp() override {
    xvfb_ = std::make_unique<qe::test::Xvfb>();
    if (!xvfb_->ok())
      GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    if (qe::test::run_output({"xdotool", "version"}).empty())
      GTEST_SKIP() << "no xdotool";
    display_ = qe::test::unique_display("resx");
    server_ = std::make_unique<qe::test::ServerGuard>(
        display_, std::vector<std::string>{},
        std::vector<std::pair<std::string, std::string>>{
            {"DISPLAY", xvfb_->display()}});
    qe::test::AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(qe::test::connect_as("resed_tester"), 1);
  }
  void TearDown() override {
    if (tool_ > 0) {
      kill(tool_, SIGTERM);
      qe::test::wait_child(tool_, 10000);
    }
    qe_deinit_appl();
    server_.reset();
    unsetenv("DISPLAY");
    unsetenv("QEDISPLAY");
  }

  std::string log() { return qe::test::slurp(dir_.file("log.txt")); }
  std::string copy_fixture(const std::string &name) {
    const std::string base = dir_.file(name);
    for (const char *ending : {".rsc", ".txt", ".def", ".hin"})
      EXPECT_TRUE(qe::test::write_file(
          base + ending, qe::test::read_file(kCompiled + ending)));
    mkdir(dir_.file("user").c_str(), 0700);
    return base;
  }
  void start(const std::string &path) {
    const char *bin_path = std::getenv("PATH");
    tool_ =
        qe::test::start_process({QE_BINARY_DIR "/bin/QeResEd", path},
                                {{"QEDISPLAY", display_},
                                 {"DISPLAY", xvfb_->display()},
                                 {"SARVINT9", QE_BINARY_DIR},
                                 {"USER_PATH", dir_.file("user")},
                                 {"PATH", std::string(QE_BINARY_DIR "/bin:") +
                                              (bin_path ? bin_path : "")}},
                                dir_.file("log.txt"));
    ASSERT_GT(tool_, 0);
  }
  // The task of process `pid`'s window of `tree`, once shown.
  bool window_of(pid_t pid, int tree, qe_window_stack_rec *out) {
    return qe::test::poll_for(
        [&] {
          const task_entry *t = qe_get_task_table();
          int task = -1;
          for (int i = 1; t && i < qe_get_max_tasks(); ++i)
            if (t[i].pid == pid)
              task = i;
          qe_window_stack_rec stack[100];
          const int n = qe_get_window_stack(stack, 100, 0);
          for (int i = 0; i < n && task > 0; ++i)
            if (stack[i].word[8] == task && stack[i].word[5] == tree)
              return *out = stack[i], true;
          return false;
        },
        60s);
  }
  static std::string tasks() {
    std::string out;
    const task_entry *t = qe_get_task_table();
    for (int i = 1; t && i < qe_get_max_tasks(); ++i) {
      if (t[i].pid <= 0)
        continue;
      for (const qe_wchar *c = t[i].name; *c; ++c)
        out += char(*c);
      out += " " + std::to_string(t[i].pid) + "\n";
    }
    return out;
  }
  // A running QeTreeEd's process id, -1 when none.
  static pid_t window_editor() {
    const task_entry *t = qe_get_task_table();
    for (int i = 1; t && i < qe_get_max_tasks(); ++i)
      if (t[i].pid > 0 && std::u16string(reinterpret_cast<const char16_t *>(
                              t[i].name)) == u"QeTreeEd")
        return t[i].pid;
    return -1;
  }
  // The line list 57 of the designer's main window has selected.
  static int selected_line(int rsc) {
    const int own = qe_rs_name();
    qe__rs_change(rsc);
    const int line = qe_get_pos(0, 57);
    qe__rs_change(own);
    return line;
  }

  std::unique_ptr<qe::test::Xvfb> xvfb_;
  qe::test::TempDir dir_;
  std::string display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  pid_t tool_ = -1;
};

TEST_F(ResedOnX, TitleIsTheResourceName) {
  const std::string base = dir_.file("demo");
  for (const char *ending : {".rsc", ".txt", ".def", ".hin"})
    ASSERT_TRUE(qe::test::write_file(base + ending,
                                     qe::test::read_file(kCompiled + ending)));
  mkdir(dir_.file("user").c_str(), 0700);
  for (const std::string &arg : {base, base + ".rsc"}) {
    SCOPED_TRACE(arg);
    tool_ = qe::test::start_process({QE_BINARY_DIR "/bin/QeResEd", arg},
                                    {{"QEDISPLAY", display_},
                                     {"DISPLAY", xvfb_->display()},
                                     {"SARVINT9", QE_BINARY_DIR},
                                     {"USER_PATH", dir_.file("user")}},
                                    dir_.file("log.txt"));
    ASSERT_GT(tool_, 0);
    std::string ids;
    EXPECT_TRUE(qe::test::poll_for(
        [&] {
          ids = qe::test::run_output({"xdotool", "search", "--onlyvisible",
                                      "--name", "^" + base + "$"});
          return !ids.empty();
        },
        60s))
        << qe::test::slurp(dir_.file("log.txt"));
    if (!ids.empty()) {
      EXPECT_EQ(qe::test::run_output({"xdotool", "getwindowname",
                                      ids.substr(0, ids.find('\n'))}),
                base + "\n");
    }
    ASSERT_TRUE(qe::test::poll_for(
        [&] { return qe_send_task_event(tool_, -8) >= 0; }, 30s));
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(tool_, 60000)), 0)
        << qe::test::slurp(dir_.file("log.txt"));
    tool_ = -1;
  }
}

// Title, information, pools, the empty window header, the dialog header and
// ASK_DIALOG stand above MAIN_WINDOW (a first run shows both sections closed).
constexpr int kMainWindowLine = 6;

TEST_F(ResedOnX, DoubleClickOnAWindowLineOpensTheWindowEditor) {
  namespace xt = qe::treeed::test;
  const std::string base = copy_fixture("demo");
  start(base);
  qe_window_stack_rec main{};
  ASSERT_TRUE(window_of(tool_, 0, &main)) << log();
  std::string id;
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        id = qe::test::run_output(
            {"xdotool", "search", "--onlyvisible", "--name", "^" + base + "$"});
        return !id.empty();
      },
      60s));
  int wx = -1, wy = -1, ww = 0, wh = 0;
  const std::string geometry = qe::test::run_output(
      {"xdotool", "getwindowgeometry", "--shell", id.substr(0, id.find('\n'))});
  ASSERT_EQ(std::sscanf(geometry.c_str(),
                        "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &wx, &wy,
                        &ww, &wh),
            4)
      << geometry;
  xt::Spot list;
  for (int y = wy; y < wy + wh && list.x < 0; y += 16)
    for (int x = wx; x < wx + ww && list.x < 0; x += 16)
      if (xt::on_object(tool_, 0, 57, x, y))
        list = xt::corner_from(tool_, 0, 57, x, y);
  ASSERT_GE(list.x, 0) << "list 57 not found";
  // MAIN_WINDOW (a form from the form compiler: a dialog line) is the last
  // line: found by single clicks from the list's foot upwards, each apart
  // from the one before so that no two make a double click.
  qe::Object o{};
  {
    const int own = qe_rs_name();
    qe__rs_change(main.word[9]);
    const int got = qe_get_obj_desc(0, 57, &o);
    qe__rs_change(own);
    ASSERT_GE(got, 0);
  }
  int line_y = -1;
  for (int y = list.y + o.height - 4; y > list.y && line_y < 0; y -= 8) {
    xt::xdotool({"mousemove", std::to_string(list.x + 80), std::to_string(y),
                 "click", "1"});
    if (qe::test::poll_for(
            [&] { return selected_line(main.word[9]) == kMainWindowLine; }, 1s))
      line_y = y;
  }
  ASSERT_GE(line_y, 0) << "no line " << kMainWindowLine;
  // Far enough apart from the last single click not to be its second half.
  qe::test::poll_for([] { return false; }, 2s);
  ASSERT_EQ(window_editor(), -1);
  xt::xdotool({"mousemove", std::to_string(list.x + 80), std::to_string(line_y),
               "click", "--repeat", "2", "--delay", "80", "1"});
  pid_t editor = -1;
  ASSERT_TRUE(
      qe::test::poll_for([&] { return (editor = window_editor()) > 0; }, 60s))
      << log() << tasks();
  const std::string args =
      qe::test::slurp("/proc/" + std::to_string(editor) + "/cmdline");
  EXPECT_NE(args.find(std::string("-b=0") + '\0'), std::string::npos) << args;

  // The editor's window is up; closing it, then the designer, ends both.
  qe_window_stack_rec edited{};
  ASSERT_TRUE(window_of(editor, 0, &edited)) << log();
  ASSERT_TRUE(qe::test::poll_for(
      [&] { return qe_send_task_event(editor, -8) >= 0; }, 30s));
  ASSERT_TRUE(qe::test::poll_for([&] { return qe_is_task(editor) == -1; }, 60s))
      << log();
  ASSERT_TRUE(qe::test::poll_for(
      [&] { return qe_send_task_event(tool_, -8) >= 0; }, 30s));
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(tool_, 60000)), 0)
      << log();
  tool_ = -1;
}

} // namespace
