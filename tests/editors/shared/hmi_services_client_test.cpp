// The HMI project services on a real server on the display in memory:
// saving and telling the window editors, the variable clipboard across
// processes, the chooser, the action dialog, variable links and the action
// lists, driven by events the driver queues for itself before a dialog
// opens. What a dialog shows is read from what it stores and from the
// events it left unread.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "editors/treeed/dialogs/object_action_list.h"
#include "editors/treeed/dialogs/variable_links.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/hmi/hmi.h"
#include "library/objects/choices.h"
#include "library/objects/colors.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

using namespace qe::test;
using namespace qe::hmied;
using qe::Object;

namespace {

constexpr int kKey = -26, kEnter = 13, kEsc = 27;
constexpr int kMainTree = 1, kGauge = 10, kView = 11, kSelection = 12;

std::string plant_path() { return fixture("editors/shared/fixtures/Plant.xml"); }

// Queues an event for the own task.
void queue(int code, int key = 0, int doubleclick = 0) {
  Qe_event ev;
  std::memset(&ev, 0xff, sizeof ev);
  // Resource 255: a callback keeps the resource the wait has current.
  ev.rsc = 255, ev.tree = -1, ev.object = code, ev.button = key, ev.doubleclick = doubleclick, ev.flags = 0;
  ev.from = qe_getpid();
  qe_send_task_event_ext(qe_getpid(), &ev);
}

std::string text_of(int tree, int object) {
  std::vector<char> b(1 << 15, 0);
  qe_get_textA(tree, object, b.data(), -1);
  return b.data();
}

bool connect(const char* name) {
  static char own_name[64];
  std::snprintf(own_name, sizeof own_name, "%s", name);
  char* own[] = {own_name, nullptr};
  if (qe_init_appl(1, own) < 1) return false;
  return true;
}

// The services over the designer's forms and a work resource "Plant" whose
// tree 1 "Main" holds "Gauge", "View" and a selection box of four entries.
bool open_services(const std::string& project_path) {
  HmiEditorState& s = hmi_editor();
  s.forms = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeResEd");
  s.resource = qe_rs_creatA("Plant");
  if (s.forms < 0 || s.resource < 0) return false;
  qe__rs_change(s.resource);
  if (qe_obj_insert(-1, 13, 0, -1, reinterpret_cast<intptr_t>("Start"), -1, -1) != 0) return false;
  if (qe_obj_insert(-1, 13, 0, -1, reinterpret_cast<intptr_t>("Main"), -1, -1) != kMainTree) return false;
  if (qe_obj_insert(kMainTree, 1, 0, kGauge, reinterpret_cast<intptr_t>("Gauge"), -1, -1) != kGauge) return false;
  if (qe_obj_insert(kMainTree, 1, 0, kView, reinterpret_cast<intptr_t>("View"), -1, -1) != kView) return false;
  if (qe_obj_insert(kMainTree, 8, 0, kSelection, reinterpret_cast<intptr_t>("Choice"), -1, -1) != kSelection)
    return false;
  const char* entries[] = {"a", "b", "c", "d"};
  const int32_t values[] = {0, 1, 2, 3};
  qe_set_para_objA(kMainTree, kSelection, entries, values, 4, 0);
  s.path.clear();
  for (char c : project_path) s.path.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  hmi_editor_replace_project(nullptr);
  return hmi_editor_project() != nullptr;
}

class HmiSession : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = "hmisvc" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    setenv("QEDISPLAY", display_.c_str(), 1);
    setenv("DISPLAY", "", 1);
  }
  void TearDown() override {
    qe_set_displayname(display_.c_str());
    qe_free_shared_memory("qeapi");
  }
  int run(const char* child, std::vector<std::string> args = {}) {
    args.insert(args.begin(), dir_.path());
    const pid_t pid = spawn_child(child, args);
    if (pid <= 0) return -1;
    return exit_code(wait_child(pid, 120000));
  }
  std::string display_;
  TempDir dir_;
};

// ---- saving ----

