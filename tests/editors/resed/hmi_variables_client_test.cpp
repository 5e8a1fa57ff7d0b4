// The designer's variables, linked into a test client named "QeResEd" of a
// real server on the memory display with the designer's form: the variable
// list, deleting, copying, pasting and moving variables over a fixture
// project, and variable files read from and written to disk. A second process
// answers the message boxes and notes which it saw.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "editors/resed/hmi_model.h"
#include "editors/resed/hmi_variables.h"
#include "editors/resed/resed_state.h"
#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "library/Sarvint9.h"
#include "library/core/modules.h"
#include "library/objects/lists.h"
#include "tests/editors/resed/box_answerer.h"
#include "tests/editors/resed/designer_client.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace {

using namespace qe::resed;
using qe::test::read_lines;
using qe::test::write_file;

constexpr int kYes = -5, kNo = -6, kOk = -3, kCancel = -2;

// A Local source Plant with a group, two arrays and plain variables; the
// gauge shows the last element of Values, the meter the tank's level.
const std::string kProject = qe::test::project_xml(
    "<program>\n<window name=\"Main\">\n"
    "<object name=\"Gauge\">\n<action cmd=\"TEXT\" variable=\"Plant.Values[2]\" access=\"R\"/>\n</object>\n"
    "<object name=\"Meter\">\n<action cmd=\"TEXT\" variable=\"Plant.Tank.Level\" access=\"R\"/>\n</object>\n"
    "</window>\n</program>\n"
    "<names>\n<window name=\"Main\" id=\"1\">\n<define name=\"Gauge\" id=\"10\"/>\n"
    "<define name=\"Meter\" id=\"11\"/>\n</window>\n</names>\n"
    "<model name=\"Variables\" class=\"Local\">\n<data>\n<memory name=\"Plant\">\n"
    "<group name=\"Tank\">\n"
    "<variable name=\"Level\" type=\"double\" value=\"1.5\" min=\"0\" max=\"10\"/>\n"
    "<variable name=\"Temp\" type=\"double\" value=\"20\"/>\n"
    "</group>\n"
    "<variable name=\"Values\" type=\"sint32\" dimension=\"3\" value=\"4\"/>\n"
    "<variable name=\"Pair\" type=\"sint32\" dimension=\"2\" value=\"7\"/>\n"
    "<group name=\"Other\">\n<variable name=\"X\" type=\"uint8\" value=\"0\"/>\n</group>\n"
    "<variable name=\"Pump\" type=\"uint8\" value=\"0\" min=\"0\" max=\"1\"/>\n"
    "</memory>\n</data>\n</model>\n",
    "app");

// A window editor: notes "ready" once registered, then every task message it
// gets, in "treeed.events", until it is told to end.
QE_CHILD(listening_treeed) {
  if (qe::test::connect_as("QeTreeEd") < 1) return 2;
  const std::string file = std::string(std::getenv("QE_TEST_RESED_DIR")) + "/treeed.events";
  std::ofstream(file, std::ios::app) << "ready\n";
  for (;;) {
    const int e = qe_event();
    Qe_event ev{};
    qe_get_event_info(&ev);
    if (e == -8) break;
    if (e == QE_TASK_MESSAGE) std::ofstream(file, std::ios::app) << ev.object << "\n";
  }
  qe_deinit_appl();
  return 0;
}

const std::vector<std::string> kFixtureNames = {
    "Plant",      "Plant.Other",   "Plant.Other.X", "Plant.Tank",   "Plant.Tank.Level", "Plant.Tank.Temp",
    "Plant.Pair", "Plant.Pair[0]", "Plant.Pair[1]", "Plant.Values", "Plant.Values[0]",  "Plant.Values[1]",
    "Plant.Values[2]", "Plant.Pump"};

std::vector<std::string> sorted(std::vector<std::string> v);

