// HMI windows on a real server (the program, display in memory): the stack
// the runtime keeps while it opens and closes a project's windows, their
// program lists, the GUI variables that mirror the stack and the program
// actions that work on it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/files/dirs.h"
#include "library/events/events.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/colors.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/trace/trace.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/server/protocol_lines.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace qe::test {
namespace {

constexpr int32_t kMain = 0, kSecond = 1, kThird = 2, kWide = 3, kFive = 5;
constexpr int32_t kMirror = 0x20000;
constexpr int32_t kMainText = 1, kMainBox = 2, kGhostOpen = 13, kLongCall = 14, kSaveLevel = 15;
constexpr int32_t kRunSwitch = 7, kIdSwitch = 8, kStepDown = 9, kStepFlat = 10, kStepVar = 11, kPosSlider = 12;

std::string var(const char* name, const char* type, const char* value, const char* more = "") {
  return std::string("<variable name=\"") + name + "\" type=\"" + type + "\" value=\"" + value + "\" " + more +
         "/>\n";
}

std::string object(const char* name, const std::string& action) {
  return std::string("<object name=\"") + name + "\">\n" + action + "\n</object>\n";
}

std::string set_variable(const char* name, const char* off) {
  return std::string("<action cmd=\"SET_VARIABLE\" variable=\"") + name + "\" off=\"" + off + "\"/>\n";
}

// A call of more than 5,000 characters: a folder deep enough that the call
// names it whole only within its first 2,000 characters, then a tail of 5,000.
std::string deep_folder(const std::string& dir) {
  std::string path = dir + "/deep";
  for (int i = 0; i < 6; ++i) path += "/" + std::string(200, 'd');
  return path;
}
std::string long_call(const std::string& dir) {
  std::string tail = dir + "/tail";
  for (int i = 0; i < 25; ++i) tail += "/" + std::string(200, 'y');
  return "/bin/mkdir -p -- " + deep_folder(dir) + " " + tail;
}

std::string project_text(const std::string& initial = "<action cmd=\"EXIT\" name=\"Main\"/>\n",
                         const std::string& dir = "/nonexistent") {
  std::string data = "<memory name=\"Plant\">\n" + var("Last", "sint32", "0") + var("Closed", "sint32", "0") +
                     var("Id", "sint32", "7") + var("Level", "double", "0") + var("Which", "string", "") +
                     var("Run", "uint8", "0") + var("Cyc", "sint32", "0", "min=\"0\" max=\"5\"") +
                     var("Flat", "sint32", "0", "min=\"0\" max=\"5\"") + var("Total", "sint32", "0") +
                     var("Step", "double", "2.5") + var("Pos", "sint32", "0", "min=\"0\" max=\"10\"") +
                     var("Secret", "string", "secret") +
                     "</memory>\n";
  std::string program =
      "<program>\n<main>\n<initial>\n" + initial + "</initial>\n</main>\n"
      "<window name=\"Main\" movable=\"if smaller\">\n" +
      object("MAIN_TEXT",
             "<action cmd=\"SET_VARIABLE\" variable=\"Plant.Last\" off=\"5\" password=\"Plant.Secret\"/>\n"
             "<action cmd=\"SET_VARIABLE\" variable=\"Plant.Closed\" off=\"7\"/>") +
      object("GHOST_OPEN",
             "<action cmd=\"OPEN_WINDOW\" name=\"Nowhere\"/>\n"
             "<action cmd=\"SET_VARIABLE\" variable=\"Plant.Nothing\" off=\"3\"/>\n"
             "<action cmd=\"TEXT\" variable=\"Plant.Nothing\"/>\n"
             "<action cmd=\"COPY_VARIABLE\" from=\"Plant.Nothing\" to=\"Plant.Last\"/>") +
      object("LONG_CALL", "<action cmd=\"SHELL_COMMAND\" call=\"" + long_call(dir) + "\" wait=\"true\"/>") +
      object("NOT_NAMED", "<action cmd=\"EXIT\"/>") +
      object("SAVE_LEVEL", "<action cmd=\"SAVE_VARIABLE\" variable=\"Plant.Level\"/>") +
      object("MAIN_BOX", "<action cmd=\"INPUT\" variable=\"Plant.Pos\" window=\"Main\" object=\"MAIN_TEXT\"/>") +
      object("RUN_SWITCH", "<action cmd=\"SET_VARIABLE\" variable=\"Plant.Run\" on=\"1\" off=\"0\"/>") +
      object("ID_SWITCH", "<action cmd=\"SET_VARIABLE\" variable=\"Plant.Id\" on=\"$(CURRENTWINDOWID)\" off=\"0\"/>") +
      object("STEP_DOWN",
             "<action cmd=\"INCREMENT_VARIABLE\" variable=\"Plant.Cyc\" increment=\"-1\" mode=\"cyclic\"/>") +
      object("STEP_FLAT", "<action cmd=\"INCREMENT_VARIABLE\" variable=\"Plant.Flat\" increment=\"-1\"/>") +
      object("STEP_VAR", "<action cmd=\"INCREMENT_VARIABLE\" variable=\"Plant.Total\" increment=\"Plant.Step\"/>") +
      object("POS_SLIDER", "<action cmd=\"SLIDER\" variable=\"Plant.Pos\" amin=\"0\" amax=\"100\"/>") +
      "</window>\n"
      "<window name=\"Second\">\n<final>\n" +
      set_variable("Plant.Closed", "1") + set_variable("Plant.Last", "1") +
      "</final>\n</window>\n"
      "<window name=\"Third\">\n<final>\n" +
      set_variable("Plant.Last", "2") +
      "</final>\n</window>\n"
      "<window name=\"Wide\" movable=\"if smaller\">\n</window>\n"
      "<window name=\"Five\">\n</window>\n</program>\n";
  std::string names = "<names>\n";
  const std::pair<const char*, int> windows[] = {{"Main", kMain}, {"Second", kSecond}, {"Third", kThird},
                                                 {"Wide", kWide}, {"Five", kFive}};
  for (const auto& [name, id] : windows) {
    names += std::string("<window name=\"") + name + "\" id=\"" + std::to_string(id) + "\">\n";
    if (id == kMain) {
      const char* objects[] = {"RUN_SWITCH", "ID_SWITCH", "STEP_DOWN", "STEP_FLAT", "STEP_VAR", "POS_SLIDER"};
      for (int i = 0; i < 6; ++i)
        names += std::string("<define name=\"") + objects[i] + "\" id=\"" + std::to_string(kRunSwitch + i) + "\"/>\n";
      names += "<define name=\"MAIN_TEXT\" id=\"1\"/>\n<define name=\"MAIN_BOX\" id=\"2\"/>\n"
               "<define name=\"GHOST_OPEN\" id=\"13\"/>\n<define name=\"LONG_CALL\" id=\"14\"/>\n"
               "<define name=\"SAVE_LEVEL\" id=\"15\"/>\n";
    }
    names += "</window>\n";
  }
  names += "</names>\n";
  return project_xml(program + names + "<model name=\"Variables\" class=\"Local\">\n<data>\n" + data +
                     "</data>\n</model>\n");
}

class HmiWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = unique_display("hmiw");
    // "-proto": the library's protocol lines can be read back.
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{"-proto"});
    ASSERT_TRUE(area_.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(connect_as("hmiwindows"), 1);
    qe_error_action(QE_ERROR_NOTE, nullptr);
    rsc_ = qe_rs_loadA(QE_BINARY_DIR "/RSC/tests/HmiWindows");
    ASSERT_GE(rsc_, 0);
    const std::string file = dir_.file("Windows" + std::to_string(getpid()) + ".xml");
    ASSERT_TRUE(write_file(file, project_text("<action cmd=\"EXIT\" name=\"Main\"/>\n", dir_.path())));
    project_.reset(XML_ReadFileA(file.c_str()));
    ASSERT_NE(project_, nullptr);
    ASSERT_EQ(hmi_init_gui_variables(), 0);
    HMI_InitLocalVariables(project_.get(), 1);
    hmi::runtime().current_project = project_.get();
    hmi_add_project_resource("Plant", rsc_);
    hmi_store_project_tables(rsc_);
  }
  void TearDown() override {
    qe_enable_proto(0);
    qe::trace_disconnect();
    int32_t n = 0;
    while (hmi_window_stack(&n), n > 0) hmi_pop_window();
    hmi_free_project_resources();
    hmi::Runtime& rt = hmi::runtime();
    rt.current_project = nullptr;
    rt.exit_flag = 0;
    rt.main_window_id = rt.main_resource_id = -1;
    rt.task_name.clear();
    if (rt.config_project) XML_FreeStruct(rt.config_project);
    rt.config_project = nullptr;
    for (hmi_project* p : loaded_) XML_FreeStruct(p);
    if (project_) {
      char name[128];
      hmi_local_table_name(project_.get(), name, sizeof name);
      hmi::local_table().detach();
      project_.reset();
      qe_deinit_appl();
      qe_set_displayname("");
      qe_free_shared_memory(name);
    } else {
      qe_deinit_appl();
      qe_set_displayname("");
    }
    qe_free_shared_memory("GUI_Variables");
    server_.reset();
    unsetenv("QEDISPLAY");
  }

  static std::vector<int32_t> stack_ids() {
    int32_t n = 0;
    hmi_window_entry* s = hmi_window_stack(&n);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < n; ++i) ids.push_back(s[i].window_id);
    return ids;
  }
  static int32_t local(const char* name) {
    int32_t v = -99;
    std::memcpy(&v, hmi_local_find(name)->value, 4);
    return v;
  }
  static int32_t gui_long(const char* name) {
    hmi_value v{};
    v.s32 = -99;
    hmi_gui_get_value(name, &v);
    return v.s32;
  }
  // The object as the user would press it: its event (position or state in
  // source_pos) arrives through the task's queue and its actions run.
  // `then` are (tree, object) events queued once the press is read: what a
  // dialog the actions open receives.
  int press(int32_t object, int32_t source_pos = 0, std::vector<std::pair<int32_t, int32_t>> then = {}) {
    Qe_event ev{};
    ev.rsc = rsc_;
    ev.tree = kMain;
    ev.object = object;
    ev.source_pos = source_pos;
    ev.from = getpid();
    if (qe_send_task_event_ext(getpid(), &ev) < 0) return -1;
    if (!poll_for([&] { return qe_check_event() == object; }, std::chrono::seconds(30))) return -1;
    for (const auto& [tree, obj] : then)
      if (queue(tree, obj) < 0) return -1;
    hmi_object* o = nullptr;
    for (int32_t w = 0; w < project_->window_count && !o; ++w)
      for (int32_t i = 0; project_->windows[w].window_id == kMain && i < project_->windows[w].object_count; ++i)
        if (project_->windows[w].objects[i].object_id == object) o = &project_->windows[w].objects[i];
    if (!o) return -1;
    hmi::runtime().handled_object = object;
    const int run = XML_do_VariableAction(o->references, o->reference_count);
    hmi::runtime().handled_object = -1;
    return run;
  }
  // An event of this task's own, read after those before it.
  int queue(int32_t tree, int32_t object) {
    Qe_event ev{};
    ev.tree = tree;
    ev.object = object;
    ev.from = getpid();
    return qe_send_task_event_ext(getpid(), &ev);
  }
  // The text of an object of the runtime's own resource.
  static std::string own_text(int32_t tree, int32_t object) {
    const int own = hmi_project_resource_by_name("QeHMI");
    const int before = qe_rs_name();
    char text[2000] = {};
    if (own >= 0 && qe__rs_change(own) >= 0) qe_get_textA(tree, object, text, -1);
    qe__rs_change(before);
    return text;
  }
  static int own_colour(int32_t tree, int32_t object) {
    const int own = hmi_project_resource_by_name("QeHMI");
    const int before = qe_rs_name();
    qe__rs_change(own);
    const int colour = qe_get_color(tree, object);
    qe__rs_change(before);
    return colour;
  }
  static std::string gui_text(const char* name) {
    char text[1000] = {};
    hmi_gui_get_text(name, text, sizeof text);
    return text;
  }
  void open_all(std::initializer_list<int32_t> windows) {
    for (int32_t w : windows) ASSERT_EQ(HMI_OpenWindow(w, kMirror), 1) << w;
  }

  // Loads through the runtime; the project is freed with the test.
  int load(const std::string& name, int32_t* window, int32_t flags, int32_t* rsc) {
    hmi_project* p = nullptr;
    const int r = HMI_LoadResource(name.c_str(), window, flags, rsc, &p);
    if (p) loaded_.push_back(p);
    return r;
  }

  TempDir dir_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  AreaView area_;
  int rsc_ = -1;
  Project project_;
  std::vector<hmi_project*> loaded_;
};

