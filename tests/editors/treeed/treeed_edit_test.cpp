// Copy, cut, paste and delete of the window editor on a real server's
// resources, with the shared clipboard "CutandPaste".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "editors/treeed/treeed_drop.h"
#include "editors/treeed/treeed_edit.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_undo.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "tests/support/child.h"

using namespace qe::test;
using namespace qe::treeed;

namespace {

constexpr int kWindowRecord = 13, kText = 1, kButton = 2, kMainMenu = 15, kSubMenu = 16;

int count_in(int rsc, int tree) {
  int before = qe__rs_change(rsc);
  int n = static_cast<int>(objects_of(tree).size());
  qe__rs_change(before);
  return n;
}

int add(int tree, int type, int x) {
  int n = qe_obj_insert(tree, type, 0, -1, 0, -1, -1);
  qe::Object o{};
  qe_get_obj_desc(tree, n, &o);
  o.x = x, o.y = 13, o.width = 40, o.height = 20, o.refer_to_obj = -1, o.refer_to_nr = -1;
  qe_set_obj_desc(tree, n, &o);
  return n;
}

// Exit codes name the step that went wrong; 0 when all held.
QE_CHILD(edit_client) {
  static char name[] = "edit_client";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  Editor& ed = editor();
  ed.grid = 8;
  ed.object_clipboard = qe_rs_creat_sharedA("CutandPaste");
  ed.work = qe_rs_creatA("edited");
  ed.tree = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  const int a = add(ed.tree, kText, 11), b = add(ed.tree, kButton, 61);
  if (ed.object_clipboard < 0 || ed.work < 0 || a < 0 || b < 0) return 41;

  // An empty clipboard pastes nothing.
  if (paste_objects(ed, 0, 0)) return 42;
  // Delete with nothing marked and no object deletes nothing.
  delete_objects(ed, -1);
  if (count_in(ed.work, ed.tree) != 2 || undo_depth() != 0) return 43;

  // Copy takes the marked objects; the clipboard's copies have no container.
  qe_set_state(ed.tree, a, 0x10, 1);
  qe_set_state(ed.tree, b, 0x10, 1);
  if (!copy_objects(ed, -1)) return 44;
  if (count_in(ed.object_clipboard, 0) != 2) return 45;
  // Paste: the copies arrive snapped and marked, the originals unmarked.
  if (!paste_objects(ed, 0, 0)) return 46;
  auto all = objects_of(ed.tree);
  if (all.size() != 4) return 47;
  int marked = 0;
  for (const qe::Object& o : all) {
    bool is_copy = o.name != a && o.name != b;
    if (is_copy && (!(o.stat & 0x10) || o.x % 8 != 0 || o.y % 8 != 0)) return 48;
    if (!is_copy && (o.stat & 0x10)) return 49;
    marked += (o.stat & 0x10) != 0;
  }
  if (marked != 2) return 50;
  // Cut removes the marked copies; undo brings them back.
  cut_objects(ed, -1);
  if (count_in(ed.work, ed.tree) != 2) return 51;
  undo_last_change();
  if (count_in(ed.work, ed.tree) != 4) return 52;

  // The last main menu takes the menu line with it; undo restores both.
  qe_set_elements(ed.tree, -1, 0x1000, 1);
  const int menu = qe_obj_insert(ed.tree, kMainMenu, 0, -1, 0, -1, -1);
  if (menu < 0) return 53;
  qe::Object w{};
  qe_get_obj_desc(ed.tree, -1, &w);
  if (!(w.elements & 0x1000)) return 54;
  delete_objects(ed, menu);
  qe_get_obj_desc(ed.tree, -1, &w);
  if (w.elements & 0x1000) return 55;
  undo_last_change();
  qe_get_obj_desc(ed.tree, -1, &w);
  if (!(w.elements & 0x1000) || count_in(ed.work, ed.tree) != 5) return 56;
  qe_deinit_appl();
  return 0;
}

TEST(TreeEdEdit, CopyPasteCutDeleteAndUndo) {
  const std::string display = "treeededit" + std::to_string(getpid());
  setenv("QEDISPLAY", display.c_str(), 1);
  setenv("DISPLAY", "", 1);
  pid_t child = spawn_child("edit_client");
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 60000)), 0);
  qe_set_displayname(display.c_str());
  qe_free_shared_memory("qeapi");
}

}  // namespace

