// The skeleton wizard of the real QeResEd on an Xvfb: XTEST clicks select a
// window line, open the wizard and walk its pages; a selector and a text
// editor first on PATH record their arguments.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "library/Sarvint9.h"
#include "tests/editors/resed/resed_on_x.h"
#include "tests/support/child.h"
#include "tests/support/file_selector.h"

using namespace std::chrono_literals;
namespace xt = qe::treeed::test;
using qe::resed::test::in_rsc;

namespace {

constexpr int kMainTree = 0, kWindowList = 57, kSkeletonButton = 190;
constexpr int kWizard = 20, kRegister = 98, kSubroutine = 108, kNext = 245, kBack = 246;
// Title, information, pools, the empty window header, the dialog header,
// ASK_DIALOG (a dialog) and MAIN_WINDOW.
constexpr int kAskLine = 5, kMainLine = 6;

// The selector: answers with the path in $QE_TEST_DIR/answer.
QE_CHILD(wizard_selector) {
  const char* dir = std::getenv("QE_TEST_DIR");
  if (!dir) return 41;
  qe::test::record_arguments(std::string(dir) + "/VarnokMan.args", argc, argv);
  const std::string answer = qe::test::slurp(std::string(dir) + "/answer");
  if (qe::test::connect_as("VarnokMan") < 1) return 40;
  qe::test::answer_selector(qe::test::selector_slot(argc, argv), answer, -1);
  qe_deinit_appl();
  return 0;
}

class SkeletonWizardOnX : public qe::resed::test::ResedOnXTest {
 protected:
  // The designer on a copy of the fixture with both test programs first on PATH.
  void start_designer() {
    base_ = copy_fixture("demo");
    const std::string bin = dir_.file("bin"), dir = dir_.path();
    mkdir(bin.c_str(), 0700);
    ASSERT_TRUE(qe::test::write_file(bin + "/VarnokMan", "#!/bin/sh\nQE_TEST_DIR='" + dir + "' exec '" +
                                                             qe::test::self_exe() +
                                                             "' --qe-child=wizard_selector \"$@\"\n"));
    ASSERT_TRUE(qe::test::write_file(bin + "/QeWrite",
                                     "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + dir +
                                         "/QeWrite.part'\nmv '" + dir + "/QeWrite.part' '" + dir + "/QeWrite.args'\n"));
    chmod((bin + "/VarnokMan").c_str(), 0700);
    chmod((bin + "/QeWrite").c_str(), 0700);
    start(base_, bin);
    ASSERT_TRUE(window_of(kMainTree, &main_)) << log();
    ASSERT_TRUE(find_main_window(base_));
  }
  void answer_with(const std::string& path) { ASSERT_TRUE(qe::test::write_file(dir_.file("answer"), path)); }
  bool exists(const std::string& name) { return access(dir_.file(name).c_str(), F_OK) == 0; }