TEST_F(HmiWindows, OpeningMirrorsTheStack) {
  ASSERT_EQ(HMI_OpenWindow(kFive, kMirror), 1);
  EXPECT_EQ(stack_ids(), std::vector<int32_t>{kFive});
  EXPECT_EQ(gui_long("HMI.Window0"), kFive);
  EXPECT_EQ(gui_long("HMI.WindowCount"), 1);
  char text[300] = {};
  hmi_gui_get_text("HMI.Resource0", text, sizeof text);
  EXPECT_STREQ(text, "Plant");

  // Without the flag the variables stay as they are.
  ASSERT_EQ(HMI_OpenWindow(kSecond, 0), 1);
  EXPECT_EQ(gui_long("HMI.WindowCount"), 1);
  EXPECT_EQ(gui_long("HMI.Window1"), 0);
}

TEST_F(HmiWindows, ClosingTheSecondOfThreeRunsBothFinalListsBottomFirst) {
  open_all({kMain, kSecond, kThird});
  EXPECT_EQ(gui_long("HMI.WindowCount"), 3);
  EXPECT_EQ(HMI_CloseWindow(kSecond, kMirror), 1);
  EXPECT_EQ(stack_ids(), std::vector<int32_t>{kMain});
  EXPECT_EQ(local("Plant.Closed"), 1);
  EXPECT_EQ(local("Plant.Last"), 2);  // the third's list ran after the second's
  EXPECT_EQ(gui_long("HMI.WindowCount"), 1);
  EXPECT_EQ(gui_long("HMI.Window2"), kThird);  // closed windows' entries stay
  EXPECT_EQ(hmi::runtime().exit_flag, 0);
}

