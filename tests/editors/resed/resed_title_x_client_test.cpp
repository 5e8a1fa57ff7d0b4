// QeResEd on an Xvfb of the test's own: the main window's X11 title is the
// resource's name, given with or without its ending; a double click on a
// window line opens the real QeTreeEd on that window.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "library/Sarvint9.h"
#include "tests/editors/resed/resed_on_x.h"

using namespace std::chrono_literals;

namespace {

using qe::resed::test::in_rsc;

class ResedOnX : public qe::resed::test::ResedOnXTest {
protected:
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
    return in_rsc(rsc, [] { return qe_get_pos(0, 57); });
  }
};

TEST_F(ResedOnX, TitleIsTheResourceName) {
  const std::string base = copy_fixture("demo");
  for (const std::string &arg : {base, base + ".rsc"}) {
    SCOPED_TRACE(arg);
    start(arg);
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
  ASSERT_GE(in_rsc(main.word[9], [&] { return qe_get_obj_desc(0, 57, &o); }), 0);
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