namespace {

std::u16string text_of(int tree, int object) {
  qe_wchar buf[64] = {};
  qe_get_textW(tree, object, buf, 0);
  return buf;
}

// Exit codes name the step that went wrong; 0 when all held.
QE_CHILD(menu_move_client) {
  static char name[] = "menu_move_client";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  Editor& ed = editor();
  ed.opt.no_exchange = true;
  ed.work = qe_rs_creatA("edited");
  ed.tree = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  const int first = qe_obj_insert(ed.tree, kMainMenu, 0, -1, 0, -1, -1);
  const int second = qe_obj_insert(ed.tree, kMainMenu, 0, -1, 0, -1, -1);
  qe::Object a{}, b{};
  if (first < 0 || second < 0 || qe_get_obj_desc(ed.tree, first, &a) < 0 || qe_get_obj_desc(ed.tree, second, &b) < 0)
    return 41;
  const int item = qe_obj_insert(ed.tree, kSubMenu, 0, -1, 0, b.position, -1);
  if (item < 0) return 42;
  qe_set_textW(ed.tree, second, u"Second", 0);
  qe_set_textW(ed.tree, item, u"Item", 0);

  // The second menu moves before the first and takes its item along.
  if (move_menu_entry(ed.tree, second, first) != 0) return 43;
  int moved = -1, moved_item = -1;
  for (const qe::Object& o : objects_of(ed.tree)) {
    if (o.typ == kMainMenu && text_of(ed.tree, o.name) == u"Second") moved = o.position;
    if (o.typ == kSubMenu && text_of(ed.tree, o.name) == u"Item") moved_item = o.group;
  }
  if (moved != a.position) return 44;
  if (moved_item != moved) return 45;
  if (move_menu_entry(ed.tree, 999, first) != -1) return 46;
  qe_deinit_appl();
  return 0;
}

TEST(TreeEdEdit, AMainMenuMovesWithItsItems) {
  const std::string display = "treeedmenu" + std::to_string(getpid());
  setenv("QEDISPLAY", display.c_str(), 1);
  setenv("DISPLAY", "", 1);
  pid_t child = spawn_child("menu_move_client");
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 60000)), 0);
  qe_set_displayname(display.c_str());
  qe_free_shared_memory("qeapi");
}

}  // namespace

namespace {

constexpr int kRegister = 35;

// Exit codes name the step that went wrong; 0 when all held.
QE_CHILD(register_copy_client) {
  static char name[] = "register_copy_client";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  Editor& ed = editor();
  ed.opt.no_exchange = true;
  ed.object_clipboard = qe_rs_creat_sharedA("CutandPaste");
  ed.work = qe_rs_creatA("edited");
  ed.tree = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  const int reg = add(ed.tree, kRegister, 10);
  const int member = add(ed.tree, kText, 20);
  qe::Object m{};
  if (reg < 0 || member < 0 || qe_get_obj_desc(ed.tree, member, &m) < 0) return 41;
  m.refer_to_obj = static_cast<int16_t>(reg), m.refer_to_nr = 0;
  qe_set_obj_desc(ed.tree, member, &m);
  qe_set_state(ed.tree, reg, 0x10, 1);
  qe_set_state(ed.tree, member, 0x10, 1);
  // The register brings its page's object along: copied once, not twice.
  if (!copy_objects(ed, -22)) return 42;
  if (count_in(ed.object_clipboard, 0) != 2) return 43;
  qe_deinit_appl();
  return 0;
}

TEST(TreeEdEdit, ARegisterIsCopiedOnceWithItsPagesObjects) {
  const std::string display = "treeedreg" + std::to_string(getpid());
  setenv("QEDISPLAY", display.c_str(), 1);
  setenv("DISPLAY", "", 1);
  pid_t child = spawn_child("register_copy_client");
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 60000)), 0);
  qe_set_displayname(display.c_str());
  qe_free_shared_memory("qeapi");
}

}  // namespace