TEST_F(HmiWindows, CloseWindowsAbove) {
  open_all({kMain, kSecond, kThird});
  HMI_CloseWindowsAbove(kThird, kMirror);  // the top window: nothing
  EXPECT_EQ(stack_ids(), (std::vector<int32_t>{kMain, kSecond, kThird}));
  HMI_CloseWindowsAbove(kFive, kMirror);  // not open: nothing
  EXPECT_EQ(stack_ids().size(), 3u);
  HMI_CloseWindowsAbove(kMain, kMirror);
  EXPECT_EQ(stack_ids(), std::vector<int32_t>{kMain});
}

TEST_F(HmiWindows, ClosingTheMainWindowEndsTheSession) {
  int32_t none = -1;
  EXPECT_EQ(run_program_actions(project_->initial_count, project_->initial, &none), 1);
  open_all({kMain, kSecond});
  EXPECT_EQ(HMI_CloseWindow(kSecond, kMirror), 1);
  EXPECT_EQ(HMI_ExitCondition(), 0);
  EXPECT_EQ(HMI_CloseWindow(kMain, kMirror), 0);
  EXPECT_EQ(HMI_ExitCondition(), 1);
  EXPECT_TRUE(stack_ids().empty());
}

TEST_F(HmiWindows, ClosingAWindowNotOpenIsReported) {
  open_all({kMain});
  ASSERT_GE(queue(2, -3), 0);  // the error window's OK
  // Reported (65543) through the error path: the answer is its result.
  EXPECT_EQ(HMI_CloseWindow(kThird, kMirror), 1);
  EXPECT_EQ(stack_ids(), std::vector<int32_t>{kMain});
  EXPECT_EQ(gui_long("HMI.ErrorNumber"), 65543);
  EXPECT_EQ(gui_text("HMI.ErrorObject"), "Third");
}