// Plays a window editor: records the task messages it gets until told to stop.
QE_CHILD(window_editor) {
  if (!connect("QeTreeEd")) return 40;
  const std::string dir = argv[0];
  write_file(dir + "/editor_ready", std::to_string(qe_getpid()) + "\n");
  std::string got;
  const bool stopped = poll_for([&] {
    for (int code = qe_check_event(); code != -1; code = qe_check_event()) {
      Qe_event ev{};
      qe_get_event_info(&ev);
      if (code == QE_TASK_MESSAGE) {
        got += std::to_string(ev.object) + "\n";
        write_file(dir + "/editor_got", got);
      }
    }
    return got.find("50001") != std::string::npos;
  }, std::chrono::seconds(60));
  qe_deinit_appl();
  return stopped ? 0 : 41;
}

QE_CHILD(save_driver) {
  if (!connect("save_driver")) return 40;
  const std::string dir = argv[0], path = dir + "/Plant.xml";
  const auto editor_pid = std::atoi(argv[1]);
  // The project as the services write it: saving it again changes nothing.
  {
    Project p(XML_ReadFileA(plant_path().c_str()));
    if (!p || XML_WriteFileA(p.get(), path.c_str()) != 1) return 41;
  }
  if (!open_services(path)) return 42;
  struct stat before {};
  stat(path.c_str(), &before);
  const auto bytes = read_file(path);
  HmiEditorState& s = hmi_editor();
  if (hmi_editor_save_project(kSaveNotify) != 0 || s.project_changed != 0) return 43;
  struct stat after {};
  stat(path.c_str(), &after);
  if (after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec) return 44;
  if (read_file(path) != bytes) return 45;
  // A marker behind anything the unchanged save might have sent.
  qe_send_event(editor_pid, 12345);
  hmi_rename_variable(s.project, "Plant.Pump", "Plant.Valve");
  if (hmi_editor_save_project(kSaveNotify) != 1 || s.project_changed != 1) return 46;
  Project again(XML_ReadFileA(path.c_str()));
  if (!again || !hmi_variable_exists(again.get(), "Plant.Valve") || hmi_variable_exists(again.get(), "Plant.Pump"))
    return 47;
  // Without a path nothing is saved.
  s.path.clear();
  if (hmi_editor_save_project(kSaveNotify) != 0) return 48;
  qe_deinit_appl();
  return 0;
}

TEST_F(HmiSession, AnUnchangedProjectIsNotWrittenAChangedOneTellsTheWindowEditors) {
  const pid_t editor = spawn_child("window_editor", {dir_.path()});
  ASSERT_GT(editor, 0);
  ASSERT_TRUE(poll_for([&] { return !read_lines(dir_.file("editor_ready")).empty(); }, std::chrono::seconds(30)));
  const std::string editor_pid = read_lines(dir_.file("editor_ready"))[0];
  EXPECT_EQ(run("save_driver", {editor_pid}), 0);
  EXPECT_EQ(exit_code(wait_child(editor, 90000)), 0);
  EXPECT_EQ(read_lines(dir_.file("editor_got")), (std::vector<std::string>{"12345", "50001"}));
}

// ---- the clipboard ----

QE_CHILD(server_holder) {
  if (!connect("server_holder")) return 40;
  const std::string dir = argv[0];
  write_file(dir + "/holding", "1");
  const bool told = poll_for([&] { return !read_lines(dir + "/stop").empty(); }, std::chrono::seconds(120));
  qe_deinit_appl();
  return told ? 0 : 41;
}

QE_CHILD(clip_copier) {
  if (!connect("clip_copier")) return 40;
  Project p(XML_ReadFileA(plant_path().c_str()));
  if (!p || p->model_count != 1) return 41;
  // Plant.Tank.Level and Plant.Tank.Temp.
  const data_node* nodes = &p->models[0].nodes[2];
  if (std::string(nodes[0].name) != "Plant.Tank.Level" || std::string(nodes[1].name) != "Plant.Tank.Temp") return 42;
  if (hmi_copy_variables(nodes, 2) != 1) return 43;
  qe_deinit_appl();
  return 0;
}