  // Selects `line` of the window list by single clicks from its foot upwards.
  void select_line(int line) {
    qe::Object o{};
    ASSERT_GE(in_rsc(main_.word[9], [&] { return qe_get_obj_desc(kMainTree, kWindowList, &o); }), 0);
    const xt::Spot list = corner_of(main_, kMainTree, kWindowList);
    ASSERT_GE(list.x, 0) << "list " << kWindowList << " not found";
    for (int y = list.y + o.height - 4; y > list.y; y -= 8) {
      xt::xdotool({"mousemove", std::to_string(list.x + 80), std::to_string(y), "click", "1"});
      if (qe::test::poll_for(
              [&] { return in_rsc(main_.word[9], [] { return qe_get_pos(kMainTree, kWindowList); }) == line; }, 1s)) {
        apart();
        return;
      }
    }
    FAIL() << "no line " << line;
  }
  // A click on `object` of window `w`, a few pixels into it.
  void press(const qe_window_stack_rec& w, int tree, int object) {
    const xt::Spot at = corner_of(w, tree, object);
    ASSERT_GE(at.x, 0) << "object " << object << " not found";
    click(tree, object, at.x + 6, at.y + 6);
    apart();
  }
  int page() {
    return in_rsc(wizard_.word[9], [] { return qe_get_pos(kWizard, kRegister); });
  }
  void open_wizard(int line) {
    select_line(line);
    press(main_, kMainTree, kSkeletonButton);
    ASSERT_TRUE(window_of(kWizard, &wizard_)) << log();
  }
  // Subroutine mode, Next and Back between pages 0 and 2, on to the end.
  void walk_subroutine() {
    press(wizard_, kWizard, kSubroutine);
    ASSERT_TRUE(qe::test::poll_for(
        [&] { return in_rsc(wizard_.word[9], [] { return qe_get_switch(kWizard, kSubroutine); }) == 1; }));
    press(wizard_, kWizard, kNext);
    ASSERT_TRUE(qe::test::poll_for([&] { return page() == 2; })) << "subroutine mode skips page 1";
    press(wizard_, kWizard, kBack);
    ASSERT_TRUE(qe::test::poll_for([&] { return page() == 0; })) << "Back returns to page 0";
    for (int p : {2, 3, 4}) {
      press(wizard_, kWizard, kNext);
      ASSERT_TRUE(qe::test::poll_for([&] { return page() == p; })) << p;
    }
    press(wizard_, kWizard, kNext);
    ASSERT_TRUE(window_of(kWizard, nullptr, true)) << log();
  }
  // The designer's window that is neither its main window nor the wizard:
  // a message box (the server shows boxes as tree 0), -1 when none.
  int box_window() {
    const task_entry* t = qe_get_task_table();
    int task = -1;
    for (int i = 1; t && i < qe_get_max_tasks(); ++i)
      if (t[i].pid == tool_) task = i;
    qe_window_stack_rec stack[100];
    const int n = qe_get_window_stack(stack, 100, 0);
    for (int i = 0; i < n && task > 0; ++i)
      if (stack[i].word[8] == task && stack[i].word[5] == 0 && stack[i].word[6] != main_.word[6])
        return stack[i].word[6];
    return -1;
  }
  // Answers the next message box as a click on one of its buttons would.
  void answer_box(int answer) {
    int box = -1;
    ASSERT_TRUE(qe::test::poll_for([&] { return (box = box_window()) != -1; }, 60s)) << "no box\n" << log();
    ASSERT_GE(qe_send_task_event(tool_, answer), 0);
    ASSERT_TRUE(qe::test::poll_for([&] { return box_window() != box; }, 60s)) << log();
  }
  void close_designer() {
    ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event(tool_, -8) >= 0; }, 30s));
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(tool_, 60000)), 0) << log();
    tool_ = -1;
  }

  std::string base_;
  qe_window_stack_rec main_{}, wizard_{};
};

TEST_F(SkeletonWizardOnX, WritesTheFileAndKeepsAnExistingOneOnNo) {
  start_designer();
  const std::string file = dir_.file("src/main window.c");
  mkdir(dir_.file("src").c_str(), 0700);
  answer_with(file);
  open_wizard(kMainLine);
  walk_subroutine();
  answer_box(QE_NO);  // dialog 15: no includes
  ASSERT_TRUE(qe::test::poll_for([&] { return exists("QeWrite.args"); }, 60s)) << log();
  EXPECT_EQ(qe::test::slurp(dir_.file("QeWrite.args")), file + "\n");
  const std::string text = qe::test::slurp(file);
  EXPECT_EQ(text.rfind("#define UNICODE\r\nvoid main_window(void);\r\n", 0), 0u) << text;
  EXPECT_NE(qe::test::slurp(dir_.file("VarnokMan.args")).find("*.c"), std::string::npos);

  // Again on the same file: dialog 16, and No keeps it.
  ASSERT_TRUE(qe::test::write_file(file, "kept"));
  unlink(dir_.file("QeWrite.args").c_str());
  open_wizard(kMainLine);
  walk_subroutine();
  answer_box(QE_NO);  // dialog 15: no includes
  answer_box(QE_NO);  // dialog 16: keep the file
  close_designer();
  EXPECT_EQ(qe::test::slurp(file), "kept");
  EXPECT_FALSE(exists("QeWrite.args"));
}

TEST_F(SkeletonWizardOnX, DialogWindowGetsDialog3) {
  start_designer();
  answer_with(dir_.file("ask.c"));
  open_wizard(kAskLine);
  walk_subroutine();
  answer_box(QE_OK);  // dialog 3
  close_designer();
  EXPECT_FALSE(exists("VarnokMan.args"));
  EXPECT_FALSE(exists("ask.c"));
}

}  // namespace
