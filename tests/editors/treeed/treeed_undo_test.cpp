// The window editor's undo stack on a real server's resource: ten snapshots
// at most, whole-window and geometry entries, and the order of restoring.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "editors/treeed/treeed_canvas.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_undo.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "tests/support/child.h"

using namespace qe::test;
using namespace qe::treeed;

namespace {

constexpr int kWindowRecord = 13, kText = 1;

int32_t x_of(int tree, int object) {
  qe::Object o{};
  return qe_get_obj_desc(tree, object, &o) < 0 ? -9999 : o.x;
}

void set_x(int tree, int object, int32_t x) {
  qe::Object o{};
  qe_get_obj_desc(tree, object, &o);
  o.x = x;
  qe_set_obj_desc(tree, object, &o);
}

int32_t pack(int32_t old_value, int32_t new_value) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(old_value)) << 16) |
                              static_cast<uint16_t>(new_value));
}

// Exit codes name the step that went wrong; 0 when all held.
QE_CHILD(undo_client) {
  static char name[] = "undo_client";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  Editor& ed = editor();
  ed.work = qe_rs_creatA("edited");
  ed.tree = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  const int text = qe_obj_insert(ed.tree, kText, 0, -1, 0, -1, -1);
  if (ed.work < 0 || ed.tree < 0 || text < 0) return 41;

  // Eleven changes, each behind a snapshot: the oldest falls off the stack.
  for (int i = 1; i <= 11; ++i) {
    take_undo_snapshot(ed.tree, text, false);
    set_x(ed.tree, text, 10 * i);
  }
  if (undo_depth() != 10) return 42;
  for (int i = 10; i >= 1; --i) {
    if (undo_last_change() != i - 2) return 43;
    if (x_of(ed.tree, text) != 10 * (i == 1 ? 1 : i)) return 100 + i;
  }
  // Back to the state after the first change, and nothing more to undo.
  if (x_of(ed.tree, text) != 10) return 44;

  // A geometry entry puts back place, size and container.
  qe::Object before{};
  qe_get_obj_desc(ed.tree, text, &before);
  take_undo_snapshot(ed.tree, text, true);
  qe::Object moved = before;
  moved.x += 7, moved.width += 30, moved.refer_to_obj = 3;
  qe_set_obj_desc(ed.tree, text, &moved);
  undo_last_change();
  qe::Object after{};
  qe_get_obj_desc(ed.tree, text, &after);
  if (after.x != before.x || after.width != before.width || after.refer_to_obj != before.refer_to_obj) return 45;

  // A dropped snapshot restores nothing; the one below it still does.
  take_undo_snapshot(ed.tree, text, false);
  set_x(ed.tree, text, 500);
  take_undo_snapshot(ed.tree, text, false);
  set_x(ed.tree, text, 600);
  if (drop_last_snapshot() != 0) return 46;
  if (x_of(ed.tree, text) != 600) return 47;
  undo_last_change();
  if (x_of(ed.tree, text) != before.x) return 48;
  // An object deleted after a whole-window snapshot comes back.
  take_undo_snapshot(ed.tree, kUndoMenu, false);
  qe_obj_delete(ed.tree, text);
  undo_last_change();
  if (x_of(ed.tree, text) != before.x) return 49;
  if (undo_depth() != 0) return 50;

  // A move request snaps to the grid and can be undone.
  ed.grid = 8;
  Qe_event ev;
  std::memset(&ev, 0xff, sizeof ev);
  ev.object = text;
  ev.cursor_x1 = 13, ev.cursor_y1 = 21, ev.cursor_x2 = 45, ev.cursor_y2 = 18;
  treeed_canvas_callback(&ev, -47, nullptr, 0);
  qe::Object placed{};
  qe_get_obj_desc(ed.tree, text, &placed);
  if (placed.x != 16 || placed.y != 24 || placed.width != 48 || placed.height != 16) return 51;
  if (!ed.changed) return 52;
  // Dragged leftwards: a negative width moves x to the left edge.
  ev.cursor_x1 = 100, ev.cursor_x2 = -40;
  treeed_canvas_callback(&ev, -48, nullptr, 0);
  qe_get_obj_desc(ed.tree, text, &placed);
  if (placed.x != 56 || placed.width != 40) return 53;
  undo_last_change();
  undo_last_change();
  if (x_of(ed.tree, text) != before.x) return 54;

  // The marked group moves by the pointer's way, past a gap in the numbers.
  const int gone = qe_obj_insert(ed.tree, kText, 0, -1, 0, -1, -1);
  const int second = qe_obj_insert(ed.tree, kText, 0, -1, 0, -1, -1);
  qe_obj_delete(ed.tree, gone);
  set_x(ed.tree, text, 16);
  set_x(ed.tree, second, 40);
  qe_set_state(ed.tree, text, 0x10, 1);
  qe_set_state(ed.tree, second, 0x10, 1);
  // The group's bounds, old and new, come as 16-bit pairs in x1 and y1.
  ev.object = -22;
  ev.cursor_x1 = pack(16, 32), ev.cursor_y1 = pack(-40, -40), ev.cursor_x2 = pack(64, 64);
  treeed_canvas_callback(&ev, -47, nullptr, 0);
  if (x_of(ed.tree, text) != 32 || x_of(ed.tree, second) != 56) return 55;
  undo_last_change();
  if (x_of(ed.tree, text) != 16 || x_of(ed.tree, second) != 40) return 56;
  qe_deinit_appl();
  return 0;
}