class HmiVariables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    client().start("hmivars");
    if (::testing::Test::HasFatalFailure()) return;
    setenv("QE_TEST_RESED_DIR", client().dir().path().c_str(), 1);
  }
  static void TearDownTestSuite() {
    designer() = Designer{};
    client().stop();
    unsetenv("QE_TEST_RESED_DIR");
  }
  void SetUp() override {
    Designer& d = designer();
    d = Designer{};
    d.form_rsc = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeResEd");
    ASSERT_GE(d.form_rsc, 0);
    d.install_dir = QE_BINARY_DIR;
    unlink(dir().file("boxes").c_str());
    mkdir(dir().file("res").c_str(), 0700);
    ASSERT_TRUE(write_file(dir().file("res/app.xml"), kProject));
    d.edited_rsc_name = dir().file("res/app");
    ASSERT_NE(hmi_model_load(d.edited_rsc_name), "");
    d.hmi_mode = 1;
    variable_list_refresh(model(), nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(answerer_result(), 0) << "a box the test asked to answer was not shown";
    hmi_mode_set(0);
    qe_rs_free(designer().form_rsc);
    designer() = Designer{};
  }

  static hmi_project* model() { return designer().hmi_model; }
  // The fixture afresh, no boxes noted.
  void reload() {
    unlink(dir().file("boxes").c_str());
    ASSERT_NE(hmi_model_load(designer().edited_rsc_name), "");
    variable_list_refresh(model(), nullptr);
  }
  static qe::test::TempDir& dir() { return client().dir(); }
  static qe::test::DesignerClient& client() {
    static qe::test::DesignerClient c;
    return c;
  }

  // The names of the first source's nodes.
  static std::vector<std::string> names(int entry = 0) {
    std::vector<std::string> out;
    const hmi_project* p = model();
    if (!p || entry >= p->model_count) return out;
    for (int32_t i = 0; i < p->models[entry].node_count; ++i)
      out.emplace_back(p->models[entry].nodes[i].name ? p->models[entry].nodes[i].name : "");
    return out;
  }
  static int line_of(const std::string& name) {
    for (int line = 0; data_node* n = variable_at(model(), line); ++line)
      if (n->name && name == n->name) return line;
    return -1;
  }
  static const data_node* node(const std::string& name) {
    const int line = line_of(name);
    return line < 0 ? nullptr : variable_at(model(), line);
  }
  // The variable the object of window Main is bound to, "" when none.
  static std::string binding(const char* object) {
    hmi_project* p = model();
    for (int32_t w = 0; p && w < p->window_count; ++w)
      for (int32_t o = 0; o < p->windows[w].object_count; ++o) {
        const hmi_object& obj = p->windows[w].objects[o];
        if (obj.name && std::string(obj.name) == object && obj.reference_count > 0 && obj.references[0].name)
          return obj.references[0].name;
      }
    return "";
  }
  static int list_length() {
    CurrentRsc form(designer().form_rsc);
    return qe_get_length(kMainTree, kVariableListObject);
  }
  static int node_total() {
    int n = 0;
    for (int32_t e = 0; model() && e < model()->model_count; ++e) n += model()->models[e].node_count;
    return n;
  }
  // The working copy read back: the names of its first source, sorted (the
  // reader puts a level's containers first).
  static std::vector<std::string> copy_names() {
    std::vector<std::string> out;
    std::string copy;
    for (char16_t c : designer().hmi_work_xml) copy += static_cast<char>(c);
    qe::test::Project p(XML_ReadFileA(copy.c_str()));
    if (!p || p->model_count < 1) return out;
    for (int32_t i = 0; i < p->models[0].node_count; ++i) out.emplace_back(p->models[0].nodes[i].name);
    return sorted(out);
  }

  void answer_boxes(int dialog, int answer, int count) { answerers_.start(dialog, answer, count); }
  int answerer_result() { return answerers_.result(); }
  std::vector<std::string> boxes() { return read_lines(dir().file("boxes")); }

  BoxAnswerers answerers_;
};

