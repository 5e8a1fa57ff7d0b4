// The list dialog's column model and the menu dialog's item table as plain
// functions: the edits a user makes and what would reach the server.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "editors/treeed/dialogs/list_column_editor.h"
#include "editors/treeed/dialogs/list_columns.h"
#include "editors/treeed/dialogs/list_dialog.h"
#include "editors/treeed/dialogs/menu_items.h"

using namespace qe::treeed;

namespace {

list_column_model three_columns() {
  list_column_model m;
  set_column_count(m, 3);
  m.widths = {};
  m.widths[0] = 10, m.widths[1] = 20, m.widths[2] = 30;
  m.titles[0] = u"A", m.titles[1] = u"B", m.titles[2] = u"C";
  m.colours[0] = 1, m.colours[1] = 2, m.colours[2] = 3;
  m.cells[2] = 0x1000001;
  m.templates = u"t0\tt1\tt2";
  m.valid = u"v0\tv1\tv2";
  return m;
}

TEST(TabFields, ReadReplaceAndRemove) {
  struct Case {
    std::u16string text;
    int i;
    std::optional<std::u16string> field;
    std::u16string after;
  } const cases[] = {
      {u"a\tb", 3, u"X", u"a\tb\t\tX"},  // missing fields are added empty
      {u"a\tb\tc", 1, std::nullopt, u"a\tc"},
      {u"a\tb\tc", 2, std::nullopt, u"a\tb"},
      {u"a\tb\tc", 0, u"", u"\tb\tc"},
      {u"", 0, u"X", u"X"},
      {u"a", 5, std::nullopt, u"a"},  // nothing to remove
  };
  for (const Case& c : cases) EXPECT_EQ(replace_tab_field(c.text, c.i, c.field), c.after) << c.i;
  EXPECT_EQ(tab_field(u"a\tb\tc", 1), u"b");
  EXPECT_EQ(tab_field(u"a\tb\tc", 2), u"c");
  EXPECT_EQ(tab_field(u"a\tb", 7), u"");
  EXPECT_EQ(tab_field(u"a\tb", -1), u"");
}

TEST(TabFields, TextsStopAtTheirRoom) {
  const std::u16string long_field(1500, u'x');
  EXPECT_EQ(replace_tab_field(u"a", 1, long_field).size(), kMaxColumnText);
  // A field far out adds no more tabs than fit.
  EXPECT_LE(replace_tab_field(u"", 5000, u"y").size(), kMaxColumnText);
}

TEST(ColumnModel, CaptionGivesTitlesAndJoinsUpToTheLastTitle) {
  list_column_model m;
  split_caption(m, u"Name\tValue");
  set_column_count(m, 2);
  EXPECT_EQ(m.titles[0], u"Name");
  EXPECT_EQ(m.titles[1], u"Value");
  set_column_count(m, 3);
  EXPECT_EQ(m.titles[2], u"");
  EXPECT_EQ(m.widths[2], kNewColumnWidth);
  EXPECT_EQ(join_titles(m), u"Name\tValue") << "an untitled last column adds no field";
  m.titles[2] = u"Unit";
  EXPECT_EQ(join_titles(m), u"Name\tValue\tUnit");
  m.titles[0] = m.titles[1] = m.titles[2] = u"";
  EXPECT_EQ(join_titles(m), u"");
}

TEST(ColumnModel, CaptionKeepsAtMostTheColumnsThereIsRoomFor) {
  std::u16string caption;
  for (int i = 0; i < 300; ++i) caption += u"t" + std::u16string(1, char16_t(u'0' + i % 10)) + u"\t";
  list_column_model m;
  split_caption(m, caption);
  set_column_count(m, 300);
  EXPECT_EQ(m.count, kMaxColumns);
  EXPECT_EQ(m.titles[255], u"t5");
}

TEST(ColumnModel, DeletingTheMiddleColumnMovesTheLaterOnesUp) {
  list_column_model m = three_columns();
  delete_column(m, 1);
  EXPECT_EQ(m.count, 2);
  EXPECT_EQ(m.widths[1], 30);
  EXPECT_EQ(m.titles[1], u"C");
  EXPECT_EQ(m.colours[1], 3);
  EXPECT_EQ(m.cells[1], 0x1000001);
  EXPECT_EQ(m.templates, u"t0\tt2");
  EXPECT_EQ(m.valid, u"v0\tv2");
  delete_column(m, 5);  // none such
  EXPECT_EQ(m.count, 2);
}

TEST(ColumnModel, SwapMovesEveryTableAndBothTexts) {
  list_column_model m = three_columns();
  EXPECT_TRUE(swap_columns(m, 1, 1));
  EXPECT_EQ(m.titles[1], u"C");
  EXPECT_EQ(m.titles[2], u"B");
  EXPECT_EQ(m.widths[2], 20);
  EXPECT_EQ(m.templates, u"t0\tt2\tt1");
  EXPECT_EQ(m.valid, u"v0\tv2\tv1");
  EXPECT_FALSE(swap_columns(m, 2, 1)) << "no column below the last";
  EXPECT_FALSE(swap_columns(m, 0, -1));
}

TEST(ColumnModel, RestOfLineWidthOnlyInTheLastColumn) {
  list_column_model m = three_columns();
  m.widths[2] = -1;
  EXPECT_EQ(column_width(m, 2), -1);
  set_column_count(m, 4);
  EXPECT_EQ(column_width(m, 2), kNewColumnWidth);
  const ColumnTables t = column_tables(m, 0, 0, -1, 1, m.count);
  EXPECT_EQ(t.tabs, (std::vector<int32_t>{10, 20, 50, 50}));
}

TEST(ColumnTables, WrittenOnlyWhereTheyTellMore) {
  list_column_model m = three_columns();
  // Event mode 3 with a template column: cells and both texts.
  ColumnTables t = column_tables(m, 0, 0, -1, 3, 3);
  ASSERT_TRUE(t.cells && t.templates && t.valid);
  EXPECT_EQ(*t.cells, (std::vector<int32_t>{0, 0, 0x1000001}));
  EXPECT_EQ(*t.templates, "t0\tt1\tt2");
  EXPECT_TRUE(t.colours);
  EXPECT_FALSE(t.kinds);
  // Outside event mode 3 none of them, whatever the model holds.
  for (int mode : {0, 1, 2}) {
    t = column_tables(m, 0, 0, -1, mode, 3);
    EXPECT_FALSE(t.cells || t.templates || t.valid) << mode;
  }
  // Colours all the object's (or -1) and styles all its own: no tables.
  m.colours[0] = 7, m.colours[1] = -1, m.colours[2] = 7;
  m.styles[0] = 2, m.styles[1] = -1, m.styles[2] = 2;
  t = column_tables(m, 0x800000, 0, 7, 3, 3);
  EXPECT_FALSE(t.colours);
  EXPECT_FALSE(t.styles);
  t = column_tables(m, 0, 0, 7, 3, 3);
  EXPECT_TRUE(t.styles) << "raised columns in a flat list";
  // Editable cells like the object's own handling bit need no cell table.
  m.cells[0] = m.cells[1] = m.cells[2] = 0x1;
  t = column_tables(m, 0, 0x1, 7, 3, 3);
  EXPECT_FALSE(t.cells || t.templates);
  m.kinds[1] = 0x2;
  EXPECT_TRUE(column_tables(m, 0, 0x1, 7, 3, 3).kinds);
}

TEST(ColumnEditor, WidthFieldAndTemplateClass) {
  struct Case {
    std::u16string field;
    int32_t before, width;
  } const cases[] = {{u"51", 11, 50}, {u"0", 11, -1}, {u"1", 11, 0}, {u"abc", 11, 10}, {u"", 31, 30}, {u"-4", 11, 10}};
  for (const Case& c : cases) EXPECT_EQ(width_from_field(c.field, c.before), c.width);
  const std::u16string table = template_class_table();
  ASSERT_EQ(table.size(), 256u);
  EXPECT_EQ(table[u'+'], u'+');
  EXPECT_EQ(table[u'.'], u'.');
  EXPECT_EQ(table[u'a'], u'_');
  EXPECT_EQ(table[u'0'], u'_');
}

TEST(ListSettings, HandlingWordFromScratch) {
  struct Case {
    ListSettings s;
    uint32_t handle;
  };
  ListSettings signal0;
  signal0.signal = true;  // mode 0 drops it
  ListSettings signal1 = signal0;
  signal1.event_mode = 1;
  ListSettings table;
  table.event_mode = 3, table.columns = 3, table.highlight = true, table.catch_tabs = true, table.delivery = 2;
  ListSettings list198;
  list198.switch_198 = true, list198.movable_tabs = true;  // mode 0, no columns: neither
  ListSettings multi = list198;
  multi.event_mode = 2, multi.columns = 2, multi.highlight = true, multi.delivery = 1;
  const Case cases[] = {
      {signal0, 0},
      {signal1, 0x8 | 0x40},
      {table, 0x100000 | 0x400000 | 0x800},
      {list198, 0},
      {multi, 0x80 | 0x80000 | 0x1000 | 0x6 | 0x4000000},
  };
  for (const Case& c : cases) EXPECT_EQ(list_handling_word(c.s), c.handle) << std::hex << c.handle;
}

TEST(ListSettings, OpeningModeAndLineDistances) {
  struct Case {
    uint8_t mode;
    uint32_t handle;
    int shown;
  } const cases[] = {{0, 0x80, 2}, {0, 0x40, 1}, {0, 0xC0, 2}, {0, 0, 0}, {3, 0x80, 3}, {1, 0x80, 1}};
  for (const Case& c : cases) {
    qe::Object o{};
    o.event_mode = c.mode, o.handle = c.handle;
    EXPECT_EQ(list_opening_mode(o), c.shown) << int(c.mode) << " " << c.handle;
  }
  EXPECT_EQ(shown_line_distance(25), 19);
  EXPECT_EQ(shown_line_distance(-3), 0);
  EXPECT_EQ(shown_line_distance(7), 7);
}

TEST(SampleLines, WithAndWithoutColumns) {
  auto lines = sample_lines(0);
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines[0], u"line 1");
  EXPECT_EQ(lines[99], u"line 100");
  lines = sample_lines(3);
  EXPECT_EQ(lines[0], u"1\tcolumn 1\tcolumn 2");
  EXPECT_EQ(lines[99], u"100\tcolumn 1\tcolumn 2");
}