TEST(TreeEdUndo, TenOfElevenChangesAreUndoneInOrderAndMovesSnap) {
  const std::string display = "treeedundo" + std::to_string(getpid());
  setenv("QEDISPLAY", display.c_str(), 1);
  setenv("DISPLAY", "", 1);
  pid_t child = spawn_child("undo_client");
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 60000)), 0);
  qe_set_displayname(display.c_str());
  qe_free_shared_memory("qeapi");
}

}  // namespace

namespace {

int add_text(int tree, int x) {
  int n = qe_obj_insert(tree, kText, 0, -1, 0, -1, -1);
  set_x(tree, n, x);
  return n;
}

// Exit codes name the step that went wrong; 0 when all held.
QE_CHILD(undo_objects_client) {
  static char name[] = "undo_objects_client";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  Editor& ed = editor();
  ed.opt.no_exchange = true;
  ed.work = qe_rs_creatA("edited");
  ed.tree = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  const int a = add_text(ed.tree, 10), b = add_text(ed.tree, 20), c = add_text(ed.tree, 30);
  if (ed.work < 0 || a < 0 || b < 0 || c < 0) return 41;

  // A whole-window snapshot of an unchanged window record puts back only
  // what changed: a moved object, a deleted one; a new one goes.
  take_undo_snapshot(ed.tree, kUndoWindow, false);
  set_x(ed.tree, a, 99);
  qe_obj_delete(ed.tree, b);
  const int extra = add_text(ed.tree, 40);
  undo_last_change();
  if (x_of(ed.tree, a) != 10 || x_of(ed.tree, b) != 20 || x_of(ed.tree, c) != 30) return 42;
  if (x_of(ed.tree, extra) != -9999 && extra != b) return 43;
  if (objects_of(ed.tree).size() != 3) return 44;

  // More than four changes at once are undone alike.
  take_undo_snapshot(ed.tree, kUndoWindow, false);
  for (int i = 0; i < 6; ++i) add_text(ed.tree, 50 + i);
  set_x(ed.tree, c, 77);
  undo_last_change();
  if (objects_of(ed.tree).size() != 3 || x_of(ed.tree, c) != 30) return 45;

  // A snapshot of one object brings it back after its deletion.
  take_undo_snapshot(ed.tree, c, false);
  qe_obj_delete(ed.tree, c);
  undo_last_change();
  if (x_of(ed.tree, c) != 30) return 46;

  qe_deinit_appl();
  return 0;
}

TEST(TreeEdUndo, AWholeWindowSnapshotRestoresWhatChangedObjectByObject) {
  const std::string display = "treeedundoobj" + std::to_string(getpid());
  setenv("QEDISPLAY", display.c_str(), 1);
  setenv("DISPLAY", "", 1);
  pid_t child = spawn_child("undo_objects_client");
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 60000)), 0);
  qe_set_displayname(display.c_str());
  qe_free_shared_memory("qeapi");
}

}  // namespace
