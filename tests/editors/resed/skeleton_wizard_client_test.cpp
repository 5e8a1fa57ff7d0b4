// The skeleton wizard (tree 20) on a real server on the memory display: the
// test is the designer with its forms; a timer brings round scripted steps
// while the wizard waits. The file manager's selector and the text editor
// are test programs first on PATH that record their arguments.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "editors/resed/resed_state.h"
#include "editors/resed/skeleton/skeleton.h"
#include "editors/resed/skeleton/skeleton_text.h"
#include "editors/resed/skeleton/skeleton_wizard.h"
#include "editors/resed/text_encodings.h"
#include "editors/resed/window_list.h"
#include "library/Sarvint9.h"
#include "tests/editors/resed/box_answerer.h"
#include "tests/editors/resed/designer_client.h"
#include "tests/editors/resed/dialog_script.h"
#include "tests/support/child.h"
#include "tests/support/file_selector.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace {

using namespace qe::resed;
using namespace qe::resed::skeleton;
using namespace qe::resed::test;
using namespace std::chrono_literals;

const std::string kRsc = QE_BINARY_DIR "/RSC/tests/SkeletonApp";
constexpr int kWizard = 20, kPoolTree = 27;
constexpr int kRegister = 98, kComments = 101, kEncodings = 102, kMainSwitch = 107, kSubroutineSwitch = 108;
constexpr int kIconButton = 243, kNext = 245, kBack = 246, kLanguageChanged = -79;

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

// The file manager's selector: records its arguments, answers QE_TEST_ANSWER.
QE_CHILD(skeleton_selector) {
  qe::test::record_arguments(env_or("QE_TEST_DIR", ".") + "/VarnokMan.args", argc, argv);
  const int32_t slot = qe::test::selector_slot(argc, argv);
  if (qe::test::connect_as("VarnokMan") < 1) return 40;
  qe::test::answer_selector(slot, env_or("QE_TEST_ANSWER", ""), -1);
  qe_deinit_appl();
  return 0;
}

qe::test::DesignerClient& client() {
  static qe::test::DesignerClient c;
  return c;
}

// ---- scripted steps ----

void script(std::vector<Step> steps) { test::script(kWizard, std::move(steps)); }

// A press while another window than the wizard stands.
Step press_in(int tree, int code) { return {code, nullptr, false, tree}; }
Step answer(int code) { return {code, nullptr, true}; }
Step toggle(int on, int off) {
  return {on, [=] {
            qe_set_switch(kWizard, on, 1);
            qe_set_switch(kWizard, off, 0);
          }};
}
Step check(int object, int on) {
  return {0, [=] { qe_set_switch(kWizard, object, on); }};
}
// A click on the register's tab of page p.
Step tab(int p) {
  return {kRegister, [=] { qe_set_pos(kWizard, kRegister, p); }};
}

int page() { return qe_get_pos(kWizard, kRegister); }
bool usable(int object) {
  const int h = qe_get_handling(kWizard, object);
  return h != -1 && (h & 1);
}
bool ok_shown() { return (qe_get_attr(kWizard, QE_OK) & 0x100) == 0; }


// The walk of a main program: the icon page waits for the pool dialog
// (cancelled here), comments switched on.
std::vector<Step> main_program_walk() {
  return {probe("starts on page 0 without Back", [] { return page() == 0 && !usable(kBack) && !ok_shown(); }),
          press(kNext),
          probe("page 1 waits for an icon", [] { return page() == 1 && !usable(kNext); }),
          press(kIconButton),
          press_in(kPoolTree, QE_CANCEL),
          probe("the icon button opens page 2", [] { return usable(kNext); }),
          press(kNext),
          probe("unicode preselected",
                [] { return page() == 2 && encoding_table_name(qe_get_pos(kWizard, kEncodings)) == "unicode"; }),
          tab(4),
          probe("the tab of an unreached page is refused", [] { return page() == 2; }),
          press(kLanguageChanged),
          probe("a new language keeps the encoding",
                [] { return encoding_table_name(qe_get_pos(kWizard, kEncodings)) == "unicode"; }),
          press(kNext),
          check(kComments, 1),
          press(kNext),
          probe("Finish on the last page", [] { return page() == 4 && ok_shown(); }),
          press(QE_OK)};
}

