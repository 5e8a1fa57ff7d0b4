// The designer's side of the window-editor protocol and its main-window
// commands, linked into a test client named "QeResEd" of a real server on the
// memory display. A "QeTreeEd" first on PATH records its argument vector and
// the events it gets and answers 30002 as the test asks; "QeManual" and
// "VoRovudiz" record theirs; a second process answers the designer's
// message boxes and notes which it saw.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editors/resed/editor_tasks.h"
#include "editors/resed/hmi_model.h"
#include "editors/resed/resed_dialogs.h"
#include "editors/resed/resed_files.h"
#include "editors/resed/resed_loop.h"
#include "editors/resed/resed_panel.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/window_list.h"
#include "editors/shared/hmi/hmi_editor.h"
#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/objects/object_desc.h"
#include "library/objects/windows.h"
#include "library/transport/api_area.h"
#include "tests/editors/resed/box_answerer.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

using namespace qe::resed;
using namespace std::chrono_literals;

namespace {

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
    if (e == -8) break;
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

// A second designer: its task id, then the first event it gets.
QE_CHILD(other_designer) {
  if (qe::test::connect_as("QeResEd") < 1) return 2;
  append("designer.id", std::to_string(qe_get_task_table_id()));
  append("offers", std::to_string(qe_event()));
  qe_deinit_appl();
  return 0;
}

class ResedProtocol : public ::testing::Test {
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
  void answer_boxes(int tree, int answer, int count) {
    const pid_t p = qe::test::spawn_child("box_answerer", {std::to_string(tree), std::to_string(answer),
                                                           std::to_string(count)});
    ASSERT_GT(p, 0);
    children_.push_back(p);
  }
  int answerer_result() {
    int code = 0;
    for (pid_t p : children_) code |= qe::test::exit_code(qe::test::wait_child(p, 60000));
    children_.clear();
    return code;
  }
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

