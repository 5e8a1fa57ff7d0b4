// The designer's task with its window editors, for tests linked into a test
// client named "QeResEd" of a real server on the memory display. A "QeTreeEd"
// first on PATH records its argument vector and the events it gets and
// answers 30002 as the test asks; "QeManual" and "VoRovudiz" record theirs;
// box_answerer.h plays the user at the designer's message boxes.
// Included by one test source per executable (its children register there).
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editors/resed/editor_tasks.h"
#include "editors/resed/resed_loop.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/window_list.h"
#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"
#include "library/objects/windows.h"
#include "library/transport/api_area.h"
#include "tests/editors/resed/box_answerer.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace {

using namespace qe::resed;
using namespace std::chrono_literals;

const std::string kFixture = QE_BINARY_DIR "/RSC/tests/ProtocolApp";
constexpr int kMainWindowTree = 3;

std::string out_dir() { return std::getenv("QE_TEST_RESED_DIR"); }

void append(const std::string& file, const std::string& line) {
  std::ofstream out(out_dir() + "/" + file, std::ios::app);
  out << line << "\n";
}

std::string value_of(int argc, char** argv, const std::string& key) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind(key, 0) == 0) return argv[i] + key.size();
  return "";
}

// The window editor: its arguments, then every event it gets, into files
// named by its tree; 30002 is answered with QE_TEST_ANSWER + tree.
QE_CHILD(fake_treeed) {
  const std::string tree = value_of(argc, argv, "-b=");
  std::string args;
  for (int i = 1; i < argc; ++i) args += (i > 1 ? " " : "") + std::string(argv[i]);
  append("treeed." + tree + ".args", args);
  // The editor of one object is done at once: the designer waits for its end.
  if (!value_of(argc, argv, "-o=").empty()) return 0;
  if (qe::test::connect_as("QeTreeEd") < 1) return 2;
  const int designer = std::atoi(value_of(argc, argv, "-p=").c_str());
  const char* answer = std::getenv("QE_TEST_ANSWER");
  for (;;) {
    const int e = qe_event();
    Qe_event ev{};
    qe_get_event_info(&ev);
    append("treeed." + tree + ".events", std::to_string(e) + " " + std::to_string(ev.object));
    if (e == kEditorHandBack) {
      qe_send_task_event(designer, std::atoi(answer ? answer : "20000") + std::atoi(tree.c_str()));
      break;
    }
    // An editor that does not end when told (QE_TEST_EDITOR_STAYS) is ended by the test.
    if (e == -8 && !std::getenv("QE_TEST_EDITOR_STAYS")) break;
  }
  qe_deinit_appl();
  return 0;
}

// QeManual and VoRovudiz: their arguments, and a registration so that the
// start's wait ends.
QE_CHILD(recorder) {
  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
  append("started", line);
  if (qe::test::connect_as(argv[0]) >= 1) qe_deinit_appl();
  return 0;
}

class DesignerTasks : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    mkdir(dir_.file("user").c_str(), 0700);
    mkdir(dir_.file("bin").c_str(), 0700);
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    setenv("QE_TEST_RESED_DIR", dir_.path().c_str(), 1);
    setenv("QE_TEST_ANSWER", "20000", 1);
    program("QeTreeEd", "fake_treeed");
    program("QeManual", "recorder");
    program("VoRovudiz", "recorder");
    setenv("PATH", (dir_.file("bin") + ":" + saved_path_).c_str(), 1);
    display_ = qe::test::unique_display("resedproto");
    server_ = std::make_unique<qe::test::ServerGuard>(display_);
    qe::test::AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(qe::test::connect_as("QeResEd"), 1);
    Designer& d = designer();
    d = Designer{};
    d.form_rsc = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeResEd");
    ASSERT_GE(d.form_rsc, 0);
    // With the names of trees and objects, as the designer loads resources.
    qe_set_expert_mode(1);
    d.edited_rsc = qe_rs_load_sharedA(kFixture.c_str());
    qe_set_expert_mode(0);
    ASSERT_GE(d.edited_rsc, 0);
    d.edited_rsc_name = kFixture;
    d.delete_icon = 77;
    d.rsc_language = 0;
    // "Main" as the designer makes a window (structure 0); "Start" keeps the
    // form compiler's -1.
    qe__rs_change(d.edited_rsc);
    qe::Object o{};
    ASSERT_GE(qe_get_obj_desc(kMainWindowTree, -1, &o), 0);
    o.structur = 0;
    ASSERT_GE(qe_set_obj_desc(kMainWindowTree, -1, &o), 0);
    qe__rs_change(d.form_rsc);
    loop_state() = LoopState{};
  }
  void TearDown() override {
    for (const EditorSlot& s : designer().editors)
      if (s.task > 0) kill(s.task, SIGKILL);
    for (pid_t p : children_) qe::test::wait_child(p, 60000);
    designer() = Designer{};
    setenv("PATH", saved_path_.c_str(), 1);
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
    unsetenv("USER_PATH");
  }
  void program(const std::string& name, const std::string& child) {
    const std::string file = dir_.file("bin/" + name);
    ASSERT_TRUE(qe::test::write_file(file, "#!/bin/sh\nexec '" + qe::test::self_exe() + "' --qe-child=" + child +
                                               " " + name + " \"$@\"\n"));
    chmod(file.c_str(), 0700);
  }
  std::vector<std::string> lines(const std::string& file) { return qe::test::read_lines(dir_.file(file)); }
  // Waits until `file` has `count` lines.
  std::vector<std::string> wait_lines(const std::string& file, size_t count) {
    EXPECT_TRUE(qe::test::poll_for([&] { return lines(file).size() >= count; }, 60s)) << file;
    return lines(file);
  }
  void answer_boxes(int tree, int answer, int count, const std::vector<int>& forms = {}) {
    answerers_.start(tree, answer, count, forms);
  }
  int answerer_result() { return answerers_.result(); }
  std::string expected_line(int tree, int kind) {
    const Designer& d = designer();
    return "-pfad=" + std::to_string(d.edited_rsc) + " -b=" + std::to_string(tree) + " -d=77 -typ=" +
           std::to_string(kind) + " -p=" + std::to_string(qe_getpid()) + " -l=0 -x=640 -y=480";
  }
  int used_slots() {
    int n = 0;
    for (const EditorSlot& s : designer().editors) n += s.key != -1;
    return n;
  }

  // The line of a window or dialog in a list built anew, -1 when none.
  int line_of(const std::u16string& name) {
    tree_list_build(1, -1);
    for (size_t i = 0; i < tree_list_lines().size(); ++i) {
      std::u16string n;
      if (tree_row_name(&n, static_cast<int>(i)) == 0 && n == name) return static_cast<int>(i);
    }
    return -1;
  }

  qe::test::TempDir dir_;
  std::string saved_path_, display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  std::vector<pid_t> children_;
  BoxAnswerers answerers_;
};

}  // namespace