std::vector<Step> subroutine_walk() {
  return {toggle(kSubroutineSwitch, kMainSwitch),
          press(kNext),
          check(kComments, 0),
          probe("the subroutine skips page 1", [] { return page() == 2 && usable(kBack); }),
          press(kBack),
          probe("Back returns to page 0", [] { return page() == 0; }),
          press(kNext),
          press(kNext),
          press(kNext),
          probe("page 4", [] { return page() == 4; }),
          press(kNext)};
}

class SkeletonWizard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SARVINT9", QE_BINARY_DIR, 1);
    client().start("skwiz");
    if (::testing::Test::HasFatalFailure()) return;
    const std::string dir = client().dir().path();
    setenv("QE_TEST_RESED_DIR", dir.c_str(), 1);
    setenv("QE_TEST_DIR", dir.c_str(), 1);
    const std::string bin = client().dir().file("bin");
    path_ = new qe::test::PathFront(bin);
    ASSERT_TRUE(qe::test::write_file(
        bin + "/VarnokMan", "#!/bin/sh\nexec '" + qe::test::self_exe() + "' --qe-child=skeleton_selector \"$@\"\n"));
    ASSERT_TRUE(qe::test::write_file(bin + "/QeWrite",
                                     "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + dir +
                                         "/QeWrite.part'\nmv '" + dir + "/QeWrite.part' '" + dir + "/QeWrite.args'\n"));
    chmod((bin + "/VarnokMan").c_str(), 0700);
    chmod((bin + "/QeWrite").c_str(), 0700);
    mkdir(client().dir().file("out").c_str(), 0700);
    Designer& d = designer();
    d.form_rsc = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeResEd");
    qe_set_expert_mode(1);
    d.edited_rsc = qe_rs_load_sharedA(kRsc.c_str());
    qe_set_expert_mode(0);
    d.edited_rsc_name = kRsc;
    qe__rs_change(d.form_rsc);
    ASSERT_GE(qe_define_callback(1, 255, 255, QE_TIMER_MSG, run_step, 0, nullptr, 0), 0);
  }
  static void TearDownTestSuite() {
    client().stop();
    delete path_;
    path_ = nullptr;
    unsetenv("QE_TEST_RESED_DIR");
  }
  void SetUp() override {
    ASSERT_GE(designer().form_rsc, 0);
    ASSERT_GE(designer().edited_rsc, 0);
    designer().source_path = out();
    for (const char* f : {"VarnokMan.args", "QeWrite.args", "boxes"}) unlink(client().dir().file(f).c_str());
  }
  void TearDown() override {
    dialog_script().steps.clear();
    for (int i = 0; i < 100 && qe_test_event(-1); ++i) qe_check_event();
  }

  static std::string out() { return client().dir().file("out"); }
  static std::string recorded(const char* file) { return qe::test::slurp(client().dir().file(file)); }
  static bool editor_started() {
    return qe::test::poll_for([] { return access(client().dir().file("QeWrite.args").c_str(), F_OK) == 0; }, 60s);
  }
  // The file the generator makes of `window` with these choices.
  static std::string expected(const std::string& window, const SkeletonChoices& c, bool includes_answer) {
    if (!c.main_program) qe_send_task_event(qe_getpid(), includes_answer ? QE_YES : QE_NO);
    SkeletonText t;
    EXPECT_EQ(skeleton_text(designer().edited_rsc, window, kRsc, c, &t), 0);
    return skeleton_file(t, c, out(), kRsc);
  }

  static qe::test::PathFront* path_;
};
qe::test::PathFront* SkeletonWizard::path_ = nullptr;

TEST_F(SkeletonWizard, MainProgramWritesTheFileAndStartsTheEditor) {
  const std::string file = out() + "/main.c";
  setenv("QE_TEST_ANSWER", file.c_str(), 1);
  script(main_program_walk());
  EXPECT_EQ(skeleton_generate_for("PLAIN"), 0);
  EXPECT_PROBES_HELD();
  SkeletonChoices c;
  c.comments = true;
  EXPECT_EQ(qe::test::slurp(file), expected("PLAIN", c, false));
  EXPECT_NE(recorded("VarnokMan.args").find("*.c"), std::string::npos) << recorded("VarnokMan.args");
  ASSERT_TRUE(editor_started());
  EXPECT_EQ(recorded("QeWrite.args"), file + "\n");
  EXPECT_EQ(designer().source_path, out());
}

