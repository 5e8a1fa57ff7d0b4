// The list and menu dialogs over the editor's own forms on the display in
// memory. Events go to the driver's own task in the order a user gives
// them; where a step must set a control of the open dialog first, a timer
// brings a callback round until that dialog is open and the step runs there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/list_column_editor.h"
#include "editors/treeed/dialogs/list_columns.h"
#include "editors/treeed/dialogs/list_dialog.h"
#include "editors/treeed/dialogs/menu_dialog.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_undo.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "tests/editors/treeed/driver_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using namespace qe::treeed;
using qe::Object;
using namespace qe::treeed::test;

namespace {

constexpr int kList = 12, kOther = 13;
// qe_get_tabs selectors: 9 + selector is the table's kind.
constexpr int kColours = 1, kCells = 4;

// ---- Steps inside an open dialog ----

struct Step {
  int tree;  // the dialog that must be open
  std::function<void()> act;
};
std::vector<Step> g_steps;
size_t g_next = 0;
int g_rounds = 0;

int step_timer(Qe_event*, intptr_t, void*, int32_t) {
  if (g_next >= g_steps.size()) return 0;
  const DialogControls& dc = dialog_controls();
  if (dc.resource < 0 || dc.tree != g_steps[g_next].tree) {
    // A step that never comes cancels rather than hold the run.
    if (++g_rounds < 600) qe_timer(-1, 100, 0);
    else qe_send_task_event(qe_getpid(), -2);
    return 0;
  }
  const int before = qe_rs_name();
  qe__rs_change(dc.resource);
  g_steps[g_next++].act();
  if (before >= 0) qe__rs_change(before);
  if (g_next < g_steps.size()) qe_timer(-1, 100, 0);
  return 0;
}

void script(std::vector<Step> steps) {
  g_steps = std::move(steps);
  g_next = 0, g_rounds = 0;
  qe_timer(-1, 100, 0);
}

bool script_done() { return g_next == g_steps.size(); }

bool start(const char* name) {
  if (!start_driver(name) || !open_editor(name)) return false;
  return qe_define_callback(1, 255, 255, QE_TIMER_MSG, step_timer, 0, nullptr, 0) >= 0;
}

// A fresh list (or element view) of the work window.
Object fresh(int type, uint8_t mode, uint32_t handle) {
  qe__rs_change(editor().work);
  for (const Object& o : objects_of(editor().tree))
    if (o.name == kList) qe_obj_delete(editor().tree, kList);
  qe_obj_insert(editor().tree, type, 0, kList, 0, -1, -1);
  Object o = get(kList);
  o.x = 10, o.y = 10, o.width = 200, o.height = 120;
  o.event_mode = mode, o.handle = handle;
  put(kList, o);
  return get(kList);
}

// Equal records; the bytes that differ go to the log.
bool same(const Object& a, const Object& b) {
  const auto* x = reinterpret_cast<const uint8_t*>(&a);
  const auto* y = reinterpret_cast<const uint8_t*>(&b);
  for (size_t i = 0; i < sizeof(Object); ++i)
    if (x[i] != y[i]) std::fprintf(stderr, "byte %zu: %02x -> %02x\n", i, x[i], y[i]);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::vector<int32_t> table(int object, int selector) {
  qe__rs_change(editor().work);
  int32_t first = 0;
  int32_t* values = nullptr;
  const int n = qe_get_tabs(editor().tree, object | (selector << 24), &first, &values);
  std::vector<int32_t> out(values, values + (values && n > 0 ? n : 0));
  if (values) qe_free(values);
  return out;
}

std::u16string table_text(int object, int selector) {
  const std::vector<int32_t> words = table(object, selector);
  std::u16string text(reinterpret_cast<const char16_t*>(words.data()), words.size() * 2);
  return text.substr(0, text.find(u'\0'));
}

std::u16string line_of(int tree, int object, int line) {
  std::vector<char16_t> text(4096, 0);
  qe_get_textW(tree, object, text.data(), line);
  text.back() = 0;
  return text.data();
}

// ---- Columns written to a real list ----

QE_CHILD(columns_driver) {
  if (!start("columns")) return 100;
  const int tree = editor().tree;
  fresh(6, 3, 0x1);
  list_column_model m;
  set_column_count(m, 3);
  m.widths[0] = 40, m.widths[1] = 60, m.widths[2] = -1;
  m.cells[0] = 0x1, m.cells[1] = 0, m.cells[2] = 0x1000001;
  m.templates = u"\t\t__.__";
  m.valid = u"\t\t0123456789";
  qe__rs_change(editor().work);
  write_columns(tree, kList, 0, 0x100000, 5, 3, 3, m);
  CHECK_OR(table(kList, 0) == (std::vector<int32_t>{40, 60, -1}), 1);
  CHECK_OR(table(kList, kCells) == (std::vector<int32_t>{1, 0, 0x1000001}), 2);
  CHECK_OR(table_text(kList, 5) == u"\t\t__.__", 3);
  CHECK_OR(table_text(kList, 6) == u"\t\t0123456789", 4);
  // The colours all the object's: no colour table, read back as zeros.
  CHECK_OR(table(kList, kColours) == (std::vector<int32_t>{0, 0, 0}), 5);
  // The same model outside event mode 3: no cell, template or valid tables.
  write_columns(tree, kList, 0, 0x1, 5, 1, 3, m);
  CHECK_OR(table(kList, kCells) == (std::vector<int32_t>{0, 0, 0}), 6);
  CHECK_OR(table_text(kList, 5).empty() && table_text(kList, 6).empty(), 7);
  // Read into a model again: what was written.
  write_columns(tree, kList, 0, 0x100000, 5, 3, 3, m);
  list_column_model back;
  CHECK_OR(read_columns(tree, kList, back) == 3, 8);
  CHECK_OR(back.cells[2] == 0x1000001 && back.widths[2] == -1 && back.templates == m.templates, 9);
  CHECK_OR(back.colours[0] == -1, 10);
  qe_deinit_appl();
  return 0;
}

// ---- The list dialog ----

QE_CHILD(list_dialog_driver) {
  if (!start("listdialog")) return 100;
  const int tree = editor().tree;

  // Event-mode byte 0 read from the handling bits, stored as the mode.
  fresh(6, 0, 0x80 | 0x1);
  queue({-3});
  CHECK_OR(treeed_list_dialog(tree, kList) == 1, 1);
  CHECK_OR(get(kList).event_mode == 2 && (get(kList).handle & 0x80), 2);

  // Mode 0 keeps no signal bit, though the switch shows it.
  fresh(6, 0, 0x8 | 0x1);
  queue({-3});
  CHECK_OR(treeed_list_dialog(tree, kList) == 1, 3);
  CHECK_OR(get(kList).event_mode == 0 && !(get(kList).handle & 0x8), 4);

  // Line distances beyond what the dialog shows come back within 0..19.
  fresh(6, 1, 0x41);
  qe__rs_change(editor().work);
  qe_set_line_distance(tree, kList, 25, -3);
  queue({-3});
  CHECK_OR(treeed_list_dialog(tree, kList) == 1, 5);
  int32_t first = -1, second = -1;
  qe__rs_change(editor().work);
  qe_get_line_distance(tree, kList, &first, &second);
  CHECK_OR(first == 19 && second == 0, 6);

  // An element view never gets automatic-slider or after-change bits.
  Object view = fresh(32, 1, 0x40 | 0x800);
  view.attr |= 0x80;
  put(kList, view);
  queue({-3});
  CHECK_OR(treeed_list_dialog(tree, kList) == 1, 7);
  CHECK_OR(!(get(kList).attr & 0x80) && !(get(kList).handle & 0x800), 8);

  // Cancel: the object as it was and the undo stack too.
  const Object before = fresh(6, 2, 0x81);
  const int depth = undo_depth();
  queue({126, 48, -2});
  CHECK_OR(treeed_list_dialog(tree, kList) == 0, 9);
  CHECK_OR(same(before, get(kList)) && undo_depth() == depth, 10);

  // OK and the editor's undo: the whole change goes.
  Object mode0 = fresh(6, 0, 0x80 | 0x8);
  queue({-3});
  CHECK_OR(treeed_list_dialog(tree, kList) == 1, 11);
  CHECK_OR(!same(mode0, get(kList)), 12);
  CHECK_OR(undo_last_change() >= -1 && same(mode0, get(kList)), 13);

  // A name in use: nothing written, the dialog stays until Cancel.
  const Object named = fresh(6, 0, 0x80);
  qe__rs_change(editor().work);
  qe_obj_insert(tree, 1, 0, kOther, 0, -1, -1);
  CHECK_OR(qe_set_name(tree, kList, "TABLE") >= 0 && qe_set_name(tree, kOther, "TABLE") >= 0, 14);
  const Object named_before = get(kList);
  queue({-3, QE_OK_BOX, -2});
  CHECK_OR(treeed_list_dialog(tree, kList) == 0, 15);
  // The editor's undo puts the window back whole: text slots may be numbered anew.
  Object named_after = get(kList);
  named_after.text = named_before.text;
  CHECK_OR(same(named_before, named_after), 16);
  (void)named;
  qe__rs_change(editor().work);
  qe_obj_delete(tree, kOther);
  qe_deinit_appl();
  return 0;
}

// ---- The sample and the column editor ----

QE_CHILD(sample_driver) {
  if (!start("sample")) return 100;
  const int tree = editor().tree;
  constexpr int kT = kListDialogTree;
  std::u16string first, last;
  bool catch_tabs_shown = false;
  int modes = 0;

  // Without columns: "line 1" to "line 100".
  fresh(6, 1, 0x41);
  script({{kT, [&] {
             first = line_of(kT, 127, 0), last = line_of(kT, 127, 99);
             queue({-2});
           }}});
  treeed_list_dialog(tree, kList);
  CHECK_OR(script_done() && first == u"line 1" && last == u"line 100", 1);

  // With three columns: the number and a "column n" per further column.
  fresh(6, 1, 0x41);
  list_column_model m;
  set_column_count(m, 3);
  qe__rs_change(editor().work);
  write_columns(tree, kList, 0, 0x41, -1, 1, 3, m);
  script({{kT, [&] {
             first = line_of(kT, 127, 0);
             queue({-2});
           }}});
  treeed_list_dialog(tree, kList);
  CHECK_OR(script_done() && first == u"1\tcolumn 1\tcolumn 2", 2);

  // A table without columns keeps its tab-key switch after a change; a list
  // opened after an element view offers all four event modes.
  fresh(32, 1, 0x40);
  queue({-2});
  treeed_list_dialog(tree, kList);
  fresh(6, 3, 0x1);
  script({{kT, [&] { queue({228}); }},
          {kT, [&] {
             catch_tabs_shown = !(qe_get_attr(kT, 403) & 0x100);
             char16_t** lines = nullptr;
             int32_t* values = nullptr;
             int pos = 0;
             qe_get_para_objW(kT, 475, &lines, &values, &modes, &pos);
             if (lines) qe_free_list(lines, modes);
             if (values) qe_free(values);
             queue({-2});
           }}});
  treeed_list_dialog(tree, kList);
  CHECK_OR(script_done() && catch_tabs_shown, 3);
  CHECK_OR(modes == 4, 4);

  // The column editor: a template of 32 places, width 51 - 1, and the work
  // resource's class '0' untouched.
  fresh(6, 3, 0x100001);
  set_column_count(m, 2);
  m.widths[0] = 40;
  qe__rs_change(editor().work);
  write_columns(tree, kList, 0, 0x100001, -1, 3, 2, m);
  char16_t class_before[260] = {}, class_after[260] = {};
  qe_get_etext_validW('0', class_before);
  std::u16string templ, valid;
  script({{kT, [&] { queue({650}); }},
          {kColumnEditorTree, [&] {
             set_switch_on(kColumnEditorTree, 639, true);
             queue({639});
           }},
          {kColumnEditorTree, [&] {
             set_switch_on(kColumnEditorTree, 645, true);
             queue({645});
           }},
          {kColumnEditorTree, [&] {
             templ = field_text(kColumnEditorTree, 620, 300);
             valid = field_text(kColumnEditorTree, 637, 300);
             qe_set_text_unformatedW(kColumnEditorTree, 630, u"51", -1);
             queue({-3});
           }},
          {kT, [&] { queue({-3}); }}});
  CHECK_OR(treeed_list_dialog(tree, kList) == 1, 5);
  CHECK_OR(script_done(), 6);
  CHECK_OR(templ == std::u16string(32, u'_') && valid == std::u16string(32, u'x'), 7);
  CHECK_OR(table(kList, 0).size() == 2 && table(kList, 0)[0] == 50, 8);
  CHECK_OR(table(kList, kCells).size() == 2 && table(kList, kCells)[0] == 0x1000001, 9);
  CHECK_OR(table_text(kList, 5).substr(0, 32) == std::u16string(32, u'_'), 10);
  qe__rs_change(editor().work);
  qe_get_etext_validW('0', class_after);
  CHECK_OR(std::memcmp(class_before, class_after, sizeof class_before) == 0, 11);

  // A one-column list keeps no tab positions after OK.
  fresh(6, 1, 0x41);
  const int32_t one[1] = {80};
  qe__rs_change(editor().work);
  qe_set_tabs(tree, kList, 0, 1, one);
  CHECK_OR(table(kList, 0).size() == 1, 12);
  queue({-3});
  CHECK_OR(treeed_list_dialog(tree, kList) == 1 && table(kList, 0).empty(), 13);
  qe_deinit_appl();
  return 0;
}

// ---- The menu dialog ----

constexpr int kMenu = 40;

struct MenuItem {
  int number;
  const char* name;
};

// A main menu with items A, B and C (numbers 41 to 43) at positions 0 to 2.
int8_t make_menu(const std::vector<MenuItem>& items, uint32_t handle) {
  const int tree = editor().tree;
  qe__rs_change(editor().work);
  // Items first: a main menu takes its items along.
  for (int type : {16, 15})
    for (const Object& o : objects_of(tree))
      if (o.typ == type) qe_obj_delete(tree, o.name);
  qe_obj_insert(tree, 15, 0, kMenu, reinterpret_cast<intptr_t>("MAIN"), -1, -1);
  Object m = get(kMenu);
  m.handle = handle;
  put(kMenu, m);
  qe__rs_change(editor().work);
  qe_set_text_unformatedW(tree, kMenu, u"File", -1);
  for (const MenuItem& i : items) {
    qe__rs_change(editor().work);
    qe_obj_insert(tree, 16, 0, i.number, reinterpret_cast<intptr_t>(i.name), m.position, -1);
    qe_set_text_unformatedW(tree, i.number, (std::u16string(u"Item ") + char16_t(i.name[0])).c_str(), -1);
    Object o = get(i.number);
    o.handle = 0x1;
    put(i.number, o);
  }
  return m.position;
}

const std::vector<MenuItem> kThree = {{41, "A"}, {42, "B"}, {43, "C"}};

QE_CHILD(menu_driver) {
  if (!start("menus")) return 100;
  const int tree = editor().tree;
  constexpr int kT = kMenuDialogTree, kI = kMenuItemDialogTree;

  // Down with the first line: B, A, C, the numbers kept.
  int8_t pos = make_menu(kThree, 0x1);
  queue({78, -3});
  CHECK_OR(treeed_menu_dialog(tree, kMenu) != 0, 1);
  const Object a = get(41), b = get(42), c = get(43);
  CHECK_OR(a.typ == 16 && b.typ == 16 && c.typ == 16, 2);
  CHECK_OR(b.position == 0 && a.position == 1 && c.position == 2, 3);
  CHECK_OR(a.group == pos && b.group == pos, 4);

  // An empty text is stored as a blank; a separator has no text.
  make_menu(kThree, 0x1);
  script({{kT, [&] { queue({658}); }},
          {kI, [&] {
             qe_set_text_unformatedW(kI, 70, u"", -1);
             queue({-3});
           }},
          {kT, [&] {
             qe_change_listW(kT, 47, QE_LIST_CHANGE_POS, nullptr, 0, 0, 0, 1);
             queue({658});
           }},
          {kI, [&] {
             qe_set_pos(kI, 659, 1);
             queue({659, -3});
           }},
          {kT, [&] { queue({-3}); }}});
  CHECK_OR(treeed_menu_dialog(tree, kMenu) != 0, 5);
  CHECK_OR(script_done(), 6);
  qe__rs_change(editor().work);
  CHECK_OR(line_of(tree, 41, -1) == u" ", 7);
  const Object sep = get(42);
  CHECK_OR(sep.typ == 16 && (sep.attr & 0x1000000), 8);
  CHECK_OR(line_of(tree, 42, -1).empty(), 9);

  // The main menu's signal bit only without items.
  make_menu(kThree, 0x1 | 0x8);
  queue({-3});
  treeed_menu_dialog(tree, kMenu);
  CHECK_OR(!(get(kMenu).handle & 0x8), 10);
  make_menu({}, 0x1 | 0x8);
  queue({-3});
  treeed_menu_dialog(tree, kMenu);
  CHECK_OR(get(kMenu).handle & 0x8, 11);

  // Opened on an item: its dialog at once, and its OK rewrites the menu.
  make_menu(kThree, 0x1);
  script({{kI, [&] {
             qe_set_text_unformatedW(kI, 70, u"Renamed", -1);
             queue({-3});
           }}});
  CHECK_OR(treeed_menu_dialog(tree, 42) != 0, 12);
  qe__rs_change(editor().work);
  CHECK_OR(line_of(tree, 42, -1) == u"Renamed" && get(41).position == 0, 13);

  // A name another item has: message 29 and the item dialog stays open.
  make_menu(kThree, 0x1);
  bool stayed = false;
  script({{kT, [&] { queue({658}); }},
          {kI, [&] {
             qe_set_text_unformatedW(kI, 66, u"B", -1);
             queue({-3, QE_OK_BOX});
           }},
          {kI, [&] {
             stayed = true;
             queue({-2});
           }},
          {kT, [&] { queue({-2}); }}});
  CHECK_OR(treeed_menu_dialog(tree, kMenu) == 0, 14);
  CHECK_OR(stayed, 15);
  qe__rs_change(editor().work);
  char name[64] = {};
  qe_get_name(tree, 41, name);
  CHECK_OR(std::string(name) == "A", 16);

  // Cancel puts the menu's text of the opening back.
  make_menu(kThree, 0x1);
  script({{kT, [&] {
             qe_set_text_unformatedW(kT, 54, u"Other", -1);
             queue({54, -2});
           }}});
  CHECK_OR(treeed_menu_dialog(tree, kMenu) == 0, 17);
  qe__rs_change(editor().work);
  CHECK_OR(line_of(tree, kMenu, -1) == u"File", 18);
  qe_deinit_appl();
  return 0;
}

class ListAndMenuDialogs : public ::testing::TestWithParam<const char*> {
 protected:
  qe::test::TempDir dir_;
};

TEST_P(ListAndMenuDialogs, DriverHolds) {
  // The exit code names the step that failed.
  EXPECT_EQ(run_on_memory_display(GetParam(), {dir_.path()}), 0) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ListAndMenuDialogs,
                         ::testing::Values("columns_driver", "list_dialog_driver", "sample_driver", "menu_driver"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