// ---- Menu items ----

MenuTable named(std::initializer_list<const char*> names) {
  MenuTable t;
  int n = 0;
  for (const char* name : names) {
    menu_item_entry e;
    e.name = name, e.object = 100 + n, e.position = n, e.present = true, e.text = u"x";
    t.push_back(e);
    ++n;
  }
  return t;
}

std::string order(const MenuTable& t) {
  std::string s;
  for (const auto& e : t) s += e.name + std::to_string(e.position);
  return s;
}

TEST(MenuTable, MovesShiftTheEntriesBetween) {
  struct Case {
    int from, to;
    bool moved;
    std::string after;
  } const cases[] = {{0, 2, true, "B0C1A2D3"}, {3, 1, true, "A0D1B2C3"}, {1, 1, false, "A0B1C2D3"},
                     {0, 4, false, "A0B1C2D3"}, {-1, 0, false, "A0B1C2D3"}};
  for (const Case& c : cases) {
    MenuTable t = named({"A", "B", "C", "D"});
    EXPECT_EQ(move_menu_item(t, c.from, c.to), c.moved);
    EXPECT_EQ(order(t), c.after) << c.from << "->" << c.to;
  }
  MenuTable t = named({"A", "B", "C"});
  EXPECT_TRUE(delete_menu_item(t, 0));
  EXPECT_EQ(order(t), "B0C1");
  EXPECT_FALSE(delete_menu_item(t, 2));
}