QE_CHILD(clip_reader) {
  if (!connect("clip_reader")) return 40;
  auto* view = static_cast<const char*>(qe_shared_memory_open(kVariableClipboard));
  if (!view) return 41;
  int32_t length = 0;
  std::memcpy(&length, view, 4);
  const auto want = read_file(fixture("editors/shared/fixtures/Clipboard.xml"));
  if (std::vector<unsigned char>(view + 4, view + 4 + length) != want) return 42;
  int count = 0;
  int32_t size = -1;
  qe_module_record* dir_records = qe_get_modul_dir(&count);
  for (int i = 0; dir_records && i < count; ++i)
    if (std::strstr(dir_records[i].name, kVariableClipboard)) size = dir_records[i].size;
  if (size != length + 5) return 43;
  qe_shared_memory_close(kVariableClipboard);
  int32_t n = 0;
  data_node* pasted = hmi_paste_variables(&n);
  if (!pasted || n != 2 || std::string(pasted[0].name) != "Level" || std::string(pasted[1].name) != "Temp") return 44;
  if (pasted[1].type != HMI_SINT16 || pasted[1].value.s16 != 20) return 45;
  XML_FreeVariables(pasted, n);
  // A module shorter than its length word pastes what it holds: nothing here.
  qe_shared_memory_delete(kVariableClipboard);
  auto* small = static_cast<char*>(qe_shared_memory_create(kVariableClipboard, 16, 0));
  if (!small) return 46;
  const int32_t lie = 100000;
  std::memcpy(small, &lie, 4);
  std::memcpy(small + 4, "<?xml <data", 11);
  qe_shared_memory_close(kVariableClipboard);
  n = 7;
  if (hmi_paste_variables(&n) != nullptr || n != 0) return 47;
  // No module: null.
  qe_shared_memory_delete(kVariableClipboard);
  if (hmi_paste_variables(&n) != nullptr || n != 0) return 48;
  if (hmi_copy_variables(nullptr, 0) != 0) return 49;
  qe_deinit_appl();
  return 0;
}

TEST_F(HmiSession, CopiedVariablesOutliveTheCopyingProgram) {
  const pid_t holder = spawn_child("server_holder", {dir_.path()});
  ASSERT_GT(holder, 0);
  ASSERT_TRUE(poll_for([&] { return !read_lines(dir_.file("holding")).empty(); }, std::chrono::seconds(30)));
  EXPECT_EQ(run("clip_copier"), 0);
  EXPECT_EQ(run("clip_reader"), 0);
  write_file(dir_.file("stop"), "1\n");
  EXPECT_EQ(exit_code(wait_child(holder, 60000)), 0);
}

// ---- the chooser ----

// Whether events are left unread; they are taken out.
bool events_left() {
  bool left = false;
  while (qe_check_event() != -1) left = true;
  return left;
}

