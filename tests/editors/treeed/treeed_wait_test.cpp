// The window editor's event wait on a real server: the designer's messages,
// the shared controls of an open property dialog, and a drop that crosses
// from one editor process to another through "gui_clipboard" and -24.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_drop.h"
#include "editors/treeed/treeed_link.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_wait.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "tests/support/poll.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using namespace qe::test;
using namespace qe::treeed;

namespace {

constexpr int kWindowRecord = 13, kText = 1, kButton = 2;

int start_editor_state(const char* rsc_name) {
  Editor& ed = editor();
  ed.opt.no_exchange = true;
  ed.work = qe_rs_creatA(rsc_name);
  ed.tree = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  return ed.work >= 0 && ed.tree >= 0 ? 0 : 1;
}

// A click of the task on itself: object `object` of (rsc, tree).
int click(int rsc, int tree, int object) {
  Qe_event ev;
  std::memset(&ev, 0xff, sizeof ev);
  ev.rsc = rsc, ev.tree = tree, ev.object = object, ev.doubleclick = 0, ev.flags = 0;
  ev.from = qe_getpid();
  qe_send_task_event_ext(qe_getpid(), &ev);
  return treeed_wait_event();
}

// Exit codes name the step that went wrong; 0 when all held.
QE_CHILD(wait_client) {
  static char name[] = "wait_client";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  if (start_editor_state("edited")) return 41;
  Editor& ed = editor();
  const int self = qe_getpid();

  // Placing requests: lines in mode 5, anything else in mode 4, 0 a group box.
  struct {
    int message, placing, mode;
  } requests[] = {{40023, 23, 5}, {40025 + 0x100, 25 + 0x100, 5}, {40000, 0, 4}, {40003, 3, 4}};
  for (auto r : requests) {
    qe_send_event(self, r.message);
    if (treeed_wait_event() != QE_TASK_MESSAGE) return 42;
    if (ed.placing != r.placing || ed.edit_mode != r.mode) return 43;
  }
  // Any event that reaches the caller ends placing mode; 50000 the request.
  qe_send_task_event(self, 77);
  if (treeed_wait_event() != 77 || ed.edit_mode != 1) return 44;
  qe_send_event(self, 50000);
  if (treeed_wait_event() != QE_TASK_MESSAGE || ed.placing != -1 || ed.edit_mode != 1) return 45;
  // The designer's "to the front" is answered by its callback, not returned.
  qe_send_task_event(self, 30000);
  qe_send_task_event(self, 78);
  if (treeed_wait_event() != 78) return 46;
  // 50001 without a project file only frees the project.
  qe_send_event(self, 50001);
  if (treeed_wait_event() != QE_TASK_MESSAGE || ed.project) return 47;
  // With "-xml=" the file is read again.
  ed.opt.has_xml = true;
  ed.opt.xml = fixture("library/hmi/fixtures/plant.xml");
  qe_send_event(self, 50001);
  if (treeed_wait_event() != QE_TASK_MESSAGE || !ed.project) return 51;
  ed.opt.has_xml = false;
  qe_send_task_event(self, 30001);
  if (treeed_wait_event() != 30001 || !ed.close_reported) return 48;

  // The controls of an open dialog: placement buttons, line styles, fonts.
  DialogControls& dc = dialog_controls();
  dc.resource = 5, dc.tree = 7;
  const int placement[8] = {429, 436, 446, 433, 438, 450, 454, 458};
  std::memcpy(dc.placement, placement, sizeof placement);
  dc.choice[0] = 476, dc.choice[1] = 478, dc.choice[2] = 489;
  dc.font[2] = 422;
  dc.placement_word = 0x4000 | 0x8000;
  struct {
    int object, answer;
    uint32_t word;
    int style;
  } controls[] = {
      {429, -1, 0x10000 | 0x8000, -1},   // horizontal 1 replaces horizontal 3
      {454, -1, 0x10000 | 0x8000, -1},   // vertical 3 again
      {438, -1, 0x10000 | 0x20000, -1},  // vertical 1
      {433, -1, 0x20000, -1},            // horizontal none
      {458, -1, 0, -1},                  // vertical none
      {478, 9003, 0, 2},                 // the second line style is 2
      {489, 9003, 0, 1},
      {476, 9003, 0, 0},
      {422, 9002, 0, 0},
  };
  int step = 0;
  for (auto c : controls) {
    ++step;
    if (click(5, 7, c.object) != c.answer) return 100 + step;
    if (dc.placement_word != c.word) return 110 + step;
    if (c.style != -1 && dc.choice_value != c.style) return 120 + step;
  }
  // The same numbers in the edited window are no dialog controls.
  if (click(ed.work, ed.tree, 429) != 429 || dc.placement_word != 0) return 49;
  dc = DialogControls{};
  if (click(5, 7, 429) != 429) return 50;
  qe_deinit_appl();
  return 0;
}

TEST(TreeEdWait, DesignerMessagesAndDialogControlsAreTranslated) {
  const std::string display = "treeedwait" + std::to_string(getpid());
  setenv("QEDISPLAY", display.c_str(), 1);
  setenv("DISPLAY", "", 1);
  pid_t child = spawn_child("wait_client");
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 60000)), 0);
  qe_set_displayname(display.c_str());
  qe_free_shared_memory("qeapi");
}