  qe::test::TempDir dir_;
  std::string saved_path_, display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  std::vector<pid_t> children_;
};

TEST_F(ResedProtocol, EditorStartsWithItsCommandLineAndIsProbedNotStartedTwice) {
  ASSERT_EQ(editor_start(kMainWindowTree, -1, "Main"), 1);
  EXPECT_EQ(wait_lines("treeed.3.args", 1), std::vector<std::string>{expected_line(3, 0)});
  EXPECT_EQ(editor_is_open(u"Main"), 1);
  EXPECT_EQ(editor_is_open(u"Mai"), 0);
  EXPECT_EQ(resed_close_editor(kMainWindowTree), 1);
  EXPECT_EQ(resed_close_editor(0), 0);

  // The second request probes the running editor and starts nothing.
  EXPECT_EQ(editor_start(kMainWindowTree, -1, "Main"), 0);
  EXPECT_EQ(wait_lines("treeed.3.events", 2).back(), "30000 30000");
  EXPECT_EQ(lines("treeed.3.args").size(), 1u);
  EXPECT_EQ(used_slots(), 1);
}

TEST_F(ResedProtocol, KindFollowsTheWindowsStructure) {
  struct Case {
    int tree;
    const char* name;
    int kind;
  } cases[] = {{0, "Start", 2}, {1, "Ask", 2}, {3, "Main", 0}, {4, "Panel", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(editor_command(c.tree, -1, c.kind), "QeTreeEd " + expected_line(c.tree, c.kind));
    ASSERT_EQ(editor_start(c.tree, -1, c.name), 1);
    EXPECT_EQ(wait_lines("treeed." + std::to_string(c.tree) + ".args", 1).front(), expected_line(c.tree, c.kind));
  }
  // A tree the resource does not have starts nothing.
  EXPECT_EQ(editor_start(2, -1, "None"), 0);
  EXPECT_EQ(used_slots(), 4);
}

TEST_F(ResedProtocol, DeadEditorIsFreedByTheFirstRequestAndRestartedByTheNext) {
  ASSERT_EQ(editor_start(kMainWindowTree, -1, "Main"), 1);
  wait_lines("treeed.3.args", 1);
  const int pid = designer().editors[0].task;
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  ASSERT_TRUE(qe::test::poll_for([&] { return qe_is_task(pid) == -1; }, 60s));

  EXPECT_EQ(editor_start(kMainWindowTree, -1, "Main"), 0);
  EXPECT_EQ(used_slots(), 0);
  EXPECT_EQ(editor_is_open(u"Main"), 0);
  EXPECT_EQ(lines("treeed.3.args").size(), 1u);

  EXPECT_EQ(editor_start(kMainWindowTree, -1, "Main"), 1);
  EXPECT_EQ(wait_lines("treeed.3.args", 2).size(), 2u);
}

// Mend: a program that cannot be started leaves no slot behind.
TEST_F(ResedProtocol, EditorThatCannotStartLeavesTheWindowEditable) {
  setenv("PATH", (dir_.file("nothing") + ":/usr/bin:/bin").c_str(), 1);
  EXPECT_EQ(editor_start(kMainWindowTree, -1, "Main"), 0);
  EXPECT_EQ(used_slots(), 0);
  EXPECT_EQ(editor_is_open(u"Main"), 0);
  setenv("PATH", (dir_.file("bin") + ":" + saved_path_).c_str(), 1);
  EXPECT_EQ(editor_start(kMainWindowTree, -1, "Main"), 1);
  EXPECT_EQ(wait_lines("treeed.3.args", 1).size(), 1u);
}

TEST_F(ResedProtocol, EleventhEditorShowsDialogOne) {
  for (int i = 0; i < kEditorSlots; ++i) designer().editors[static_cast<size_t>(i)] = {-1, 100 + i, "busy"};
  answer_boxes(kNoFreeSlotDialog, -3, 1);
  EXPECT_EQ(editor_start(kMainWindowTree, -1, "Main"), 0);
  EXPECT_EQ(answerer_result(), 0);
  EXPECT_EQ(lines("boxes").size(), 1u);
  EXPECT_TRUE(lines("treeed.3.args").empty());
}

TEST_F(ResedProtocol, HandBackAnswersMarkTheResourceModifiedOnlyWhenKept) {
  struct Case {
    const char* answer;
    bool modified;
  } cases[] = {{"10000", false}, {"20000", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    setenv("QE_TEST_ANSWER", c.answer, 1);
    designer().rsc_modified = false;
    ASSERT_EQ(editor_start(kMainWindowTree, -1, "Main"), 1);
    const size_t starts = wait_lines("treeed.3.args", 1).size();
    // What Open and Save as do first: every editor hands its work back.
    editor_tasks_close_all(kEditorHandBack);
    EXPECT_EQ(lines("treeed.3.events").back(), "30002 30002");
    EXPECT_EQ(designer().rsc_modified, c.modified);
    EXPECT_EQ(used_slots(), 0);
    EXPECT_GE(starts, 1u);
    std::remove(dir_.file("treeed.3.events").c_str());
  }
}

// The editors' end codes reach the designer inside a modal dialog as well.
TEST_F(ResedProtocol, EndCodesAreServedWhileTheGridDialogIsOpen) {
  struct Case {
    int code;
    bool modified;
  } cases[] = {{kEditorEnded + 12, false}, {kEditorKept + 12, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Designer& d = designer();
    d.rsc_modified = false;
    d.editors[0] = {-1, 12, "Twelve"};
    ASSERT_GE(qe_send_task_event(qe_getpid(), c.code), 0);
    ASSERT_GE(qe_send_task_event(qe_getpid(), -2), 0);
    grid_dialog();
    EXPECT_EQ(d.rsc_modified, c.modified);
    EXPECT_EQ(used_slots(), 0);
  }
}

TEST_F(ResedProtocol, BroadcastsReachEveryRunningEditor) {
  ASSERT_EQ(editor_start(0, -1, "Start"), 1);
  ASSERT_EQ(editor_start(kMainWindowTree, -1, "Main"), 1);
  editor_broadcast(kScreenSize, 800, 600);
  editor_broadcast(kPoolsChanged, -1, -1);
  for (const char* file : {"treeed.0.events", "treeed.3.events"})
    EXPECT_EQ(wait_lines(file, 4), (std::vector<std::string>{"30007 30007", "800 800", "600 600", "30003 30003"}))
        << file;
}

TEST_F(ResedProtocol, TaskMessagesAreConsumedAnsweredOrHandedOn) {
  ASSERT_EQ(editor_start(kMainWindowTree, -1, "Main"), 1);
  wait_lines("treeed.3.args", 1);
  struct Case {
    int value, from, result;
    bool sync;
  } cases[] = {{kEditorSync, 1234, -1, true}, {30001, 1234, -1, true},  {kEditorToFront, 1234, -1, false},
               {kEditorHandBack, 1234, -1, false}, {30999, 1234, -1, true}, {-8, 1234, -8, false},
               {-1, -1, -1, false},           {77, -1, 77, false},     {77, 1234, -57, false}};
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Qe_event ev{};
    ev.object = c.value;
    ev.from = c.from;
    EXPECT_EQ(resed_task_event_proc(&ev, 0, nullptr, 0), c.result);
    if (c.sync) {
      EXPECT_EQ(wait_lines("treeed.3.events", ++seen).back(), "-57 50000");
    }
  }
  EXPECT_EQ(lines("treeed.3.events").size(), seen);
}

TEST_F(ResedProtocol, CommandLineCarriesTheProjectWhole) {
  Designer& d = designer();
  hmi_project model{};
  const std::string base = "QeTreeEd " + expected_line(3, 0);
  const std::string long_path = "/projects/" + std::string(600, 'p') + ".xml";
  struct Case {
    const char* what;
    int mode;
    bool model;
    std::string path;
    int object;
    std::string tail;
  } cases[] = {
      {"off", 0, true, "/p.xml", -1, ""},
      {"on", 1, true, "/p.xml", -1, " -hmi=\"/p.xml\" -xml=\"/w.xml\""},
      {"no path", 1, true, "", -1, " -hmi -xml=\"/w.xml\""},
      {"window without model", 1, false, "/p.xml", -1, ""},
      {"object without model", 1, false, "/p.xml", 10, " -hmi=\"/p.xml\" -xml=\"/w.xml\""},
      {"long path", 1, true, long_path, -1, " -hmi=\"" + long_path + "\" -xml=\"/w.xml\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d.hmi_mode = c.mode;
    d.hmi_model = c.model ? &model : nullptr;
    d.hmi_xml_path = c.path;
    d.hmi_work_xml = u"/w.xml";
    std::string head = base;
    if (c.object != -1) head.replace(head.find(" -d="), 0, " -o=" + std::to_string(c.object));
    EXPECT_EQ(editor_command(3, c.object, 0), head + c.tail);
  }
  d.hmi_model = nullptr;
}

TEST_F(ResedProtocol, ManualAndToolboxStartsFromTheirCommands) {
  Qe_event ev{};
  for (int code : {75, 77, 238, 29}) EXPECT_TRUE(resed_dispatch(code, ev));
  EXPECT_EQ(wait_lines("started", 4), (std::vector<std::string>{"Sarvint9", "QeResEd", "QeResEd -s=7. -i", ""}));
}

TEST_F(ResedProtocol, WindowCommandsWithoutAWindowLineShowDialogNineteen) {
  const int codes[] = {25, 36, 37, 50, 85, 188, 189, 190};
  answer_boxes(kNoWindowDialog, -3, 8);
  loop_state().line = -1;
  for (int code : codes) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(resed_dispatch(code, Qe_event{}));
  }
  EXPECT_EQ(answerer_result(), 0);
  EXPECT_EQ(lines("boxes").size(), 8u);
}

TEST_F(ResedProtocol, WindowCopiedFromAnotherResourceKeepsItsDialogText) {
  Designer& d = designer();
  const int source = qe_rs_loadA(kFixture.c_str());
  ASSERT_GE(source, 0);
  qe__rs_change(d.form_rsc);
  int32_t before[25] = {};
  qe_get_rsc_info(d.edited_rsc, before);
  {
    int symbol = 0, b1 = 0, b2 = 0, b3 = 0, extra = 0;
    qe_wchar* text = qe_get_dialog_info(source, 1, &symbol, &b1, &b2, &b3, &extra);
    ASSERT_NE(text, nullptr) << "source";
    qe_free(text);
  }
  window_copy_request(((source - 0x8000) * 0x10000) + 1);
  int32_t after[25] = {};
  qe_get_rsc_info(d.edited_rsc, after);
  EXPECT_EQ(after[2], before[2] + 1);
  EXPECT_TRUE(d.rsc_modified);
  EXPECT_TRUE(d.tree_list_stale);
  // The copy is the one tree besides tree 1 with its text.
  int copies = 0;
  const int errors = qe_error_action(QE_ERROR_NOTE, nullptr);
  for (int tree = 0; tree < 1024; ++tree) {
    if (tree == 1) continue;
    int symbol = 0, b1 = 0, b2 = 0, b3 = 0, extra = 0;
    qe_wchar* text = qe_get_dialog_info(d.edited_rsc, tree, &symbol, &b1, &b2, &b3, &extra);
    if (!text) continue;
    copies += std::u16string(reinterpret_cast<const char16_t*>(text)) == u"Really?";
    qe_free(text);
  }
  qe_error_action(errors, nullptr);
  EXPECT_EQ(copies, 1);
}

TEST_F(ResedProtocol, CopyRequestsNamingNothingChangeNothing) {
  Designer& d = designer();
  int32_t before[25] = {};
  qe_get_rsc_info(d.edited_rsc, before);
  for (int code : {((200 - 0x8000) * 0x10000) + 1, ((d.edited_rsc - 0x8000) * 0x10000) + 999, -1001}) {
    SCOPED_TRACE(code);
    window_copy_request(code);
  }
  int32_t after[25] = {};
  qe_get_rsc_info(d.edited_rsc, after);
  EXPECT_EQ(after[2], before[2]);
  EXPECT_FALSE(d.rsc_modified);
}

TEST_F(ResedProtocol, CycleAndDelayOfTheModelFromThePanel) {
  Designer& d = designer();
  hmi_project* model = static_cast<hmi_project*>(qe_alloc(sizeof(hmi_project)));
  ASSERT_NE(model, nullptr);
  d.hmi_model = model;
  hmi_project* saved = qe::hmied::hmi_editor().project;
  qe::hmied::hmi_editor().project = model;
  const std::string path = dir_.file("project.xml");
  qe::hmied::hmi_editor().path = std::u16string(path.begin(), path.end());
  qe_set_pos(kMainTree, 403, 5);
  hmi_panel_command(403, Qe_event{});
  EXPECT_EQ(model->cycle, 50);
  EXPECT_TRUE(d.rsc_modified);
  // The panel shows the model again: the slider has the model's delay.
  EXPECT_EQ(qe_get_pos(kMainTree, 404), 0);
  qe_set_pos(kMainTree, 404, 3);
  hmi_panel_command(404, Qe_event{});
  EXPECT_EQ(model->delay, 300);
  qe::hmied::hmi_editor().project = saved;
  qe::hmied::hmi_editor().path.clear();
  d.hmi_model = nullptr;
  qe_free(model);
}

TEST_F(ResedProtocol, EditorsOfAResourceWithAProjectReadItsWorkingCopy) {
  Designer& d = designer();
  ASSERT_TRUE(qe::test::write_file(dir_.file("app.xml"), std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<Sarvint9:HMI xmlns:Sarvint9="urn:sarvint9:hmi" name="App" version="1.000" edition="0">
	<model name="Variables" class="Local">
		<data>
			<variable name="Level" type="double" value="1.5"/>
		</data>
	</model>
</Sarvint9:HMI>
)")));
  d.edited_rsc_name = dir_.file("app");
  ASSERT_EQ(hmi_mode_set(1), 1);
  const std::string copy = dir_.file("user") + "/";
  ASSERT_EQ(d.hmi_xml_path.rfind(copy, 0), 0u) << d.hmi_xml_path;
  EXPECT_NE(d.hmi_xml_path.find("/TMP/" + std::to_string(getpid()) + "_app.xml"), std::string::npos);
  ASSERT_EQ(editor_start(kMainWindowTree, -1, "Main"), 1);
  EXPECT_EQ(wait_lines("treeed.3.args", 1).front(),
            expected_line(3, 0) + " -hmi=\"" + d.hmi_xml_path + "\" -xml=\"" + d.hmi_xml_path + "\"");
  // New drops the project and its copy; the project file stays.
  const std::string path = d.hmi_xml_path;
  hmi_mode_set(0);
  EXPECT_EQ(d.hmi_model, nullptr);
  EXPECT_FALSE(qe::test::read_file(dir_.file("app.xml")).empty());
  struct stat st {};
  EXPECT_NE(stat(path.c_str(), &st), 0);
}

// The protocol started from lines of the window list.
class ResedListProtocol : public ResedProtocol {
 protected:
  int line_of(const std::u16string& name) {
    tree_list_build(1, -1);
    for (size_t i = 0; i < tree_list_lines().size(); ++i) {
      std::u16string n;
      if (tree_row_name(&n, static_cast<int>(i)) == 0 && n == name) return static_cast<int>(i);
    }
    return -1;
  }
};

TEST_F(ResedListProtocol, DoubleClickEditsTheWindowAndItsLineShowsTheEditor) {
  const int line = line_of(u"Main");
  ASSERT_GE(line, 0);
  ListEvent click;
  click.source = line;
  click.double_click = true;
  window_list_event(click);
  EXPECT_EQ(wait_lines("treeed.3.args", 1).front(), expected_line(3, 0));
  EXPECT_EQ(row_icon_number(line), 70);
  window_list_event(click);
  EXPECT_EQ(wait_lines("treeed.3.events", 1).back(), "30000 30000");
  EXPECT_EQ(lines("treeed.3.args").size(), 1u);
}

TEST_F(ResedListProtocol, WindowOfferedToAnotherDesignerNamesResourceAndTree) {
  const int line = line_of(u"Ask");
  ASSERT_GE(line, 0);
  const pid_t other = qe::test::spawn_child("other_designer");
  ASSERT_GT(other, 0);
  children_.push_back(other);
  ListEvent drop;
  drop.source = line;
  drop.dest_task = std::atoi(wait_lines("designer.id", 1).front().c_str());
  drop.dest_rsc = 0;
  drop.dest_tree = 0;
  window_list_event(drop);
  EXPECT_EQ(wait_lines("offers", 1).front(), std::to_string(((designer().edited_rsc - 0x8000) * 0x10000) + 1));
  EXPECT_EQ(answerer_result(), 0);
}

}  // namespace