QE_CHILD(chooser_driver) {
  if (!connect("chooser_driver")) return 40;
  const std::string dir = argv[0];
  write_file(dir + "/Station.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sarvint9:HMI name=\"Station\" version=\"1.000\">\n"
             "<model name=\"Model\" class=\"Gamma\">\n<data>\n<system name=\"Station\">\n<group name=\"Plant\">\n"
             "<variable name=\"Level\" type=\"sint32\" value=\"1\" min=\"0\" max=\"9\"/>\n</group>\n</system>\n"
             "</data>\n</model>\n</Sarvint9:HMI>\n");
  if (!open_services(dir + "/Station.xml")) return 41;
  HmiEditorState& s = hmi_editor();

  // Placed beside the calling object of a window at x 200, y 100.
  qe__rs_change(s.resource);
  Object window{}, gauge{};
  qe_get_obj_desc(kMainTree, -1, &window);
  window.x = 200, window.y = 100;
  qe_set_obj_desc(kMainTree, -1, &window);
  qe_get_obj_desc(kMainTree, -1, &window);
  qe_get_obj_desc(kMainTree, kGauge, &gauge);
  const int copy = hmi_place_dialog(s.forms, kChooserTree, s.resource, kMainTree, kGauge);
  if (copy < 0 || qe_rs_name() != s.resource) return 42;
  qe__rs_change(copy);
  Object placed{};
  qe_get_obj_desc(kChooserTree, -1, &placed);
  if (placed.x != window.x + 24 || (placed.attr & 2) || (placed.handle & 0x200)) return 43;
  if (placed.y != window.y + gauge.y + window.height - placed.height - 4) return 44;
  // The tooltip of a line.
  hmi_node_tooltip(s.project, 2, kChooserTree, 806);
  char help[2048] = {};
  qe_get_obj_helpA(kChooserTree, 806, help);
  if (std::string(help) != "VARIABLE:\"Station:Plant.Level\"\nType: sint32\nValue: 0 <= 1 <= 9") return 45;
  qe_rs_free(copy);
  qe__rs_change(s.resource);

  // On the group line neither Enter nor OK end it: Esc does, nothing is left.
  queue(kKey, kEnter);
  queue(887);
  queue(-88);
  queue(kKey, kEsc);
  if (hmi_variable_chooser(s.resource, kMainTree, kGauge, nullptr, "Station:Plant") != nullptr) return 46;
  if (events_left()) return 47;
  // Enter on the variable gives its node, and the rest is left; Esc gives none.
  queue(kKey, kEnter);
  queue(kKey, kEsc);
  const data_node* n = hmi_variable_chooser(s.resource, kMainTree, kGauge, nullptr, "Station:Plant.Level");
  if (!n || std::string(n->name) != "Station:Plant.Level" || !events_left()) return 48;
  queue(kKey, kEsc);
  if (hmi_variable_chooser(s.resource, kMainTree, kGauge, nullptr, "Station:Plant.Level") != nullptr) return 49;
  // A double click on the list is OK too; 886 cancels.
  queue(806, 0, 1);
  if (hmi_variable_chooser(s.resource, kMainTree, kGauge, nullptr, "Station:Plant.Level") != n) return 50;
  queue(886);
  if (hmi_variable_chooser(s.resource, kMainTree, kGauge, nullptr, "Station:Plant.Level") != nullptr) return 51;
  if (events_left() || qe_rs_name() != s.resource) return 52;
  // Another editor saved the project meanwhile: the list is the new one.
  write_file(dir + "/Station.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sarvint9:HMI name=\"Station\" version=\"1.000\">\n"
             "<model name=\"Model\" class=\"Gamma\">\n<data>\n<system name=\"Station\">\n<group name=\"Plant\">\n"
             "<variable name=\"Extra\" type=\"uint8\" value=\"1\"/>\n</group>\n</system>\n</data>\n</model>\n"
             "</Sarvint9:HMI>\n");
  const int generation = s.generation;
  qe_send_event(qe_getpid(), kProjectSaved);
  queue(kKey, kEnter);
  n = hmi_variable_chooser(s.resource, kMainTree, kGauge, nullptr, "Station:Plant.Extra");
  if (!n || std::string(n->name) != "Station:Plant.Extra" || s.generation == generation) return 55;

  // Without models: message 41, answered by its OK.
  Project empty(XML_ReadFileA(plant_path().c_str()));
  XML_FreeModelObjects(empty->models, empty->model_count);
  empty->models = nullptr;
  empty->model_count = 0;
  queue(-3);
  if (hmi_variable_chooser(s.resource, kMainTree, kGauge, empty.get(), nullptr) != nullptr) return 53;
  if (events_left()) return 54;
  qe_deinit_appl();
  return 0;
}

TEST_F(HmiSession, TheChooserTakesOnlyVariables) { EXPECT_EQ(run("chooser_driver"), 0); }