TEST_F(HmiWindows, MovableOnlyWhenSmallerThanTheWorkArea) {
  open_all({kMain, kWide});
  EXPECT_EQ(qe_get_handling(kMain, -1) & 512, 512);
  EXPECT_EQ(qe_get_handling(kWide, -1) & 512, 0);
}

TEST_F(HmiWindows, WindowIdOfSetVariable) {
  std::vector<char*> args{const_cast<char*>("variable=Plant.Id"), const_cast<char*>("off=$(CURRENTWINDOWID)")};
  char word[] = "SET_VARIABLE";
  program_action a{};
  a.command = word;
  a.argument_count = 2;
  a.arguments = args.data();
  EXPECT_EQ(run_program_actions(1, &a, nullptr), 1);
  EXPECT_EQ(local("Plant.Id"), -1);  // no window open
  open_all({kMain, kFive});
  run_program_actions(1, &a, nullptr);
  EXPECT_EQ(local("Plant.Id"), kFive);
}

// A text written to a variable names the top window for "$(CURRENTWINDOW)".
TEST_F(HmiWindows, CurrentWindowInAWrittenText) {
  data_node* which = hmi_lookup_variable("Plant.Which");
  ASSERT_NE(which, nullptr);
  auto written = [&](const char* text) {
    char back[100] = {};
    EXPECT_EQ(HMI_SetVariableString(which, text), 0);
    HMI_GetString("Plant.Which", back, sizeof back);
    return std::string(back);
  };
  EXPECT_EQ(written("[$(CURRENTWINDOW)]"), "[]");  // no window open
  open_all({kMain, kSecond});
  EXPECT_EQ(written("$(CURRENTWINDOW).txt"), "Second.txt");
  HMI_CloseWindow(kSecond, kMirror);
  EXPECT_EQ(written("$(CURRENTWINDOW)$(CURRENTWINDOW)"), "MainMain");
}

TEST_F(HmiWindows, ShowWindowAndShowMessage) {
  struct Case {
    const char* command;
    const char* name;
    std::vector<int32_t> after;
    bool top_marked;
  };
  const Case cases[] = {
      {"SHOW_WINDOW", "", {kMain}, false},
      {"SHOW_MESSAGE", "Third", {kMain, kSecond, kThird}, false},  // already on top
      {"SHOW_MESSAGE", "Second", {kMain, kSecond}, true},
      {"SHOW_WINDOW", "Second", {kMain, kSecond}, false},
      {"SHOW_WINDOW", "Five", {kMain, kSecond, kThird, kFive}, false},  // opened
      {"SHOW_WINDOW", "Nowhere", {kMain, kSecond, kThird}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.name);
    open_all({kMain, kSecond, kThird});
    show_window_action(c.command, c.name);
    EXPECT_EQ(stack_ids(), c.after);
    int32_t n = 0;
    hmi_window_entry* s = hmi_window_stack(&n);
    ASSERT_GT(n, 0);
    EXPECT_EQ((s[n - 1].flags & 2) != 0, c.top_marked);
    HMI_CloseWindow(kMain, 0);
    ASSERT_TRUE(stack_ids().empty());
  }
}

TEST_F(HmiWindows, MessageWindowBlocksShowWindow) {
  open_all({kMain, kSecond, kThird});
  show_window_action("SHOW_MESSAGE", "Second");
  ASSERT_EQ(stack_ids(), (std::vector<int32_t>{kMain, kSecond}));
  show_window_action("SHOW_WINDOW", "");  // a message window is shown: blocked
  EXPECT_EQ(stack_ids(), (std::vector<int32_t>{kMain, kSecond}));
  show_window_action("SHOW_MESSAGE", "");  // closes the message window
  EXPECT_EQ(stack_ids(), std::vector<int32_t>{kMain});
}

TEST_F(HmiWindows, ObjectActions) {
  open_all({kMain});
  struct Case {
    const char* what;
    int32_t object, switch_state, source_pos;
    const char* variable;
    int32_t expected;
  };
  const Case cases[] = {
      {"switch on writes on=", kRunSwitch, 1, 0, "Plant.Run", 1},
      {"switch off writes off=", kRunSwitch, 0, 0, "Plant.Run", 0},
      {"the top window's id", kIdSwitch, 1, 0, "Plant.Id", kMain},
      {"cyclic step at min gives max", kStepDown, -1, 0, "Plant.Cyc", 5},
      {"cyclic step below max", kStepDown, -1, 0, "Plant.Cyc", 4},
      {"non-cyclic step stays at min", kStepFlat, -1, 0, "Plant.Flat", 0},
      {"a variable's 2.5 adds 2", kStepVar, -1, 0, "Plant.Total", 2},
      {"slider 50 of 0..100 on 0..10", kPosSlider, -1, 50, "Plant.Pos", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.switch_state != -1) qe_set_switch(kMain, c.object, c.switch_state);
    EXPECT_EQ(press(c.object, c.source_pos), 1);
    const int32_t v = c.variable == std::string("Plant.Run") ? static_cast<uint8_t>(hmi_local_find(c.variable)->value[0])
                                                            : local(c.variable);
    EXPECT_EQ(v, c.expected);
  }
}