TEST_F(SkeletonWizard, SubroutineWithoutIncludes) {
  const std::string file = out() + "/my sub.c";
  setenv("QE_TEST_ANSWER", file.c_str(), 1);
  std::vector<Step> steps = subroutine_walk();
  steps.push_back(answer(QE_NO));  // dialog 15: no includes
  script(steps);
  EXPECT_EQ(skeleton_generate_for("CLOSER"), 0);
  EXPECT_PROBES_HELD();
  const std::string text = qe::test::slurp(file);
  EXPECT_EQ(text.rfind("#define UNICODE\r\nvoid closer(void);\r\n", 0), 0u) << text;
  EXPECT_EQ(text.find("#include"), std::string::npos);
  SkeletonChoices c;
  c.main_program = false;
  EXPECT_EQ(text, expected("CLOSER", c, false));
  ASSERT_TRUE(editor_started());
  // The blank stays inside the one argument.
  EXPECT_EQ(recorded("QeWrite.args"), file + "\n");
}

TEST_F(SkeletonWizard, ExistingFileKeptOnNo) {
  const std::string file = out() + "/keep.c";
  ASSERT_TRUE(qe::test::write_file(file, "kept"));
  setenv("QE_TEST_ANSWER", file.c_str(), 1);
  BoxAnswerers answerers;
  // The wizard itself comes first and ignores the answer; then dialogs 15 and
  // 16 (message boxes show as tree 0).
  answerers.start(16, QE_NO, 3);
  script(subroutine_walk());
  EXPECT_EQ(skeleton_generate_for("CLOSER"), 0);
  EXPECT_PROBES_HELD();
  EXPECT_EQ(answerers.result(), 0);
  EXPECT_EQ(recorded("boxes"), "20\n0\n0\n");
  EXPECT_EQ(qe::test::slurp(file), "kept");
  EXPECT_EQ(access(client().dir().file("QeWrite.args").c_str(), F_OK), -1);
}

TEST_F(SkeletonWizard, DialogWindowGetsDialog3AndNoFile) {
  BoxAnswerers answerers;
  // OK finishes the wizard at once, then confirms dialog 3.
  answerers.start(3, QE_OK, 2);
  EXPECT_EQ(skeleton_generate_for("ASKING"), 0);
  EXPECT_EQ(answerers.result(), 0);
  EXPECT_EQ(recorded("boxes"), "20\n0\n");
  EXPECT_EQ(access(client().dir().file("VarnokMan.args").c_str(), F_OK), -1);
}

TEST_F(SkeletonWizard, CancelledWizardOrSelectorWritesNothing) {
  script({press(kNext), press(QE_CANCEL)});
  EXPECT_EQ(skeleton_generate_for("PLAIN"), 0);
  EXPECT_PROBES_HELD();
  EXPECT_EQ(access(client().dir().file("VarnokMan.args").c_str(), F_OK), -1);
  // An empty answer of the selector: nothing chosen.
  setenv("QE_TEST_ANSWER", "", 1);
  script({toggle(kSubroutineSwitch, kMainSwitch), press(kNext), press(QE_OK), answer(QE_NO)});
  EXPECT_EQ(skeleton_generate_for("CLOSER"), 0);
  EXPECT_PROBES_HELD();
  EXPECT_NE(access(client().dir().file("VarnokMan.args").c_str(), F_OK), -1);
  EXPECT_EQ(access(client().dir().file("QeWrite.args").c_str(), F_OK), -1);
}

TEST_F(SkeletonWizard, UnnamedResourceCancelledAtDialog18) {
  Designer& d = designer();
  d.edited_rsc_name = "new";
  {
    CurrentRsc form(d.form_rsc);
    tree_list_build(1, -1);
  }
  int line = -1;
  for (size_t i = 0; i < tree_list_lines().size() && line < 0; ++i) {
    std::u16string name;
    if (tree_row_name(&name, int(i)) == 0 && name == u"PLAIN") line = int(i);
  }
  ASSERT_GE(line, 0);
  {
    CurrentRsc form(d.form_rsc);
    qe_set_pos(kMainTree, 57, line);
  }
  BoxAnswerers answerers;
  answerers.start(18, QE_CANCEL, 1);
  EXPECT_EQ(skeleton_generate(), -1);
  EXPECT_EQ(answerers.result(), 0);
  EXPECT_EQ(recorded("boxes"), "0\n");
  d.edited_rsc_name = kRsc;
}

}  // namespace