QE_CHILD(rename_driver) {
  if (!connect("rename_driver")) return 40;
  if (!open_services(plant_path())) return 41;
  HmiEditorState& s = hmi_editor();
  // Nothing unresolved: no dialog, nothing read.
  queue(507);
  hmi_rename_references_dialog(s.project);
  if (!events_left()) return 42;
  // Its close button and the window's close end it; the references stay.
  hmi_bind_variable(s.project, s.resource, kMainTree, kGauge, nullptr, "Plant.Missing", nullptr);
  for (int end : {507, -8}) {
    queue(end);
    hmi_rename_references_dialog(s.project);
    if (events_left() || hmi_unresolved_references(s.project) != std::vector<std::string>{"Plant.Missing"}) return 43;
  }
  // A choice cancelled leaves the reference for the next one.
  queue(508);
  queue(kKey, kEsc);
  queue(507);
  hmi_rename_references_dialog(s.project);
  if (events_left() || hmi_unresolved_references(s.project).size() != 1) return 44;
  qe_deinit_appl();
  return 0;
}

TEST_F(HmiSession, TheRenameDialogEndsByItsButtons) { EXPECT_EQ(run("rename_driver"), 0); }

// ---- the action dialog ----

data_node* object_action(hmi_project* p, int32_t object, int32_t code, const char* name, const char* args) {
  data_node* a = hmi_bind_variable(p, hmi_editor().resource, kMainTree, object, nullptr, name, nullptr);
  if (!a) return nullptr;
  a->code = code;
  set_heap_text(&a->attributes, args);
  return a;
}

QE_CHILD(action_driver) {
  if (!connect("action_driver")) return 40;
  if (!open_services(plant_path())) return 41;
  HmiEditorState& s = hmi_editor();
  hmi_project* p = s.project;

  // SET_VARIABLE on the selection box, entry 2: shown and stored back.
  data_node* a = object_action(p, kSelection, int32_t(0x80000212u), "Plant.Pump", "off=\"0\" on=\"1\"");
  if (!a) return 42;
  queue(-3);
  const int changes = s.actions_changed;
  if (hmi_action_dialog(p, a, nullptr, -1) != 1 || s.actions_changed != changes + 1) return 43;
  if (uint32_t(a->code) != 0x80000212u || std::string(a->attributes) != "off=\"0\" on=\"1\"") return 45;
  if (std::string(a->name) != "Plant.Pump") return 46;

  // Choosing Plant.Pump: write access for SET_VARIABLE, read and write for INPUT.
  queue(914);
  queue(kKey, kEnter);
  queue(-3);
  if (hmi_action_dialog(p, a, nullptr, -1) != 1 || a->access != HMI_ACCESS_WRITE) return 47;
  if (a->type != HMI_UINT8 || a->max.u8 != 1 || std::string(a->name) != "Plant.Pump") return 48;
  data_node* button = object_action(p, kGauge, HMI_INPUT, "Plant.Pump", nullptr);
  if (!button) return 49;
  button->access = 0;
  queue(914);
  queue(kKey, kEnter);
  queue(-3);
  if (hmi_action_dialog(p, button, nullptr, -1) != 1) return 50;
  if (button->access != (HMI_ACCESS_READ | HMI_ACCESS_WRITE) || button->type != HMI_UINT8 ||
      button->min.u8 != 0 || button->max.u8 != 1 || std::string(button->name) != "Plant.Pump")
    return 51;

  // A shell command's call and target shown apart and stored back.
  program_action shell{};
  shell.code = HMI_SHELL_COMMAND;
  set_heap_text(&shell.command, "SHELL_COMMAND");
  shell.arguments = static_cast<char**>(qe_alloc(sizeof(char*)));
  shell.arguments[0] = heap_text("call=run.sh -embed=Main,View");
  shell.argument_count = 1;
  queue(-3);
  if (hmi_action_dialog(p, nullptr, &shell, -1) != 1) return 52;
  if (shell.argument_count != 2 || std::string(shell.arguments[0]) != "call=run.sh -embed=Main,View" ||
      std::string(shell.arguments[1]) != "wait=false")
    return 54;
  if (shell.window_id != kMainTree || shell.object_id != kView) return 55;
  XML_FreeAction(&shell);

  // A new EXIT program action gets its command word; Cancel keeps an action.
  program_action exit_action{};
  exit_action.code = HMI_EXIT;
  queue(-3);
  if (hmi_action_dialog(p, nullptr, &exit_action, -1) != 1 || !exit_action.command ||
      std::string(exit_action.command) != "EXIT")
    return 56;
  XML_FreeAction(&exit_action);
  program_action save{};
  save.code = HMI_SAVE_VARIABLE;
  queue(-2);
  if (hmi_action_dialog(p, nullptr, &save, -1) != 0 || save.command) return 57;
  // A SAVE_VARIABLE object action chosen in the dialog: its variable and line.
  data_node* saving = object_action(p, kView, HMI_SAVE_VARIABLE, "Plant.Tank.Level", "x");
  queue(-3);
  if (hmi_action_dialog(p, saving, nullptr, -1) != 1 || saving->attributes || std::string(saving->name) != "Plant.Tank.Level")
    return 58;
  XML_FreeAction(&save);
  qe_deinit_appl();
  return 0;
}