// argv: a folder. A designer that takes the editor's synchronisation and
// answers it only when told (1234): the answer, then event 77, so the two
// arrive in order.
QE_CHILD(slow_designer) {
  static char name[] = "QeResEd";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  write_file(std::string(argv[0]) + "/designer", "up");
  int editor_pid = -1;
  for (;;) {
    const int code = qe_event();
    Qe_event ev{};
    qe_get_event_info(&ev);
    if (code != QE_TASK_MESSAGE) continue;
    if (ev.object == 50000) editor_pid = ev.from;
    if (ev.object == 1234 && editor_pid > 0) {
      qe_send_event(editor_pid, 50000);
      qe_send_task_event(editor_pid, 77);
    }
    if (ev.object == 999) break;
  }
  qe_deinit_appl();
  return 0;
}

// argv: the designer's pid. A synchronisation the designer answers late:
// the answer ends no wait of the editor's, a request of the designer's does.
QE_CHILD(late_sync_editor) {
  static char name[] = "QeTreeEd";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  if (start_editor_state("latesync")) return 41;
  Editor& ed = editor();
  const int designer = std::atoi(argv[0]);
  char task[64] = {};
  if (!poll_for([&] { return qe_get_task_nameA(designer, task, sizeof task - 1) > 0; })) return 42;
  ed.opt.no_exchange = false;
  ed.opt.designer = designer;
  const int result = [&] {
    treeed_sync_resed();
    if (ed.late_syncs != 1) return 43;
    qe_send_event(designer, 1234);
    if (treeed_wait_event() != 77 || ed.late_syncs != 0) return 44;
    qe_send_event(qe_getpid(), 50000);
    return treeed_wait_event() == QE_TASK_MESSAGE ? 0 : 45;
  }();
  qe_send_event(designer, 999);
  qe_deinit_appl();
  return result;
}

TEST(TreeEdWait, ALateAnswerToTheSynchronisationEndsNoWait) {
  const std::string display = "treeedlate" + std::to_string(getpid());
  setenv("QEDISPLAY", display.c_str(), 1);
  setenv("DISPLAY", "", 1);
  TempDir dir;
  const pid_t designer = spawn_child("slow_designer", {dir.path()});
  ASSERT_GT(designer, 0);
  // One process starts the server.
  ASSERT_TRUE(poll_for([&] { return access(dir.file("designer").c_str(), F_OK) == 0; }));
  const pid_t child = spawn_child("late_sync_editor", {std::to_string(designer)});
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 60000)), 0);
  EXPECT_EQ(exit_code(wait_child(designer, 60000)), 0);
  qe_set_displayname(display.c_str());
  qe_free_shared_memory("qeapi");
}

int add(int tree, int type, int x, int y, bool marked) {
  int n = qe_obj_insert(tree, type, 0, -1, 0, -1, -1);
  qe::Object o{};
  qe_get_obj_desc(tree, n, &o);
  o.x = x, o.y = y, o.width = 40, o.height = 16, o.refer_to_obj = -1, o.refer_to_nr = -1;
  if (marked) o.stat |= 0x10;
  qe_set_obj_desc(tree, n, &o);
  return n;
}

// The receiving editor: announces its process id, then takes in the drop
// that the other editor announces with -24, as its main loop does.
QE_CHILD(receiving_editor) {
  static char name[] = "QeTreeEd";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  Editor& ed = editor();
  ed.grid = 1;
  ed.designer_clipboard = qe_rs_creat_sharedA("gui_clipboard");
  if (ed.designer_clipboard < 0 || start_editor_state("receiver")) return 41;
  add(ed.tree, kText, 100, -100, false);
  write_file(std::string(argv[0]) + "/receiver", std::to_string(qe_getpid()));
  int code;
  while ((code = treeed_wait_event()) != -24) {
    if (code == -1) return 42;
  }
  set_receiving(true);
  copy_to_editor_task(0, -1, qe_getpid(), ed.work, ed.tree, -1, 0, 0, 0, 0);
  set_receiving(false);
  qe__rs_change(ed.work);
  auto all = objects_of(ed.tree);
  // Its own text and the two dropped objects, moved by the pointer's way.
  if (all.size() != 3) return 43;
  int arrived = 0;
  for (const qe::Object& o : all)
    arrived += (o.typ == kText && o.x == 28 && o.y == -50) + (o.typ == kButton && o.x == 88 && o.y == -50);
  if (arrived != 2) return 44;
  if (!ed.changed) return 45;
  qe_deinit_appl();
  return 0;
}