TEST(HmiActionText, ValueOfAKey) {
  struct Case {
    const char* text;
    const char* key;
    const char* value;
    int length;
  };
  const Case cases[] = {
      {"on=\"12\" off=\"0\"", "on=", "12", 2},
      {"on=\"12\" off=\"0\"", "off=", "0", 1},
      {"on=\"12\"", "off=", "", 0},
      {"off=12", "off=", "", 0},        // no quote after the key
      {"off=\"open end", "off=", "open end", 8},  // the rest without a closing quote
  };
  for (const Case& c : cases) {
    char out[2000];
    EXPECT_EQ(HMI_GetActionFromTextCtrl(c.text, c.key, out), c.length) << c.text;
    EXPECT_STREQ(out, c.value) << c.text;
  }
  // A text longer than the buffer is cut.
  const std::string long_text = "on=\"" + std::string(5000, 'x') + "\"";
  char out[2000];
  EXPECT_EQ(HMI_GetActionFromTextCtrl(long_text.c_str(), "on=", out), 1999);
}

TEST_F(HmiWindows, WaitingForEvents) {
  auto send = [&](int32_t tree, int32_t object, int32_t button) {
    Qe_event ev{};
    ev.rsc = rsc_;
    ev.tree = tree;
    ev.object = object;
    ev.button = button;
    ev.from = getpid();
    return qe_send_task_event_ext(getpid(), &ev);
  };
  // No window: the session ends.
  EXPECT_EQ(HMI_WaitForEvent(), -80);
  EXPECT_EQ(HMI_ExitCondition(), 1);
  hmi::runtime().exit_flag = 0;

  open_all({kMain});
  // A right button event never reaches the caller; the next one does.
  ASSERT_GE(send(kMain, kRunSwitch, 0x8000FC), 0);
  ASSERT_GE(send(kSecond, 4, 0), 0);
  EXPECT_EQ(HMI_WaitForEvent(), 4);  // another tree's: back untouched
  ASSERT_GE(send(kMain, -26, 27), 0);
  EXPECT_EQ(HMI_WaitForEvent(), -2);  // Escape
  ASSERT_GE(send(kMain, -26, 13), 0);
  EXPECT_EQ(HMI_WaitForEvent(), -3);  // Return
  ASSERT_GE(send(kMain, -8, 0), 0);  // the last window's close box
  EXPECT_EQ(HMI_WaitForEvent(), -8);
  EXPECT_EQ(HMI_ExitCondition(), 1);
}

TEST(HmiAttach, Options) {
  struct Case {
    std::vector<const char*> args;
    const char *project, *host, *user, *password;
    long port;
  };
  const Case cases[] = {
      {{"-host", "plc1", "Plant"}, "Plant", "plc1", "", "", -1},
      {{"-host=plc2", "-port=4711", "\"Plant\""}, "Plant", "plc2", "", "", 4711},
      {{"-port", "17", "-user", "-user=anna"}, "", "", "anna", "", 17},
      {{"-passwordXsecret", "-password=pw"}, "", "", "", "pw", -1},
      {{"-passwordXsecret"}, "", "", "", "secret", -1},
      {{"-x", "First", "Second", "-host"}, "First", "", "", "", -1},
      {{"-?", "-dbg", "P"}, "P", "", "", "", -1},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("qevisu")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    hmi::AttachOptions o;
    hmi::read_options(static_cast<int>(argv.size()), argv.data(), &o);
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(o.project, c.project);
    EXPECT_EQ(o.host, c.host);
    EXPECT_EQ(o.user, c.user);
    EXPECT_EQ(o.password, c.password);
    EXPECT_EQ(o.port, c.port);
  }
  hmi::runtime().debug_word = 0;
}

TEST(HmiAttach, Timing) {
  struct Case {
    int32_t cycle, delay_interval;
    int32_t period_ms, interval_us;
  };
  const Case cases[] = {
      {100, 0, 100, 25000},
      {100, 500, 20, 500000},
      {0, 2000000, 20, 100000},
      {0, 40, 20, 40000},
      {0, 1500, 20, 1500},
  };
  for (const Case& c : cases) {
    hmi::Runtime& rt = hmi::runtime();
    rt.refresh_period_ms = 20;
    rt.delay_interval = 25000;
    hmi_project p{};
    p.cycle = c.cycle;
    p.delay_interval = c.delay_interval;
    hmi::apply_timing(&p);
    EXPECT_EQ(rt.refresh_period_ms, c.period_ms) << c.delay_interval;
    EXPECT_EQ(rt.delay_interval, c.interval_us) << c.delay_interval;
  }
  hmi::runtime().refresh_period_ms = 20;
  hmi::runtime().delay_interval = 25000;
}

// The arguments of a running process.
std::vector<std::string> command_line(pid_t pid) {
  const std::vector<unsigned char> bytes = read_file("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> args(1);
  for (unsigned char c : bytes) {
    if (c) args.back().push_back(static_cast<char>(c));
    else args.emplace_back();
  }
  if (args.back().empty()) args.pop_back();
  return args;
}

TEST_F(HmiWindows, ProgramsEmbeddedInAWindowEndWithIt) {
  // A viewer of another project as the program shown inside the main window's box.
  for (const char* ext : {".rsc", ".txt", ".def", ".hin"})
    ASSERT_TRUE(write_file(dir_.file(std::string("Inner") + ext),
                           read_file(std::string(QE_BINARY_DIR "/RSC/tests/HmiWindows") + ext)));
  ASSERT_TRUE(write_file(dir_.file("Inner.xml"), project_text("<action cmd=\"OPEN_WINDOW\" name=\"Five\"/>\n")));
  open_all({kMain});
  const std::string call = QE_BINARY_DIR "/bin/QeVisu " + dir_.file("Inner") + " -embed=Main,MAIN_BOX -x";
  EXPECT_EQ(hmi_shell_command(call.c_str(), 1), -1);
  int32_t n = 0;
  hmi_window_entry* s = hmi_window_stack(&n);
  ASSERT_EQ(n, 1);
  ASSERT_EQ(s[0].task_count, 1);
  const hmi_embedded_task task = s[0].tasks[0];
  ASSERT_GT(task.pid, 0);
  EXPECT_EQ(task.window_id, kMain);
  EXPECT_EQ(task.object_id, 2);
  const std::vector<std::string> args = command_line(task.pid);
  const std::string embed = "-embed=" + std::to_string(getpid()) + "," + std::to_string(rsc_) + ",0,2,0";
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args.back(), embed);  // the rest of the call gave way
  EXPECT_EQ(std::count(args.begin(), args.end(), "-x"), 0);

  // Closing the window ends the program.
  EXPECT_EQ(HMI_CloseWindow(kMain, kMirror), 0);
  EXPECT_TRUE(poll_for([&] { return qe_is_task(task.pid) < 0; }, std::chrono::seconds(30)));
}