TEST_F(HmiSession, TheActionDialogShowsAndStoresActions) { EXPECT_EQ(run("action_driver"), 0); }

// ---- links and lists ----

QE_CHILD(links_driver) {
  if (!connect("links_driver")) return 40;
  if (!open_services(plant_path())) return 41;
  HmiEditorState& s = hmi_editor();
  const int links = qe_rs_loadA(QE_BINARY_DIR "/RSC/tests/HmiLinks");
  if (links < 0) return 42;
  qe__rs_change(links);
  constexpr int kSwitch = 814, kField = 889, kChoose = 891;
  // On with an empty field, or a name not in the model: off again.
  qe_set_switch(1, kSwitch, 1);
  qe::treeed::check_variable_link(kSwitch);
  if (qe_get_switch(1, kSwitch) != 0 || is_active(1, kField) || is_active(1, kChoose)) return 43;
  qe_set_switch(1, kSwitch, 1);
  qe_set_text_unformatedA(1, kField, "Plant.Nothing", -1);
  qe::treeed::check_variable_link(kSwitch);
  if (qe_get_switch(1, kSwitch) != 0 || is_active(1, kField)) return 44;
  qe_set_switch(1, kSwitch, 1);
  qe_set_text_unformatedA(1, kField, "Plant.Pump", -1);
  qe::treeed::check_variable_link(kSwitch);
  if (qe_get_switch(1, kSwitch) != 1 || !is_active(1, kField) || !is_active(1, kChoose)) return 45;
  // A project without models turns it off.
  hmi_project* kept = s.project;
  const int32_t models = kept->model_count;
  kept->model_count = 0;
  qe::treeed::check_variable_link(kSwitch);
  kept->model_count = models;
  if (qe_get_switch(1, kSwitch) != 0) return 46;

  // Choosing through the row binds a BUTTON action with read and write.
  qe_set_switch(1, kSwitch, 1);
  data_node* start = hmi_bind_variable(s.project, s.resource, kMainTree, kGauge, nullptr, "Plant.Pump", nullptr);
  start->code = HMI_BUTTON;
  int32_t index = -5;
  queue(kKey, kEnter);
  data_node* a = qe::treeed::edit_variable_link(kChoose, start, &index, HMI_BUTTON, kMainTree, kGauge);
  qe__rs_change(links);
  if (!a || std::string(a->name) != "Plant.Pump" || a->access != (HMI_ACCESS_READ | HMI_ACCESS_WRITE)) return 47;
  if (index != 3 || text_of(1, kField) != "Plant.Pump" || qe_get_switch(1, kSwitch) != 1) return 48;

  // Colours: palette numbers and the toggle into the parameter word.
  data_node colour{};
  qe::treeed::store_action_colours(&colour, 12, 40, 50);
  int r = 0, g = 0, b = 0;
  qe_get_color_nr(12, &r, &g, &b);
  if (uint32_t(colour.parameter) != 0x28320Cu) return 49;
  if (uint32_t(colour.min_color) != (uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16)) return 50;
  qe_get_color_nr(40, &r, &g, &b);
  if (uint32_t(colour.max_color) != (uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16)) return 51;
  if (qe::treeed::action_high_colour(&colour) != int32_t(uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8))
    return 52;
  colour.min_color = 0;
  if (qe::treeed::action_low_colour(&colour) != 12) return 53;

  // The variable of an object, by animation or the first named one.
  std::string name;
  if (hmi_object_variable(kMainTree, kGauge, nullptr, &name) != 16 || name != "Plant.Tank.Level") return 54;
  set_heap_text(&XML_FindObject(s.project, s.resource, kMainTree, kGauge)->references[1].animate, "Blink");
  if (hmi_object_variable(kMainTree, kGauge, "Blink", &name) <= 0 || name != "Plant.Tanker.Level") return 55;
  if (hmi_object_variable(kMainTree, kGauge, "None", &name) <= 0 || name != "Plant.Tank.Level") return 56;
  if (hmi_object_variable(kMainTree, 99, nullptr, &name) != -1) return 57;

  // The model entries of the menu follow the models.
  qe__rs_change(s.resource);
  for (int entry : {376, 377, 378, 379, 385})
    if (qe_obj_insert(0, 2, 0, entry, 0, -1, -1) != entry) return 58;
  hmi_enable_model_menu();
  for (int entry : {376, 377, 378, 379, 385})
    if (!is_active(0, entry)) return 59;
  s.project->model_count = 0;
  hmi_enable_model_menu();
  s.project->model_count = models;
  for (int entry : {376, 377, 378, 379, 385})
    if (is_active(0, entry)) return 60;

  // The placeholders of the format help into a selector.
  hmi_copy_help_text(kMainTree, kSelection, 3);
  char** texts = nullptr;
  int32_t* values = nullptr;
  int count = 0, pos = -1;
  qe_get_para_objA(kMainTree, kSelection, &texts, &values, &count, &pos);
  const bool copied = count == 40 && pos == 3 && texts && std::string(texts[0]) == "$(s)";
  if (texts) qe_free_list(texts, count);
  if (values) qe_free(values);
  if (!copied) return 61;
  qe_deinit_appl();
  return 0;
}