TEST_F(HmiVariables, FixtureListsOneLinePerNode) {
  EXPECT_EQ(names(), kFixtureNames);
  EXPECT_EQ(list_length(), node_total());
  EXPECT_EQ(binding("Gauge"), "Plant.Values[2]");
  EXPECT_EQ(binding("Meter"), "Plant.Tank.Level");
  // A named variable is selected, the lines replaced in place or set anew.
  CurrentRsc form(designer().form_rsc);
  for (const char* name : {"Plant.Pump", "Plant.Values[1]", "Plant.Tank"}) {
    variable_list_refresh(model(), name);
    EXPECT_EQ(list_length(), node_total());
    EXPECT_EQ(qe_get_pos(kMainTree, kVariableListObject), line_of(name)) << name;
  }
  qe_set_listA(kMainTree, kVariableListObject, nullptr, 0, 0, nullptr, 1);
  variable_list_refresh(model(), "Plant.Other.X");
  EXPECT_EQ(list_length(), node_total());
  EXPECT_EQ(qe_get_pos(kMainTree, kVariableListObject), line_of("Plant.Other.X"));
  EXPECT_EQ(variable_kind_at(model(), 0), kSourceLine);
  EXPECT_EQ(variable_kind_at(model(), line_of("Plant.Pump")), HMI_UINT8);
  EXPECT_EQ(variable_kind_at(model(), line_of("Plant.Values")), HMI_KIND_ARRAY);
  EXPECT_EQ(variable_kind_at(model(), node_total()), kOutsideLine);
  EXPECT_EQ(variable_kind_at(model(), -1), kOutsideLine);
  EXPECT_EQ(array_of_element(model(), variable_at(model(), line_of("Plant.Values[2]"))), node("Plant.Values"));
  EXPECT_EQ(array_of_element(model(), variable_at(model(), line_of("Plant.Pump"))), nullptr);
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The fixture's names without those given.
std::vector<std::string> without(std::initializer_list<const char*> gone) {
  std::vector<std::string> out;
  for (const std::string& n : kFixtureNames) {
    bool keep = true;
    for (const char* g : gone) keep = keep && n != g;
    if (keep) out.push_back(n);
  }
  return out;
}

TEST_F(HmiVariables, DeleteCutAndCopy) {
  constexpr int kUsesYes = kReferencesYes;
  struct Case {
    const char* what;
    std::vector<std::string> targets;  // deleted one after the other; "#n" is line n
    int mode;
    int answer, answers;  // the message boxes the user answers
    int uses;             // the answer to the list of uses, 0 when it is not shown
    int result;           // of the last
    std::vector<std::string> left;
    const char* gauge;
    const char* meter;
    int clipboard;  // nodes on the clipboard afterwards, -1 not looked at
  } cases[] = {
      {"element 1 of three: [2] becomes [1], its object follows", {"Plant.Values[1]"}, 0, 0, 0, 0, 1,
       without({"Plant.Values[2]"}), "Plant.Values[1]", "Plant.Tank.Level", -1},
      {"a referenced element asks and loses its object", {"Plant.Values[2]"}, 0, 0, 0, kUsesYes, 1,
       without({"Plant.Values[2]"}), "", "Plant.Tank.Level", -1},
      {"a referenced element kept when the user says no", {"Plant.Values[2]"}, 0, 0, 0, kCancel, 0, kFixtureNames,
       "Plant.Values[2]", "Plant.Tank.Level", -1},
      {"the last remaining element deletes the array", {"Plant.Pair[1]", "Plant.Pair[0]"}, 0, 0, 0, 0, 1,
       without({"Plant.Pair", "Plant.Pair[0]", "Plant.Pair[1]"}), "Plant.Values[2]", "Plant.Tank.Level", -1},
      {"a group holding a used variable asks once: yes", {"Plant.Tank"}, 0, kYes, 1, 0, 1,
       without({"Plant.Tank", "Plant.Tank.Level", "Plant.Tank.Temp"}), "Plant.Values[2]", "", -1},
      {"a group holding a used variable asks once: no", {"Plant.Tank"}, 0, kNo, 1, 0, 0, kFixtureNames,
       "Plant.Values[2]", "Plant.Tank.Level", -1},
      {"a plain variable goes without a question", {"Plant.Pump"}, 0, 0, 0, 0, 1, without({"Plant.Pump"}),
       "Plant.Values[2]", "Plant.Tank.Level", -1},
      {"a dimensioned array with its elements", {"Plant.Pair"}, 0, 0, 0, 0, 1,
       without({"Plant.Pair", "Plant.Pair[0]", "Plant.Pair[1]"}), "Plant.Values[2]", "Plant.Tank.Level", -1},
      {"the source's line removes the source", {"#0"}, 0, 0, 0, 0, 1, {}, "Plant.Values[2]", "Plant.Tank.Level", -1},
      {"a line past the list", {"#99"}, 0, 0, 0, 0, 0, kFixtureNames, "Plant.Values[2]", "Plant.Tank.Level", -1},
      {"a negative line", {"#-1"}, 0, 0, 0, 0, 0, kFixtureNames, "Plant.Values[2]", "Plant.Tank.Level", -1},
      {"copy takes a group with its variables and deletes nothing", {"Plant.Tank"}, kVariableCopy, 0, 0, 0, 1,
       kFixtureNames, "Plant.Values[2]", "Plant.Tank.Level", 3},
      {"cut takes what it deletes", {"Plant.Other"}, kVariableCut, 0, 0, 0, 1,
       without({"Plant.Other", "Plant.Other.X"}), "Plant.Values[2]", "Plant.Tank.Level", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reload();
    if (c.answers) answer_boxes(kReferencedGroupDialog, c.answer, c.answers);
    // The list of uses is a form of the designer's: its answer waits in the queue.
    if (c.uses) qe_send_task_event(qe_getpid(), c.uses);
    int result = -7;
    for (const std::string& t : c.targets) {
      const int line = t[0] == '#' ? std::stoi(t.substr(1)) : line_of(t);
      result = variable_delete(model(), line, c.mode);
    }
    EXPECT_EQ(answerer_result(), 0);
    EXPECT_EQ(boxes().size(), static_cast<size_t>(c.answers));
    EXPECT_EQ(qe_test_event(-1), 0) << "the list of uses was not shown";
    while (qe_check_event() != -1) {
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(model()->model_count > 0 ? names() : std::vector<std::string>{}, c.left);
    EXPECT_EQ(binding("Gauge"), c.gauge);
    EXPECT_EQ(binding("Meter"), c.meter);
    EXPECT_EQ(list_length(), node_total());
    if (model()->model_count > 0) {
      EXPECT_EQ(copy_names(), sorted(c.left)) << "the working copy";
    }
    if (const data_node* values = node("Plant.Values")) {
      const long elements = std::count_if(c.left.begin(), c.left.end(),
                                          [](const std::string& n) { return n.rfind("Plant.Values[", 0) == 0; });
      EXPECT_EQ(values->dimension, elements);
    }
    if (c.clipboard >= 0) {
      int32_t count = 0;
      data_node* clip = qe::hmied::hmi_paste_variables(&count);
      EXPECT_EQ(count, c.clipboard);
      XML_FreeVariables(clip, count);
    }
  }
}

// The names with `in` inserted at index `at`.
std::vector<std::string> moved(std::vector<std::string> names, size_t at, std::vector<std::string> in) {
  names.insert(names.begin() + static_cast<long>(at), in.begin(), in.end());
  return names;
}

TEST_F(HmiVariables, MoveAndPaste) {
  struct Case {
    const char* what;
    const char* copied;  // put on the clipboard first, then pasted (from -903)
    const char* from;
    const char* to;  // "#n" is line n
    int result;
    int refusals;  // boxes 515
    std::vector<std::string> left;
    const char* gauge;
    const char* meter;
  };
  const std::vector<std::string> plain = without({"Plant.Pump"});
  const Case cases[] = {
      {"a copied group pasted onto a variable goes after it under its parent", "Plant.Tank", nullptr,
       "Plant.Other.X", 3, 0,
       moved(kFixtureNames, 3, {"Plant.Other.Tank", "Plant.Other.Tank.Level", "Plant.Other.Tank.Temp"}),
       "Plant.Values[2]", "Plant.Tank.Level"},
      {"a group onto its own child stays", nullptr, "Plant.Tank", "Plant.Tank.Level", 0, 1, kFixtureNames,
       "Plant.Values[2]", "Plant.Tank.Level"},
      {"a group onto itself stays", nullptr, "Plant.Tank", "Plant.Tank", 0, 1, kFixtureNames, "Plant.Values[2]",
       "Plant.Tank.Level"},
      {"a variable onto a group is its first child", nullptr, "Plant.Pump", "Plant.Other", 1, 0,
       moved(plain, 2, {"Plant.Other.Pump"}), "Plant.Values[2]", "Plant.Tank.Level"},
      {"a used variable takes its object along", nullptr, "Plant.Tank.Level", "Plant.Other", 1, 0,
       moved(without({"Plant.Tank.Level"}), 2, {"Plant.Other.Level"}), "Plant.Values[2]", "Plant.Other.Level"},
      {"an array moves with its elements", nullptr, "Plant.Values", "Plant.Other", 4, 0,
       moved(without({"Plant.Values", "Plant.Values[0]", "Plant.Values[1]", "Plant.Values[2]"}), 2,
             {"Plant.Other.Values", "Plant.Other.Values[0]", "Plant.Other.Values[1]", "Plant.Other.Values[2]"}),
       "Plant.Other.Values[2]", "Plant.Tank.Level"},
      {"a group onto a group", nullptr, "Plant.Tank", "Plant.Other", 3, 0,
       moved(without({"Plant.Tank", "Plant.Tank.Level", "Plant.Tank.Temp"}), 2,
             {"Plant.Other.Tank", "Plant.Other.Tank.Level", "Plant.Other.Tank.Temp"}),
       "Plant.Values[2]", "Plant.Other.Tank.Level"},
      {"a group onto a variable is refused", nullptr, "Plant.Tank", "Plant.Pump", 0, 1, kFixtureNames,
       "Plant.Values[2]", "Plant.Tank.Level"},
      {"a variable onto the source's line is refused", nullptr, "Plant.Pump", "#0", 0, 1, kFixtureNames,
       "Plant.Values[2]", "Plant.Tank.Level"},
      {"an array element stays in its array", nullptr, "Plant.Values[1]", "Plant.Other", 0, 1, kFixtureNames,
       "Plant.Values[2]", "Plant.Tank.Level"},
      {"the source's line does not move", nullptr, "#0", "Plant.Other", 0, 1, kFixtureNames, "Plant.Values[2]",
       "Plant.Tank.Level"},
      {"past the list: the end of the last source", nullptr, "Plant.Other.X", "#99", 1, 0,
       moved(without({"Plant.Other.X"}), 13, {"Plant.X"}), "Plant.Values[2]", "Plant.Tank.Level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reload();
    if (c.refusals) answer_boxes(kMoveRefusedDialog, kOk, c.refusals);
    if (c.copied) {
      ASSERT_EQ(variable_delete(model(), line_of(c.copied), kVariableCopy), 1);
    }
    auto line = [](const char* t) { return t[0] == '#' ? std::atoi(t + 1) : line_of(t); };
    qe::hmied::hmi_editor().project_changed = 0;
    EXPECT_EQ(variable_move(model(), c.copied ? kVariablePaste : line(c.from), line(c.to)), c.result);
    EXPECT_EQ(answerer_result(), 0);
    EXPECT_EQ(boxes().size(), static_cast<size_t>(c.refusals));
    EXPECT_EQ(names(), c.left);
    EXPECT_EQ(binding("Gauge"), c.gauge);
    EXPECT_EQ(binding("Meter"), c.meter);
    EXPECT_EQ(list_length(), node_total());
    EXPECT_EQ(copy_names(), sorted(c.left)) << "the working copy";
    EXPECT_EQ(qe::hmied::hmi_editor().project_changed, c.result) << "the change counter";
  }
}

std::string text_of(const std::string& path) {
  const std::vector<unsigned char> bytes = qe::test::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

TEST_F(HmiVariables, SourcesFromTheInstallation) {
  const std::string local = QE_BINARY_DIR "/CONFIG/QeLocal.xml";
  ASSERT_EQ(variable_file_add(model(), "QeLocal.xml"), 1);
  ASSERT_EQ(model()->model_count, 2);
  EXPECT_STREQ(model()->models[1].class_name, "Local");
  EXPECT_EQ(model()->models[1].name, local);
  EXPECT_GT(model()->models[1].node_count, 1);
  EXPECT_TRUE(boxes().empty());

  // The same file again asks first; No keeps the source as it is.
  std::string renamed = "Local.Renamed";
  qe::hmied::set_heap_text(&model()->models[1].nodes[1].name, renamed.c_str());
  answer_boxes(kSameSourceDialog, kNo, 1);
  EXPECT_EQ(variable_file_add(model(), "QeLocal.xml"), 1);
  EXPECT_EQ(answerer_result(), 0);
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_EQ(model()->model_count, 2);
  EXPECT_EQ(model()->models[1].nodes[1].name, renamed);
  // Yes takes the file's variables.
  answer_boxes(kSameSourceDialog, kYes, 1);
  EXPECT_EQ(variable_file_add(model(), "QeLocal.xml"), 1);
  EXPECT_EQ(answerer_result(), 0);
  EXPECT_EQ(model()->model_count, 2);
  EXPECT_NE(model()->models[1].nodes[1].name, renamed);

  // Other base names are sources of their own; a Gamma file meets a Gamma source.
  EXPECT_EQ(variable_file_add(model(), "QeSystem.xml"), 1);
  EXPECT_EQ(variable_file_add(model(), "Gamma.xml"), 1);
  ASSERT_EQ(model()->model_count, 4);
  EXPECT_STREQ(model()->models[3].class_name, "Gamma");
  unlink(dir().file("boxes").c_str());
  answer_boxes(kSameSourceDialog, kNo, 1);
  EXPECT_EQ(variable_file_add(model(), "Gamma.xml"), 1);
  EXPECT_EQ(answerer_result(), 0);
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_EQ(model()->model_count, 4);

  // Not while a window editor has the working copy.
  designer().editors[2].key = 3;
  answer_boxes(kEditorsRunningDialog, kOk, 1);
  EXPECT_EQ(variable_file_add(model(), "QeLocal.xml"), 0);
  EXPECT_EQ(answerer_result(), 0);
  EXPECT_EQ(model()->model_count, 4);
}

TEST_F(HmiVariables, BadVariableFilesAddNothing) {
  std::string many = "<?xml version=\"1.0\"?>\n<Sarvint9:HMI name=\"Many\">\n<data>\n<memory name=\"Many\">\n";
  for (int i = 0; i < 10000; ++i) many += "<variable name=\"v" + std::to_string(i) + "\" type=\"sint32\" value=\"1\"/>\n";
  many += "</memory>\n</data>\n</Sarvint9:HMI>\n";
  const std::string odd_names = qe::test::project_xml(
      "<data>\n<memory name=\"Odd\">\n<variable name=\"" + std::string(300, 'n') +
      "\" type=\"sint32\" value=\"1\"/>\n<variable name=\"a..b[\" type=\"sint32\" value=\"1\"/>\n</memory>\n</data>\n");
  struct Case {
    const char* what;
    std::string text;  // none: no file
    int added;         // nodes of the new source, 0 none
  } cases[] = {
      {"no file", "", 0},
      {"truncated", many.substr(0, 20), 0},
      {"not XML", std::string("\x01\xff\0<<\"", 6), 0},
      {"no variables", qe::test::project_xml(""), 0},
      {"10,000 variables", many, 10001},
      {"names of 300 characters, with \"..\" and \"[\"", odd_names, 3},
  };
  const std::string install = dir().file("install");
  mkdir(install.c_str(), 0700);
  mkdir((install + "/CONFIG").c_str(), 0700);
  designer().install_dir = install;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reload();
    const std::string file = install + "/CONFIG/QeLocal.xml";
    unlink(file.c_str());
    if (!c.text.empty()) {
      ASSERT_TRUE(write_file(file, c.text));
    }
    if (!c.added) answer_boxes(0, kOk, 1);
    EXPECT_EQ(variable_file_add(model(), "QeLocal.xml"), 1);
    EXPECT_EQ(answerer_result(), 0);
    EXPECT_EQ(names(), kFixtureNames) << "the source there stays";
    ASSERT_EQ(model()->model_count, c.added ? 2 : 1);
    if (c.added) {
      EXPECT_EQ(model()->models[1].node_count, c.added);
    }
    if (!c.text.empty()) {
      EXPECT_EQ(text_of(file), c.text) << "the file is left as it was";
    }
  }
}

TEST_F(HmiVariables, WritingALocalSourceKeepsTheOldFile) {
  const std::string path = dir().file("user/vars.xml");
  ASSERT_TRUE(write_file(path, std::string("old variables")));
  hmi_model& entry = model()->models[0];
  EXPECT_EQ(variable_file_write(&entry, path), 1);
  EXPECT_EQ(text_of(path + ".bak"), "old variables");
  EXPECT_EQ(std::string(entry.name), path);
  const std::string text = text_of(path);
  char version[64];
  std::snprintf(version, sizeof version, "version=\"%d.%03d\" edition=\"1\"", qe_get_version() / 1000,
                qe_get_version() % 1000);
  EXPECT_NE(text.find(version), std::string::npos) << text.substr(0, 300);
  qe::test::Project back(XML_ReadFileA(path.c_str()));
  ASSERT_NE(back, nullptr);
  std::vector<std::string> read;
  for (int32_t i = 0; i < back->node_count; ++i) read.emplace_back(back->nodes[i].name);
  EXPECT_EQ(sorted(read), sorted(kFixtureNames));

  // A second write keeps the first as the backup.
  EXPECT_EQ(variable_file_write(&entry, path), 1);
  EXPECT_EQ(text_of(path + ".bak"), text);
}

TEST(GammaSplice, TheFrameKeepsItsActionsAroundTheNewData) {
  const std::string rendering = "<?xml?>\r\n<gamma>\r\n\t\t<data>\t <system name=\"S\"/>\r\n\t\t</data>\r\n</gamma>\r\n";
  struct Case {
    const char* what;
    std::string frame, rendering, want;
  } cases[] = {
      {"actions of the frame's data kept, its variables replaced",
       "<gamma:project>\n<data>\n<action cmd=\"a\"/>\n<system name=\"Old\"/>\n<action cmd=\"b\">x</action>\n</data>\n"
       "<tail/>\n</gamma:project>\n",
       rendering,
       "<gamma:project>\n\n\t<data>\n\t\t<action cmd=\"a\"/>\n\t\t<action cmd=\"b\">x</action>\n\t\t"
       "<system name=\"S\"/>\r\n\t\t</data>\n<tail/>\n</gamma:project>\n"},
      {"a frame without actions", "<g><data></data></g>", rendering, "<g>\n\t<data>\n\t\t<system name=\"S\"/>\r\n\t\t</data></g>"},
      {"an element that only begins like an action", "<g><data><actions/></data></g>", rendering,
       "<g>\n\t<data>\n\t\t<system name=\"S\"/>\r\n\t\t</data></g>"},
      {"a frame without <data>", "<g></g>", rendering, ""},
      {"a frame without </data>", "<g><data></g>", rendering, ""},
      {"a rendering without data", "<g><data></data></g>", "<gamma/>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(gamma_splice(c.frame, c.rendering), c.want) << c.what;
}

TEST_F(HmiVariables, WritingAGammaSourceIntoTheOldFilesFrame) {
  ASSERT_EQ(variable_file_add(model(), "Gamma.xml"), 1);
  ASSERT_EQ(model()->model_count, 2);
  hmi_model& gamma = model()->models[1];
  hmi_project record{};
  record.nodes = gamma.nodes;
  record.node_count = gamma.node_count;
  int32_t length = 0;
  char* rendered = XML_WriteFileToMemory(&record, "Gamma", &length);
  ASSERT_NE(rendered, nullptr);
  const std::string rendering(rendered, static_cast<size_t>(length));
  qe_free(rendered);
  const size_t open = rendering.find("<data>") + 6, close = rendering.find("</data>") + 7;
  const std::string body = rendering.substr(rendering.find_first_not_of("\t ", open), close - rendering.find_first_not_of("\t ", open));

  const std::string path = dir().file("user/system.xml");
  const std::string old = "<gamma:project name=\"Line\">\n<data>\n<action cmd=\"start\" node=\"Line\"/>\n"
                          "<system name=\"Old\"/>\n</data>\n</gamma:project>\n";
  ASSERT_TRUE(write_file(path, old));
  EXPECT_EQ(variable_file_write(&gamma, path), 1);
  EXPECT_EQ(text_of(path), "<gamma:project name=\"Line\">\n\n\t<data>\n\t\t<action cmd=\"start\" node=\"Line\"/>\n\t\t" +
                               body + "\n</gamma:project>\n");
  EXPECT_EQ(text_of(path + ".bak"), old);

  // Without a frame to fill nothing is written; the old file is the backup.
  const std::string bare = "<gamma:project name=\"Line\">\n</gamma:project>\n";
  ASSERT_TRUE(write_file(path, bare));
  EXPECT_EQ(variable_file_write(&gamma, path), 0);
  EXPECT_FALSE(exists(path));
  EXPECT_EQ(text_of(path + ".bak"), bare);

  // No file yet: the installation's frame with its action.
  const std::string fresh = dir().file("user/fresh.xml");
  EXPECT_EQ(variable_file_write(&gamma, fresh), 1);
  EXPECT_NE(text_of(fresh).find("<action cmd=\"connect\" node=\"Local\"/>\n\t\t" + body), std::string::npos);
  EXPECT_FALSE(exists(fresh + ".bak"));
}

TEST_F(HmiVariables, SourcesOfTheInstallationAreOfferedBesideTheResource) {
  struct Case {
    const char* rsc;
    const char* klass;
    std::string file, offered;
  } cases[] = {
      {"/p/app", "Local", QE_BINARY_DIR "/CONFIG/QeLocal.xml", "/p/variables.xml"},
      {"/p/app", "Local", QE_BINARY_DIR "/CONFIG/QeSystem.xml", "/p/variables.xml"},
      {"/p/app", "Gamma", QE_BINARY_DIR "/CONFIG/Gamma.xml", "/p/system.xml"},
      {"/p/app", "Local", "/q/mine.xml", "/q/mine.xml"},
      {"/p/app", "Local", "/q/CONFIG/other.xml", "/q/CONFIG/other.xml"},
      {"app", "Local", QE_BINARY_DIR "/CONFIG/QeLocal.xml", QE_BINARY_DIR "/CONFIG/QeLocal.xml"},
  };
  for (const Case& c : cases) {
    designer().edited_rsc_name = c.rsc;
    hmi_model entry{};
    entry.class_name = const_cast<char*>(c.klass);
    entry.name = const_cast<char*>(c.file.c_str());
    EXPECT_EQ(variable_file_offered_path(entry), c.offered) << c.rsc << " " << c.file;
  }
}

TEST_F(HmiVariables, EveryChangeTellsTheWindowEditorsToReload) {
  using namespace std::chrono_literals;
  const std::string events = dir().file("treeed.events");
  unlink(events.c_str());
  const pid_t editor = qe::test::spawn_child("listening_treeed");
  ASSERT_GT(editor, 0);
  auto lines = [&] { return read_lines(events); };
  ASSERT_TRUE(qe::test::poll_for([&] { return !lines().empty(); }, 60s));
  EXPECT_EQ(variable_move(model(), line_of("Plant.Pump"), line_of("Plant.Other")), 1);
  EXPECT_TRUE(qe::test::poll_for([&] { return lines().size() >= 2; }, 60s));
  EXPECT_EQ(variable_delete(model(), line_of("Plant.Other.Pump"), 0), 1);
  EXPECT_TRUE(qe::test::poll_for([&] { return lines().size() >= 3; }, 60s));
  EXPECT_EQ(lines(), (std::vector<std::string>{"ready", "50001", "50001"}));
  qe_send_task_event(editor, -8);
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(editor, 60000)), 0);
}

TEST_F(HmiVariables, VariablesOfASavedResourceWithoutProjectStartFromTheLocalSource) {
  Designer& d = designer();
  hmi_mode_set(0);
  EXPECT_EQ(list_length(), 0);
  d.edited_rsc_name = dir().file("res/bare");
  unlink((d.edited_rsc_name + ".xml").c_str());
  EXPECT_EQ(hmi_mode_set(1), 1);
  ASSERT_NE(model(), nullptr);
  ASSERT_EQ(model()->model_count, 1);
  EXPECT_EQ(model()->models[0].name, std::string(QE_BINARY_DIR "/CONFIG/QeLocal.xml"));
  variable_list_refresh(model(), nullptr);
  EXPECT_EQ(list_length(), model()->models[0].node_count);
  EXPECT_EQ(std::vector<int>({model()->cycle, model()->delay, model()->delay_interval}),
            std::vector<int>({50, 300, 30}));
  // Written before the source came: the project's first save adds it.
  EXPECT_TRUE(exists(d.edited_rsc_name + ".xml"));
}

TEST_F(HmiVariables, AClipboardOfAWrongLengthIsReadAsFarAsItReaches) {
  const std::string one =
      "<Sarvint9:HMI name=\"Clip\">\n<data>\n<variable name=\"A\" type=\"sint32\" value=\"1\"/>\n</data>\n"
      "</Sarvint9:HMI>\n";
  struct Case {
    const char* what;
    int32_t length;
    std::string text;
    int pasted;
  } cases[] = {
      {"a length past the module", 1000000, one, 1},
      {"a negative length", -5, one, 0},
      {"no XML", 12, std::string("\x01\x02\xff\0junkjunk", 12), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reload();
    qe_shared_memory_delete(qe::hmied::kVariableClipboard);
    auto* view = static_cast<char*>(
        qe_shared_memory_create(qe::hmied::kVariableClipboard, static_cast<long>(c.text.size()) + 4, 0));
    ASSERT_NE(view, nullptr);
    std::memcpy(view, &c.length, 4);
    std::memcpy(view + 4, c.text.data(), c.text.size());
    qe_shared_memory_close(qe::hmied::kVariableClipboard);
    EXPECT_EQ(variable_move(model(), kVariablePaste, line_of("Plant.Other.X")), c.pasted);
    EXPECT_EQ(names(), c.pasted ? moved(kFixtureNames, 3, {"Plant.Other.A"}) : kFixtureNames);
  }
}

}  // namespace