// A program that registers and then reads none of its events: it ignores
// the request to end until the file its first argument names appears.
QE_CHILD(deaf) {
  if (argc < 2 || qe_init_appl(0, nullptr) < 1) return 2;
  (void)poll_for([&] { return access(argv[1], F_OK) == 0; }, std::chrono::seconds(60));
  qe_deinit_appl();
  return 0;
}

TEST_F(HmiWindows, ProgramIgnoringTheEndIsLogged) {
  // The library's protocol lines go to the server's trace area.
  qe::trace_connect(reinterpret_cast<uint8_t*>(area_.entry(0)), area_.tasks(), qe_get_task_table_id());
  ASSERT_EQ(qe_enable_proto(1), 1);
  open_all({kMain});
  const std::string release = dir_.file("release");
  const std::string call = self_exe() + " --qe-child=deaf " + release + " -embed=Main,MAIN_BOX";
  EXPECT_EQ(hmi_shell_command(call.c_str(), 1), -1);
  int32_t n = 0;
  hmi_window_entry* s = hmi_window_stack(&n);
  ASSERT_EQ(n, 1);
  ASSERT_EQ(s[0].task_count, 1);
  const int32_t pid = s[0].tasks[0].pid;
  ASSERT_TRUE(poll_for([&] { return qe_is_task(pid) >= 0; }, std::chrono::seconds(30)));

  // Closing waits its 3,000 ms for the end, then says it failed.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(HMI_CloseWindow(kMain, kMirror), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(3000));
  EXPECT_GE(qe_is_task(pid), 0);
  std::vector<std::string> lines;
  for (const ProtoRecord& r : saved_profile())
    if (!r.text.empty()) lines.emplace_back(r.text.begin(), r.text.end());
  const std::string sent = "KillEmbeddedTask(" + std::to_string(pid) + ")";
  const std::string failed = "Termination of " + std::to_string(pid) + " failed";
  const auto at_sent = std::find(lines.begin(), lines.end(), sent);
  EXPECT_NE(at_sent, lines.end());
  EXPECT_NE(std::find(at_sent, lines.end(), failed), lines.end());
  qe_enable_proto(0);
  qe::trace_disconnect();

  ASSERT_TRUE(write_file(release, std::string("go")));
  EXPECT_TRUE(poll_for([&] { return qe_is_task(pid) < 0; }, std::chrono::seconds(30)));
}

TEST_F(HmiWindows, LoadingFindsTheResourceAndItsProject) {
  setenv("USER_PATH", dir_.file("user").c_str(), 1);
  // Under the installation's RSC folder, without a project beside it.
  int32_t rsc = -1;
  EXPECT_EQ(load("tests/HmiWindows", nullptr, 4, &rsc), 65549);
  EXPECT_GE(rsc, 0);

  // A copy named Plant with its project beside it.
  for (const char* ext : {".rsc", ".txt", ".def", ".hin"})
    ASSERT_TRUE(write_file(dir_.file(std::string("Plant") + ext),
                           read_file(std::string(QE_BINARY_DIR "/RSC/tests/HmiWindows") + ext)));
  ASSERT_TRUE(write_file(dir_.file("Plant.xml"), project_text("<action cmd=\"SET_TASK_NAME\" name=\"Tank farm\"/>\n"
                                                              "<action cmd=\"OPEN_WINDOW\" name=\"Second\"/>\n")));

  int32_t window = -1;
  rsc = -1;
  ASSERT_EQ(load(dir_.file("Plant"), &window, 1 | 4, &rsc), 0);
  EXPECT_GE(rsc, 0);
  EXPECT_EQ(window, kSecond);  // handed back, not opened
  EXPECT_TRUE(stack_ids().empty());
  EXPECT_EQ(hmi::runtime().task_name, u"Tank farm");
  EXPECT_EQ(hmi_project_resource_by_name("Plant"), rsc_);  // the fixture's entry comes first
  hmi::Runtime& rt = hmi::runtime();
  ASSERT_NE(rt.config_project, nullptr);
  char user_path[QE_USER_PATH_BUFFER] = {};
  ASSERT_GT(qe_get_sarvint9_user_pathA(user_path), 0);
  ASSERT_EQ(std::string(user_path).rfind(dir_.file("user"), 0), 0u) << user_path;
  const std::string remembered = std::string(user_path) + "/Plant.xml";
  EXPECT_STREQ(rt.config_project->file_name, remembered.c_str());

  // SAVE_VARIABLE writes the file when the value changed, not again for the
  // same value; a new start restores it.
  ASSERT_EQ(HMI_SetDouble("Plant.Level", 5), 0);
  std::remove(remembered.c_str());
  EXPECT_EQ(press(kSaveLevel), 1);
  EXPECT_NE(slurp(remembered).find("Plant.Level"), std::string::npos);
  std::remove(remembered.c_str());
  EXPECT_EQ(press(kSaveLevel), 1);
  EXPECT_NE(access(remembered.c_str(), F_OK), 0);
  ASSERT_EQ(XML_WriteFileA(rt.config_project, remembered.c_str()), 1);
  ASSERT_EQ(HMI_SetDouble("Plant.Level", 0), 0);
  ASSERT_EQ(load(dir_.file("Plant"), &window, 1 | 4, &rsc), 0);
  double back = -1;
  EXPECT_EQ(HMI_GetDouble("Plant.Level", &back), 0);
  EXPECT_EQ(back, 5);

  // A damaged file gives an empty store. Each unclosed element is reported
  // in the error window: OK for every one of them.
  ASSERT_TRUE(write_file(remembered, std::string("<Sarvint9:HMI name=\"x\"><model><data><variable name=")));
  for (int i = 0; i < 8; ++i) ASSERT_GE(queue(2, -3), 0);
  ASSERT_EQ(HMI_SetDouble("Plant.Level", 0), 0);
  ASSERT_EQ(load(dir_.file("Plant"), &window, 1 | 4, &rsc), 0);
  ASSERT_NE(rt.config_project, nullptr);
  EXPECT_EQ(rt.config_project->node_count, 0);
  EXPECT_EQ(HMI_GetDouble("Plant.Level", &back), 0);
  EXPECT_EQ(back, 0);
  unsetenv("USER_PATH");
}