TEST_F(HmiSession, VariableLinksStayValidAndBindTheirActions) { EXPECT_EQ(run("links_driver"), 0); }

std::vector<std::string> list_lines(int tree, int list) {
  int count = 0;
  char** lines = qe_get_textlistA(tree, list, &count);
  std::vector<std::string> out;
  for (int i = 0; lines && i < count; ++i) out.push_back(lines[i] ? lines[i] : "");
  if (lines) qe_free_list(lines, count);
  return out;
}

QE_CHILD(lists_driver) {
  if (!connect("lists_driver")) return 40;
  if (!open_services(plant_path())) return 41;
  HmiEditorState& s = hmi_editor();
  hmi_project* p = s.project;
  const int links = qe_rs_loadA(QE_BINARY_DIR "/RSC/tests/HmiLinks");
  if (links < 0) return 42;
  using qe::treeed::ListRole;
  constexpr int kList = 943;
  auto active = [](ListRole r) { return is_active(1, qe::treeed::action_list_control(1, r)); };

  // Only TEXT and COLOR links: an empty list, nothing to edit.
  hmi_object* o = hmi_add_object(p, s.resource, kMainTree, kView);
  object_action(p, kView, HMI_TEXT, "Plant.Pump", nullptr);
  object_action(p, kView, HMI_COLOR, "Plant.Pump", nullptr);
  o = XML_FindObject(p, s.resource, kMainTree, kView);
  qe__rs_change(links);
  qe::treeed::action_list_fill(1, o);
  if (qe_get_length(1, kList) != 0) return 43;
  if (active(ListRole::kEdit) || active(ListRole::kDelete) || active(ListRole::kUp) || active(ListRole::kDown))
    return 44;

  // Three listed actions around an unlisted one.
  object_action(p, kView, HMI_SET_VARIABLE, "Plant.Pump", "off=\"0\" on=\"1\"");
  object_action(p, kView, HMI_EXIT, "dummy", nullptr);
  object_action(p, kView, HMI_SAVE_VARIABLE, "Plant.Tank.Level", nullptr);
  o = XML_FindObject(p, s.resource, kMainTree, kView);
  set_heap_text(&o->references[3].password, "pw");
  qe__rs_change(links);
  qe::treeed::action_list_fill(1, o);
  char icon[16] = {};
  qe_make_text_iconA(icon, -1, QE_ICON_POOL_ID, 79);
  const std::vector<std::string> three = {"SET_VARIABLE\tPlant.Pump\t", std::string("EXIT\t\t") + icon,
                                          "SAVE_VARIABLE\tPlant.Tank.Level\t"};
  if (list_lines(1, kList) != three) return 45;
  if (!active(ListRole::kEdit) || active(ListRole::kUp) || !active(ListRole::kDown)) return 46;

  // Down past the unlisted TEXT and COLOR: lines and references in step.
  qe_set_pos(1, kList, 0);
  if (qe::treeed::action_list_command(1, o, qe::treeed::kListDown) != 1) return 47;
  if (list_lines(1, kList) != std::vector<std::string>{three[1], three[0], three[2]}) return 48;
  if (o->references[0].code != HMI_TEXT || o->references[2].code != HMI_EXIT ||
      o->references[3].code != HMI_SET_VARIABLE)
    return 49;
  if (qe_get_pos(1, kList) != 1 || !active(ListRole::kUp)) return 50;

  // Deleting the first keeps the other two in order.
  qe_set_pos(1, kList, 0);
  if (qe::treeed::action_list_command(1, o, qe::treeed::kListDelete) != 1) return 51;
  if (list_lines(1, kList) != std::vector<std::string>{three[0], three[2]}) return 52;
  if (o->reference_count != 4 || o->references[2].code != HMI_SET_VARIABLE) return 53;
  // A command on an empty list does nothing.
  qe::treeed::action_list_fill(1, nullptr);
  if (qe::treeed::action_list_command(1, o, qe::treeed::kListDelete) != 0) return 54;

  // Add on an object without record: dropped again after Cancel.
  qe__rs_change(links);
  queue(-2);
  if (qe::treeed::action_list_add(1, p, s.resource, kMainTree, kSelection) != 0) return 55;
  if (XML_FindObject(p, s.resource, kMainTree, kSelection) != nullptr) return 56;

  // The program-action list editor: moves, deletes and its buttons.
  program_action* actions = nullptr;
  int32_t count = 0;
  for (const char* word : {"EXIT", "SELECT_LANGUAGE", "SAVE_VARIABLE"}) {
    program_action* a = append_record(&actions, &count);
    a->code = hmi_action_code(word);
    set_heap_text(&a->command, word);
  }
  if (hmi_action_list_open(-1, links, 1, kList, 938, 940, 939, 941, 942, &actions, &count, links) != 3) return 57;
  qe__rs_change(links);
  qe_set_pos(1, kList, 0);
  if (hmi_action_list_event(kList) != -1) return 58;  // a click only updates the buttons
  if (is_active(1, 941) || !is_active(1, 942)) return 59;
  hmi_action_list_event(942);
  if (std::string(actions[1].command) != "EXIT" || list_lines(1, kList)[1] != "EXIT\t") return 60;
  queue(kList, 127);
  qe_event();
  if (hmi_action_list_event(kList) != -1 || count != 2) return 61;
  qe_set_pos(1, kList, 1);
  hmi_action_list_event(940);
  hmi_action_list_event(940);
  if (count != 0 || actions || is_active(1, 939) || is_active(1, 940)) return 62;
  qe_deinit_appl();
  return 0;
}

TEST_F(HmiSession, ObjectActionListsAndTheListEditor) { EXPECT_EQ(run("lists_driver"), 0); }

}  // namespace
