// The in-place editor of an editable table in a shown window: typing into an
// edited cell changes that TAB field and tells the client, its template when
// the table has none or no memory for one, and the editor going with its list.
#include "server/text/lists/cell_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/memory.h"
#include "server/core/tasks.h"
#include "server/forms/view_scroll.h"
#include "server/forms/window_records.h"
#include "server/render/object_redraw.h"
#include "server/objects/pools.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/text/lists/list_keys.h"
#include "tests/server/task_events.h"
#include "tests/server/text/lists/list_window.h"

namespace qe::test {
namespace {

constexpr int32_t kRight = 0x80000c, kDown = 0x800016, kLeft = 0x800008;
constexpr int32_t kEdited = 0x1000001;
constexpr uint32_t kReportsChanges = 0x800;

class CellEditor : public ListWindow {
 protected:
  void SetUp() override {
    ListWindow::SetUp();
    run_task_as(1);
    fill({u"a\tbc\td", u"e\tf\tg"});
    columns({60, 60, 60});
    list()->event_mode = 3;
    list_rec& l = rec();
    l.cell_attrs = static_cast<int32_t*>(qe_calloc(6, sizeof(int32_t)));
    for (int32_t i = 0; i < 6; ++i) l.cell_attrs[i] = 1;
    l.cell_attrs[1] = kEdited;  // line 0, column 1
    l.current = 0, l.cur_col = 1;
    (void)task_events(1, Events::Take);
  }
  std::u16string line(int32_t n) { return list_get_line(list(), n); }
  obj_rec* field() { return cell_editor_field(list()); }
  std::u16string templ() { return etext_template(field()) ? etext_template(field()) : u"?"; }
  std::vector<int32_t> event_codes() {
    std::vector<int32_t> codes;
    for (const raw_event& e : task_events(1, Events::Take)) codes.push_back(int16_t(e.w[0] & 0xffff));
    return codes;
  }
};

TEST_F(CellEditor, TypingChangesTheCellsField) {
  ASSERT_EQ(draw(), 0);
  ASSERT_TRUE(field()) << "drawing the edited cell opened the editor";
  EXPECT_EQ(find_obj(tree_, kCellEditorField), field()) << "object 0x7FFF while the list has the focus";
  EXPECT_EQ(field()->v_pos, 2) << "the cursor after the cell's text";
  EXPECT_EQ(list_key_input(list(), u'X'), 0);
  EXPECT_EQ(line(0), u"a\tbcX\td");
  EXPECT_EQ(line(1), u"e\tf\tg");
  EXPECT_TRUE(event_codes().empty()) << "handle 0x800 is not set";
  list()->handle |= kReportsChanges;
  EXPECT_EQ(list_key_input(list(), 8), 0);
  EXPECT_EQ(line(0), u"a\tbc\td");
  EXPECT_EQ(event_codes(), std::vector<int32_t>{number_}) << "the list's own event";
  EXPECT_EQ(event_position().x1, 1);
  EXPECT_EQ(event_position().y1, 0);
  EXPECT_EQ(event_position().x2, 2) << "the edit cursor";
}

TEST_F(CellEditor, KeysThatLeaveTheCell) {
  ASSERT_EQ(draw(), 0);
  ASSERT_TRUE(field());
  EXPECT_EQ(list_key_input(list(), kLeft), 0) << "inside the text LEFT moves the edit cursor";
  EXPECT_EQ(field()->v_pos, 1);
  EXPECT_EQ(rec().cur_col, 1);
  EXPECT_EQ(list_key_input(list(), kRight), 0);
  EXPECT_EQ(list_key_input(list(), kRight), 0) << "at the end RIGHT goes to the next cell";
  EXPECT_EQ(rec().cur_col, 2);
  EXPECT_EQ(field(), nullptr) << "the editor went with the edited cell";
  rec().cur_col = 1;
  ASSERT_EQ(draw(), 0);
  EXPECT_EQ(list_key_input(list(), kDown), 0);
  EXPECT_EQ(rec().current, 1);
  EXPECT_EQ(line(0), u"a\tbc\td");
}

TEST_F(CellEditor, RightInTheLastCellIsSwallowed) {
  rec().cell_attrs[2] = rec().cell_attrs[3] = rec().cell_attrs[4] = rec().cell_attrs[5] = 0;
  ASSERT_EQ(draw(), 0);
  ASSERT_TRUE(field());
  field()->v_pos = 0;
  EXPECT_EQ(list_key_input(list(), 0x800002), 0) << "END is the field's";
  EXPECT_EQ(field()->v_pos, 2);
  EXPECT_EQ(list_key_input(list(), kRight), 0);
  EXPECT_EQ(rec().cur_col, 1);
  EXPECT_EQ(rec().current, 0);
  EXPECT_TRUE(field()) << "still editing";
}

TEST_F(CellEditor, Templates) {
  ASSERT_EQ(draw(), 0);
  ASSERT_TRUE(field());
  EXPECT_EQ(templ(), std::u16string(100, u'_')) << "no row templates: 100 placeholders";
  list_rec& l = rec();
  l.row_templates = static_cast<char16_t**>(qe_calloc(1, sizeof(char16_t*)));
  l.row_templates[0] = mem_wcsdup(u"_\t___\t_");
  l.row_template_count = 1;
  mem_inject_failures(1);
  testing::internal::CaptureStderr();
  cell_editor_open(list(), 0, field()->x, field()->y, field()->width, field()->height);
  const std::string printed = testing::internal::GetCapturedStderr();
  mem_inject_failures(0);
  EXPECT_NE(printed.find("Sarvint9: calloc(size="), std::string::npos);
  EXPECT_EQ(templ(), std::u16string(100, u'_')) << "without memory the old template stays";
  cell_editor_open(list(), 0, field()->x, field()->y, field()->width, field()->height);
  EXPECT_EQ(templ(), u"___") << "the row template's field for the column";
  EXPECT_EQ(list_key_input(list(), u'X'), 0);
  EXPECT_EQ(list_key_input(list(), u'Y'), 0);
  EXPECT_EQ(line(0), u"a\tbcX\td") << "the template has room for three";
}

TEST_F(CellEditor, TheEditorGoesWithItsList) {
  const int32_t etexts = rsc().etext_count;
  ASSERT_EQ(draw(), 0);
  ASSERT_TRUE(field());
  EXPECT_EQ(rsc().etext_count, etexts + 1);
  ASSERT_GE(obj_delete(tree_, number_, 0), 0);
  EXPECT_EQ(rsc().etext_count, etexts);
  EXPECT_EQ(find_obj(tree_, kCellEditorField), nullptr);
}

TEST_F(CellEditor, ACompactionKeepsTheEditorsText) {
  ASSERT_EQ(draw(), 0);
  ASSERT_TRUE(field());
  EXPECT_EQ(list_key_input(list(), u'X'), 0);
  compact_rsc_tables();
  ASSERT_TRUE(field()) << "the editor's slot survived";
  ASSERT_TRUE(etext_value(field()));
  EXPECT_EQ(std::u16string(etext_value(field())), u"bcX");
  EXPECT_EQ(templ(), std::u16string(100, u'_'));
  EXPECT_EQ(list_key_input(list(), u'Y'), 0);
  EXPECT_EQ(line(0), u"a\tbcXY\td");
}

// A table of 30 rows whose cell (1, 2) is edited, focused in its window.
class EditedTable : public CellEditor {
 protected:
  void SetUp() override {
    CellEditor::SetUp();
    std::vector<const char16_t*> lines(30, u"a\tbc\td");
    fill(lines);
    list_rec& l = rec();
    checked_free(l.cell_attrs);
    l.cell_attrs = static_cast<int32_t*>(qe_calloc(90, sizeof(int32_t)));
    for (int32_t i = 0; i < 90; ++i) l.cell_attrs[i] = 1;
    l.cell_attrs[2 * 3 + 1] = kEdited;
    l.current = 2, l.cur_col = 1;
    list()->handle |= kFocused;
    record(window_)->active_input = list();
  }
  static constexpr uint32_t kFocused = 0x400;
};

TEST_F(EditedTable, TheEditorFollowsItsCellWhenTheTableScrollsAndDrawsThere) {
  ASSERT_EQ(draw(), 0);
  ASSERT_TRUE(field());
  const int32_t y0 = field()->y;
  (void)ScrollWindow(0, nullptr, list(), 1, 0);
  ASSERT_EQ(list()->v_pos, 1);
  ASSERT_TRUE(field());
  EXPECT_EQ(field()->y, y0 + line_height()) << "one row up with its cell";
  const obj_rec f = *field();
  paint(area());
  EXPECT_EQ(_obj_draw(tree_, kCellEditorField), 0);
  EXPECT_NE(at(f.x + f.width / 2, f.y + f.height / 2), rgb(kMarker)) << "the field over its cell";
  EXPECT_EQ(at(f.x + f.width / 2, f.y + f.height + line_height() / 2), rgb(kMarker)) << "the row above untouched";
  EXPECT_EQ(at(f.x + f.width + 20, f.y + f.height / 2), rgb(kMarker)) << "the next cell untouched";
}

TEST_F(EditedTable, AScrollThatHidesTheCellLeavesTheEditorWhereItWas) {
  ASSERT_EQ(draw(), 0);
  ASSERT_TRUE(field());
  const int32_t y0 = field()->y;
  (void)ScrollWindow(0, nullptr, list(), 5, 0);
  ASSERT_EQ(list()->v_pos, 5);
  ASSERT_TRUE(field());
  EXPECT_EQ(field()->y, y0);
}

// The soft keyboard's window (task 2, the process the server started as its
// keyboard) over the edited cell.
class KeyboardOverCell : public EditedTable {
 protected:
  int32_t keyboard(int32_t y, int32_t height) {
    run_task_as(2);
    task_entry* e = server_area().entry(2);
    const std::u16string name = u"QeKeyboard";
    std::copy(name.begin(), name.end(), e->name);
    e->name[name.size()] = 0;
    soft_keyboard_pid() = e->pid;
    const int32_t t = window_tree(kWinX + 60, y, 40, height, 0);
    const int32_t id = open(t, -1, 0, 2);
    set_current_task(1);
    return id;
  }
  void TearDown() override {
    soft_keyboard_pid() = 0;
    EditedTable::TearDown();
  }
};

TEST_F(KeyboardOverCell, TheKeyboardMovesBelowTheCellOrAboveWithoutRoom) {
  struct Case {
    const char* name;
    int32_t y, height;
    bool below;
  } cases[] = {{"room below", 250, 120, true}, {"no room below", 200, 300, false}};
  const int32_t id = keyboard(kWinY, 100);
  ASSERT_GT(id, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Over the cell (x 173 .. 233, y 282 .. 292 on the screen).
    obj_rec* kb = record(id)->tree;
    kb->y = c.y, kb->height = c.height;
    ASSERT_EQ(update_window_geometry(kb), 0);
    end_cell_edit(list());
    ASSERT_EQ(draw(), 0);
    ASSERT_TRUE(field());
    const int32_t cell_y = kWinY + kWinH + field()->y, cell_h = field()->height;
    const window_rec* w = record(id);
    if (c.below) EXPECT_EQ(w->y + w->h, cell_y) << "its top at the cell's bottom";
    else EXPECT_EQ(w->y, cell_y + cell_h) << "its bottom at the cell's top";
    EXPECT_FALSE(keyboard_avoidance().pending);
  }
}

TEST_F(KeyboardOverCell, AKeyboardBesideTheCellStays) {
  const int32_t id = keyboard(kWinY, 100);
  ASSERT_GT(id, 0);
  // At the cell's height, right of it.
  obj_rec* kb = record(id)->tree;
  kb->x += kWinW, kb->y = 250, kb->height = 120;
  ASSERT_EQ(update_window_geometry(kb), 0);
  const int32_t y0 = record(id)->y;
  ASSERT_EQ(draw(), 0);
  ASSERT_TRUE(field());
  EXPECT_EQ(record(id)->y, y0);
  EXPECT_FALSE(keyboard_avoidance().pending);
}

}  // namespace
}  // namespace qe::test