TEST_F(HmiWindows, ErrorWindow) {
  open_all({kMain});
  struct Case {
    int32_t code;
    const char* name;
    const char *number, *text;
  };
  const Case cases[] = {
      {65537, "Tank", "0x10001", "Variable doesn't exist"},
      {0x10000000 + 5, "Attach Gamma", "5", "failed"},  // Gamma's number without its offset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    ASSERT_GE(queue(2, -3), 0);  // OK
    EXPECT_EQ(HMI_CheckError(c.code, c.name), 1);
    EXPECT_EQ(own_text(2, 39), c.number);
    EXPECT_EQ(own_text(2, 79), c.name);
    EXPECT_EQ(own_text(2, 49), c.text);
    EXPECT_EQ(gui_long("HMI.ErrorNumber"), c.code);
    EXPECT_EQ(gui_text("HMI.ErrorObject"), c.name);
    EXPECT_EQ(gui_text("HMI.ErrorText"), c.text);
    // The project and resource before it are back; the window is gone.
    EXPECT_EQ(qe_rs_name(), rsc_);
    EXPECT_EQ(hmi::runtime().current_project, project_.get());
    EXPECT_EQ(stack_ids(), std::vector<int32_t>{kMain});
    EXPECT_EQ(hmi_error_window_open(), 0);
    EXPECT_EQ(hmi::runtime().error_guard, 0);
  }
}

// An error while a project starts shows the error window alone: its close
// box dismisses it as OK does and does not end the session.
TEST_F(HmiWindows, ClosingTheLoneErrorWindowKeepsTheSession) {
  ASSERT_GE(queue(2, -8), 0);  // the close box
  EXPECT_EQ(HMI_CheckError(65537, "Tank"), 1);
  EXPECT_EQ(stack_ids(), std::vector<int32_t>{});
  EXPECT_EQ(HMI_ExitCondition(), 0);
  EXPECT_EQ(hmi::runtime().error_guard, 0);
}

TEST_F(HmiWindows, NoSecondErrorWhileTheWindowIsShown) {
  open_all({kMain});
  {
    hmi::OwnResource own;
    ASSERT_TRUE(own.ok());
    ASSERT_EQ(HMI_OpenWindow(2, 0x40000), 1);
  }
  EXPECT_EQ(hmi_error_window_open(), 1);
  EXPECT_EQ(HMI_CheckError(65538, "Other"), 0);
  EXPECT_EQ(stack_ids(), (std::vector<int32_t>{kMain, 2}));
  HMI_CloseWindow(kMain, 0);
}

TEST_F(HmiWindows, PasswordGuardsTheActionsAfterIt) {
  open_all({kMain});
  // OK with the field empty is a wrong password; CANCEL ends the dialog.
  EXPECT_EQ(press(kMainText, 0, {{0, -3}, {0, -2}}), 0);
  EXPECT_EQ(local("Plant.Last"), 0);
  EXPECT_EQ(local("Plant.Closed"), 0);  // the next action did not run either
  EXPECT_EQ(stack_ids(), std::vector<int32_t>{kMain});
  EXPECT_EQ(qe_rs_name(), rsc_);
  EXPECT_EQ(hmi::runtime().current_project, project_.get());
  // The mark is the prompt again.
  EXPECT_EQ(own_text(0, 0), "Password:");
  EXPECT_NE(own_colour(0, 0), 9);

  // Closing the dialog refuses too.
  EXPECT_EQ(press(kMainText, 0, {{0, -8}}), 0);
  EXPECT_EQ(local("Plant.Closed"), 0);

  // An empty password asks nothing.
  ASSERT_EQ(HMI_SetString("Plant.Secret", ""), 0);
  EXPECT_EQ(press(kMainText), 2);
  EXPECT_EQ(local("Plant.Last"), 5);
  EXPECT_EQ(local("Plant.Closed"), 7);
}