TEST(MenuTable, NamesWithinTheMenu) {
  const MenuTable t = named({"OPEN", "SAVE"});
  EXPECT_TRUE(name_in_menu(t, 1, "OPEN"));
  EXPECT_FALSE(name_in_menu(t, 0, "OPEN")) << "its own name";
  EXPECT_FALSE(name_in_menu(t, 0, ""));
  EXPECT_EQ(matching_entry(t, "SAVE"), 1);
  EXPECT_EQ(matching_entry(t, "QUIT"), -1);
  EXPECT_EQ(matching_entry(t, ""), -1);
}

TEST(MenuTable, CollectsItemsOfOneMenuByPosition) {
  std::vector<qe::Object> records;
  auto item = [&](int16_t number, int8_t group, int8_t position) {
    qe::Object o{};
    o.typ = 16, o.name = number, o.group = group, o.position = position;
    records.push_back(o);
  };
  item(20, 1, 1);
  item(21, 1, 0);
  item(22, 2, 0);  // another menu's
  item(23, 1, 120);  // past the room
  const MenuTable t = collect_menu_items(records, 1);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].object, 21);
  EXPECT_EQ(t[1].object, 20);
  // More items than there is room for: the table stops at 100.
  records.clear();
  for (int i = 0; i < 127; ++i) item(static_cast<int16_t>(200 + i), 1, static_cast<int8_t>(i));
  EXPECT_EQ(collect_menu_items(records, 1).size(), static_cast<size_t>(kMaxMenuItems));
}

TEST(MenuTable, ItemLines) {
  menu_item_entry e;
  e.text = u"Open\tfile", e.name = "OPEN", e.object = 31, e.handle = 0x1, e.present = true;
  std::u16string line = menu_item_line(e, 1, 2);
  EXPECT_EQ(line[0], char16_t(0x10)) << "no icon, no check mark";
  EXPECT_NE(line.find(u"\tOpen file\tOPEN\t31\t"), std::u16string::npos);
  e.text = std::u16string(2000, u'y');
  EXPECT_EQ(menu_item_line(e, 1, 2).size(), kMaxItemLine);
  menu_item_entry sep;
  sep.attr = kItemSeparator, sep.name = "LINE", sep.object = 32, sep.present = true;
  line = menu_item_line(sep, 1, 2);
  EXPECT_EQ(line[0], u'\t');
  EXPECT_NE(line.find(std::u16string(39, char16_t(0x0F)) + u"\tLINE\t32\t"), std::u16string::npos);
}

}  // namespace