// The editor the objects are dragged out of.
QE_CHILD(dropping_editor) {
  static char name[] = "QeTreeEd";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  Editor& ed = editor();
  ed.designer_clipboard = qe_rs_shareA("gui_clipboard");
  if (ed.designer_clipboard < 0 || start_editor_state("dropper")) return 41;
  add(ed.tree, kText, 20, -40, true);
  add(ed.tree, kButton, 80, -40, true);
  add(ed.tree, kText, 140, -40, false);  // not marked: stays behind
  const int receiver = std::atoi(argv[0]);
  copy_to_editor_task(ed.tree, -22, receiver, 0, 0, -1, 100, 100, 108, 90);
  // The clipboard holds the marked objects only, moved by (8, -10).
  qe__rs_change(ed.designer_clipboard);
  auto held = objects_of(0);
  if (held.size() != 2 || held[0].x != 28 || held[0].y != -50 || held[1].x != 88) return 42;
  qe_deinit_appl();
  return 0;
}

TEST(TreeEdWait, ObjectsDroppedIntoAnotherEditorArriveThroughTheDesignerClipboard) {
  const std::string display = "treeeddrop" + std::to_string(getpid());
  setenv("QEDISPLAY", display.c_str(), 1);
  setenv("DISPLAY", "", 1);
  TempDir dir;
  pid_t receiver = spawn_child("receiving_editor", {dir.path()});
  ASSERT_GT(receiver, 0);
  std::string pid;
  // The receiver writes its pid once it is up.
  ASSERT_TRUE(poll_for([&] {
    auto bytes = read_file(dir.file("receiver"));
    pid.assign(bytes.begin(), bytes.end());
    return !pid.empty();
  }, std::chrono::seconds(30)));
  pid_t dropper = spawn_child("dropping_editor", {pid});
  ASSERT_GT(dropper, 0);
  EXPECT_EQ(exit_code(wait_child(dropper, 60000)), 0);
  EXPECT_EQ(exit_code(wait_child(receiver, 60000)), 0);
  qe_set_displayname(display.c_str());
  qe_free_shared_memory("qeapi");
}

}  // namespace

namespace {

// A drop within the own process that needs an answer first: the group
// sticking out above the window, or a window of another kind. The answer is
// queued before the drop: the question takes the next event.
QE_CHILD(asking_editor) {
  static char name[] = "QeTreeEd";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  Editor& ed = editor();
  ed.grid = 1;
  ed.editor_forms = qe_rs_load_sharedA((std::string(QE_BINARY_DIR) + "/RSC/QeTreeEd").c_str());
  if (ed.editor_forms < 0 || start_editor_state("asker")) return 41;
  const int target = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  qe::Object source{};
  qe_get_obj_desc(ed.tree, -1, &source);
  source.structur = 0;
  qe_set_obj_desc(ed.tree, -1, &source);
  add(ed.tree, kText, 20, -10, true);
  add(ed.tree, kButton, 80, -30, true);
  struct {
    int answer, structur, copied;
    bool inside;
  } cases[] = {
      {QE_YES_BOX, 0, 2, true},    // moved down into the window
      {QE_NO_BOX, 0, 2, false},    // dropped where it was let go
      {QE_CANCEL_BOX, 0, 0, false},
      {QE_OK_BOX, 1, 0, false},    // another kind of window: only a note
  };
  int step = 0;
  for (auto c : cases) {
    ++step;
    qe__rs_change(ed.work);
    qe_obj_delete(target, -1);
    const int t = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
    qe::Object w{};
    qe_get_obj_desc(t, -1, &w);
    w.structur = static_cast<int16_t>(c.structur);
    qe_set_obj_desc(t, -1, &w);
    Qe_event answer;
    std::memset(&answer, 0xff, sizeof answer);
    answer.object = c.answer, answer.flags = 0, answer.doubleclick = 0, answer.from = qe_getpid();
    qe_send_task_event_ext(qe_getpid(), &answer);
    // Up by 12: the text's upper edge would lie 8 above the window.
    copy_to_editor_task(ed.tree, -22, qe_getpid(), ed.work, t, -1, 0, 0, 0, 12);
    qe__rs_change(ed.work);
    auto copied = objects_of(t);
    if (static_cast<int>(copied.size()) != c.copied) return 100 + step;
    bool inside = true;
    for (const qe::Object& o : copied) inside = inside && o.y + o.height <= 0;
    if (c.copied && inside != c.inside) return 110 + step;
  }
  qe_deinit_appl();
  return 0;
}

TEST(TreeEdWait, AGroupStickingOutOrAnotherKindOfWindowIsAskedAbout) {
  const std::string display = "treeedask" + std::to_string(getpid());
  setenv("QEDISPLAY", display.c_str(), 1);
  setenv("DISPLAY", "", 1);
  pid_t child = spawn_child("asking_editor");
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 60000)), 0);
  qe_set_displayname(display.c_str());
  qe_free_shared_memory("qeapi");
}

}  // namespace