TEST_F(HmiWindows, PasswordMark) {
  open_all({kMain});
  hmi::OwnResource own;
  ASSERT_TRUE(own.ok());
  hmi::password_mark(true);
  EXPECT_EQ(own_text(0, 0), "Wrong password");
  EXPECT_EQ(own_colour(0, 0), 9);
  hmi::password_mark(false);
  EXPECT_EQ(own_text(0, 0), "Password:");
  EXPECT_NE(own_colour(0, 0), 9);
}

TEST_F(HmiWindows, InputDialogWithLimits) {
  open_all({kMain});
  ASSERT_EQ(HMI_SetLong("Plant.Pos", 4), 0);
  // CANCEL: shown with its limits and the title the action refers to
  // (Main's text), nothing written.
  EXPECT_EQ(press(kMainBox, 0, {{3, -2}}), 1);
  EXPECT_EQ(own_text(3, 71), "main");
  EXPECT_EQ(own_text(3, 75), "0");
  EXPECT_EQ(own_text(3, 76), "10");
  EXPECT_EQ(own_text(3, 74), "4");
  EXPECT_EQ(gui_text("HMI.Address"), "Plant.Pos");
  EXPECT_EQ(gui_text("HMI.Title"), "main");
  EXPECT_EQ(local("Plant.Pos"), 4);
  EXPECT_EQ(stack_ids(), std::vector<int32_t>{kMain});
  EXPECT_EQ(qe_rs_name(), rsc_);
  EXPECT_EQ(hmi::runtime().current_project, project_.get());
  // OK writes the entry's value.
  EXPECT_EQ(press(kMainBox, 0, {{3, -3}}), 1);
  EXPECT_EQ(local("Plant.Pos"), 4);
  EXPECT_EQ(stack_ids(), std::vector<int32_t>{kMain});
}

TEST(HmiInput, AcceptableValues) {
  struct Case {
    int32_t type;
    int64_t min, max;
    bool hex;
    const char* text;
    bool fine;
  };
  const Case cases[] = {
      {HMI_SINT32, 0, 10, false, "5", true},
      {HMI_SINT32, 0, 10, false, "10", true},
      {HMI_SINT32, 0, 10, false, "11", false},
      {HMI_SINT32, 0, 10, false, "-1", false},
      {HMI_SINT32, 0, 0, false, "123456", true},  // no limits
      {HMI_UINT16, 0, 0, true, "00ff", true},
      {HMI_UINT16, 0, 0, true, "10000", false},
      {HMI_UINT16, 0, 0, true, "zz", false},
  };
  for (const Case& c : cases) {
    data_node a{};
    a.type = c.type;
    a.min.s64 = c.min;
    a.max.s64 = c.max;
    char hex[] = "hex";
    if (c.hex) a.attributes = hex;
    const std::string lo = c.hex ? "0000" : std::to_string(c.min), hi = c.hex ? "FFFF" : std::to_string(c.max);
    EXPECT_EQ(hmi::input_acceptable(&a, c.text, lo, hi), c.fine) << c.text;
  }
}

TEST_F(HmiWindows, TaskNameIsTheCaptionOfTheFirstWindow) {
  hmi::runtime().task_name = u"Tank farm";
  open_all({kMain, kSecond});
  qe_wchar caption[200] = {};
  qe_get_captionW(kMain, -1, caption);
  EXPECT_EQ(std::u16string(caption), u"Tank farm");
  qe_get_captionW(kSecond, -1, caption);
  EXPECT_EQ(std::u16string(caption), u"Second");
}

TEST_F(HmiWindows, WhatTheProjectLacksDoesNothing) {
  open_all({kMain});
  // A window not in the project, a variable not in it, an object not named:
  // the actions that need them do nothing.
  EXPECT_EQ(press(kGhostOpen), 4);
  EXPECT_EQ(stack_ids(), std::vector<int32_t>{kMain});
  EXPECT_EQ(local("Plant.Last"), 0);
  EXPECT_EQ(HMI_ExitCondition(), 0);
  // A call of 5,000 characters runs cut to a command's 2,000: its first
  // folder whole (run and waited for), the tail cut.
  ASSERT_GT(long_call(dir_.path()).size(), 5000u);
  ASSERT_GT(long_call(dir_.path()).find(' ', 20), 1000u);
  ASSERT_LT(long_call(dir_.path()).find(' ', 20), 1999u);
  EXPECT_EQ(press(kLongCall), 1);
  EXPECT_EQ(access(deep_folder(dir_.path()).c_str(), F_OK), 0);
  EXPECT_EQ(stack_ids(), std::vector<int32_t>{kMain});
}

TEST_F(HmiWindows, EmbeddingTargetNotOpenStartsUnrecorded) {
  open_all({kMain});
  // The target names the second window, which is not open: the program
  // starts (it makes the folder its last argument names) but is not recorded.
  const std::string call = "/bin/mkdir -p -- " + dir_.file("started") + " " + dir_.file("-embed=Second,SECOND_TEXT");
  EXPECT_EQ(hmi_shell_command(call.c_str(), 1), -1);
  EXPECT_TRUE(poll_for([&] { return access(dir_.file("started").c_str(), F_OK) == 0; }, std::chrono::seconds(30)));
  int32_t n = 0;
  hmi_window_entry* s = hmi_window_stack(&n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(s[0].task_count, 0);
}

}  // namespace
}  // namespace qe::test
