// Object texts, captions, system texts and language tables, on the object
// model in this process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/core/server.h"
#include "server/core/window_stack.h"
#include "server/objects/config_keys.h"
#include "server/objects/language_tables.h"
#include "server/objects/list_tables.h"
#include "server/text/lists/tree_views.h"
#include "server/objects/text_queries.h"
#include "server/objects/text_setters.h"
#include "server/objects/tree_ops.h"
#include "server/render/object_redraw.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

// One installation for the process: the home directory is read once.
const std::string& installation() {
  static const std::string dir = [] {
    std::string d = std::filesystem::temp_directory_path() / ("i79_lang_" + std::to_string(getpid()));
    std::filesystem::create_directories(d + "/RSC");
    setenv("SARVINT9", d.c_str(), 1);
    return d;
  }();
  return dir;
}

void language_file(const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(installation() + "/RSC/" + name);
  std::ofstream(installation() + "/RSC/" + name + "/language.cfg", std::ios::binary) << bytes;
}

std::string utf16(const std::u16string& s, bool big) {
  std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : s) {
    const char a = char(c & 0xFF), b = char(c >> 8);
    out += big ? std::string{b, a} : std::string{a, b};
  }
  return out;
}

std::u16string slot(int table, uint16_t at) { return language_table(table) + at; }

class TextSetters : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    (void)installation();
    reset_language_tables();
    change_language(-1);
    ASSERT_GE(make_rsc("texts"), 0);
    tree_ = make_tree({QE_TEXT, QE_ETEXT, QE_L_BOX, QE_P_BOX, QE_SLIDER_BOX, QE_TEXT, QE_G_BOX, QE_I_BOX, QE_BTEXT});
  }
  void TearDown() override {
    reset_language_tables();
    ObjectModel::TearDown();
  }
  obj_rec* obj(int32_t n) { return find_obj(tree_, n); }
  // A text in task 1's argument area, as a client sends it.
  int32_t text_slot(const std::u16string& t, size_t at = 16) {
    char* p = server_area().arguments(1) + at;
    std::memcpy(p, t.c_str(), (t.size() + 1) * 2);
    return QE_PSEUDO_BASE + int32_t(p - server_area().base());
  }
  int32_t run(int32_t (*h)(Call&), std::vector<int32_t> args) {
    Call c;
    c.task = 1;
    c.count = int32_t(args.size());
    for (size_t i = 0; i < args.size(); ++i) c.arg[i] = args[i];
    error_word = -1;
    return h(c);
  }
  int32_t text(int32_t tree, int32_t n, const std::u16string& t, int32_t index = -1) {
    return run(handlers::set_text, {tree, n, text_slot(t), index});
  }
  std::u16string read(int32_t tree, int32_t n, int32_t index = -1) {
    const char16_t* t = get_text_of(n, tree, index);
    return t ? reply_form(t) : u"(null)";
  }
  void entries(int32_t n, int32_t count) {
    RscGlobals& g = rsc();
    obj_rec* o = obj(n);
    for (int32_t i = 0; i < count; ++i) {
      ASSERT_TRUE(grow_table(g.entry_texts, g.state_entry_count, g.state_entry_count + 1));
      g.entry_texts[g.state_entry_count++] = mem_wcsdup(u"e");
    }
    g.state_descs[o->structur].first = int16_t(g.state_entry_count - count);
    g.state_descs[o->structur].count = int16_t(count);
    save_rsc_globals();
  }
  int32_t tree_ = -1;
};

TEST_F(TextSetters, ConfigValuesAndKeys) {
  std::u16string v;
  int32_t pos = 0;
  EXPECT_EQ(parse_config_value(u"Nein,Non", &pos, &v), 4);
  EXPECT_EQ(v, u"Nein");
  EXPECT_EQ(pos, 5);
  pos = 3;
  EXPECT_EQ(parse_config_value(u"NO:Nein,Non", &pos, &v), 4);
  EXPECT_EQ(v, u"Nein");
  EXPECT_EQ(std::u16string(u"NO:Nein,Non").substr(size_t(pos)), u"Non");
  struct Case {
    const char16_t* text;
    const char* key;
    std::u16string value;
  } cases[] = {
      {u"\uFEFFYES:Ja\r\n", "YES", u"Ja"},
      {u"\uFEFF*YES:Ja\r\n", "YES", u"yes"},
      {u"\uFEFF*OK:Fine\nOK:Okay\n", "OK", u"Okay"},
      {u"\uFEFFSTART TASK:Go\n", "START", u"Go"},
      {u"\uFEFFNO: Nein", "NO", u" Nein"},
      {u"\uFEFFNO:\n", "NO", u"yes"},
  };
  for (const Case& c : cases) {
    read_config_key(&v, "yes", c.text, c.key);
    EXPECT_EQ(v, c.value) << c.key;
  }
  EXPECT_EQ(find_key_in_wtext(1, u"abcOK", "OK"), 4);
  EXPECT_EQ(find_key_in_wtext(1, u"abc", "OK"), 0);
}

TEST_F(TextSetters, LanguageFilesInEveryEncodingGiveOneTable) {
  const std::u16string body = u"YES:Ja\r\nSTART TASK:Go\r\n*OK:Fine\r\nOK:Okay\r\nCUT:Ausschneiden\r\n";
  const std::string eight(body.begin(), body.end());
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"le", utf16(body, false)},
               {"be", utf16(body, true)},
               {"u8", "\xEF\xBB\xBF" + eight},
               {"cp", "/****\n Encoding: UTF-8\n/****/\n" + eight}};
  for (const Case& c : cases) {
    language_file(c.name, c.bytes);
    const int t = load_language_table(c.name);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(slot(t, kTextYes), u"Ja");
    EXPECT_EQ(slot(t, kTextOk), u"Okay");
    EXPECT_EQ(slot(t, kTextStart), u"Go");
    EXPECT_EQ(slot(t, kTextStartTask), u"Go");
    EXPECT_EQ(slot(t, kTextCut), u"Ausschneiden");
    EXPECT_EQ(slot(t, kTextNo), u"no");
    EXPECT_EQ(slot(t, kTextSwitch), u"");
    EXPECT_EQ(slot(t, kTextName), std::u16string(c.name, c.name + std::strlen(c.name)));
  }
  // Names without case are one table; no file gives the defaults.
  EXPECT_EQ(load_language_table("LE"), load_language_table("le"));
  const int none = load_language_table("xx");
  EXPECT_EQ(slot(none, kTextClose), u"Close\tALT+F4");
  // Only the first 1,000 bytes count.
  language_file("far", std::string(996, ' ') + "\nYES:Ja\n");
  EXPECT_EQ(slot(load_language_table("far"), kTextYes), u"yes");
  // A value longer than its slot is cut; its neighbours keep theirs.
  language_file("long", "OK:" + std::string(900, 'x') + "\nCANCEL:c\n");
  const int l = load_language_table("long");
  EXPECT_EQ(slot(l, kTextOk), std::u16string(31, u'x'));
  EXPECT_EQ(slot(l, kTextCancel), u"c");
  // Odd UTF-16 without a line end: the half unit at the end is not read.
  language_file("odd", std::string("\xFF\xFEY\0E\0S\0:\0J\0a", 13));
  EXPECT_EQ(slot(load_language_table("odd"), kTextYes), u"J");
  EXPECT_EQ(slot(load_language_table("../RSC"), kTextYes), u"yes");
}

TEST_F(TextSetters, SystemTextsAndLanguageChanges) {
  language_file("de", "CUT:Ausschneiden\nYES:Ja\n");
  server_state().language = 1;  // "en"
  change_language(0);           // "de"
  EXPECT_EQ(std::u16string(language_text("CUT")), u"Ausschneiden");
  EXPECT_EQ(read(-1, -5), u"Ja");
  EXPECT_EQ(text(-1, -5, std::u16string(40, u'y')), 1);
  EXPECT_EQ(read(-1, -5), std::u16string(31, u'y'));
  EXPECT_EQ(text(-1, -7, u"x"), -1);
  EXPECT_EQ(error_word, 0x0716ac02);
  EXPECT_EQ(text(-1, -5, u""), 0);
  EXPECT_EQ(text(-1, -77, u"Los"), 1);
  EXPECT_EQ(std::u16string(current_language_table() + kTextStart), u"Start");
  EXPECT_EQ(std::u16string(server_language_table() + kTextStart), u"Los");
  // A client changed texts: a language change keeps the table.
  const int before = current_language_index();
  change_language(1);
  EXPECT_EQ(current_language_index(), before);
  server_state().language = -1;
}

TEST_F(TextSetters, TextsByType) {
  RscGlobals& g = rsc();
  entries(3, 3);
  struct Case {
    const char* what;
    int32_t object, index;
    std::u16string text;
    int32_t result, error;
    std::u16string back;
  } cases[] = {
      {"element repetition", 3, 0, u"#3#-", 1, -1, u"---"},
      {"element empty repetition", 3, 1, u"#0#-", 1, -1, u""},
      {"not a repetition", 3, 2, u"#3#-x", 1, -1, u"#3#-x"},
      {"element index = count", 3, 3, u"a", -1, 0x1015640b, u"(null)"},
      {"label kept as passed", 0, -1, u"#3#-", 1, -1, u"#3#-"},
      {"label with tabs", 5, -1, u"a\tb", 1, -1, u"a\tb"},
      {"slider", 4, -1, u"a", -1, 0x10156c02, u"(null)"},
      {"repetition too large", 3, 0, u"#9999999999999999#x", -1, 0x10000009, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(tree_, c.object, c.text, c.index), c.result) << c.what;
    // Error 9 comes with the source line in the word: module and number count.
    const int32_t seen = c.error == 0x10000009 ? int32_t((uint32_t(error_word) & 0xFF0000FFu)) : error_word;
    EXPECT_EQ(seen, c.error) << c.what;
    if (c.result == 1) {
      EXPECT_EQ(read(tree_, c.object, c.index), c.back) << c.what;
    }
  }
  EXPECT_EQ(std::u16string(g.texts[obj(5)->text]), u"a\fb");
  // The same label again: 1, nothing drawn.
  redraw_requests().clear();
  EXPECT_EQ(text(tree_, 0, u"#3#-"), 1);
  EXPECT_TRUE(redraw_requests().empty());
  EXPECT_EQ(text(tree_, 0, u"x", -1), 1);
  // Null texts, and text -1.
  EXPECT_EQ(run(handlers::set_text, {tree_, 1, 0, -1}), -1);
  EXPECT_EQ(error_word, 0x1013f801);
  EXPECT_EQ(run(handlers::set_text, {tree_, 0, -1, -1}), 0);
  EXPECT_EQ(read(tree_, 0), u"x");
  EXPECT_EQ(run(handlers::set_text, {-3, 0, text_slot(u"a"), -1}), -1);
  EXPECT_EQ(error_word, 0x1013bb02);
  EXPECT_EQ(run(handlers::set_text, {-4, 0, text_slot(u"a"), -1}), -1);
  EXPECT_EQ(error_word, 0x1013bb02);
}

TEST_F(TextSetters, EditValuesAreCutToTheTemplateAndLoseTheirMarkers) {
  RscGlobals& g = rsc();
  const int32_t e = obj_etext_index(obj(1));
  checked_free(g.etext_templates[e]);
  g.etext_templates[e] = mem_wcsdup(u"____");
  EXPECT_EQ(text(tree_, 1, u"abcdefg"), 1);
  EXPECT_EQ(read(tree_, 1), u"abcd");
  EXPECT_EQ(obj(1)->v_length, 4);
  EXPECT_EQ(obj(1)->v_pos, 4);
  EXPECT_EQ(obj(1)->v_step, -1);
  EXPECT_EQ(obj(1)->h_step, -1);
  EXPECT_EQ(text(tree_, 1, std::u16string(u"a\uFFFF123b")), 1);
  EXPECT_EQ(read(tree_, 1), u"ab");
}

// A value with marker sequences keeps them in a block of the field's own,
// freed when the field goes: deleting leaves as many blocks as a plain value.
TEST_F(TextSetters, AMarkedEditValueLeavesNoBlockWhenItsFieldIsDeleted) {
  auto blocks = [] {
    long used = 0, count = 0, free_bytes = 0, free_count = 0;
    EXPECT_EQ(qe_alloc_check(&used, &count, &free_bytes, &free_count, nullptr, nullptr), 0);
    return count;
  };
  auto left_after = [&](int16_t type, const std::u16string& value) {
    const long before = blocks();
    const int32_t n = obj_insert(tree_, type, 0, 40, nullptr, -1, -1);
    EXPECT_EQ(n, 40);
    EXPECT_EQ(text(tree_, n, value), 1);
    EXPECT_EQ(obj_delete(tree_, n, 0), 0);
    return blocks() - before;
  };
  for (int16_t type : {QE_ETEXT, QE_COMBO_BOX}) {
    SCOPED_TRACE(type);
    const long plain = left_after(type, u"ab");
    EXPECT_EQ(left_after(type, std::u16string(u"a\uFFFF123b")), plain);
  }
}

TEST_F(TextSetters, ListLinesAndTheirTables) {
  list_rec& l = rsc().lists[obj(2)->structur];
  l.tab_count = 3;
  l.tabs = static_cast<int32_t*>(qe_calloc(3, 4));
  l.cell_colors = static_cast<int32_t*>(qe_calloc(3, 4));
  for (int k = 0; k < 2; ++k) {
    row_texts(l, k) = static_cast<char16_t**>(qe_calloc(1, sizeof(char16_t*)));
    row_texts(l, k)[0] = mem_wcsdup(k ? u"99" : u"__");
    row_text_count(l, k) = 1;
  }
  struct Case {
    int32_t index;
    const char16_t* text;
    int32_t result, lines;
  } cases[] = {{0, u"a", 1, 1}, {1, u"b", 1, 2}, {3, u"x", -1, 2}, {2, u"c", 1, 3}, {-9999, u"z", 1, 3}, {-2, u"y", -1, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(text(tree_, 2, c.text, c.index), c.result) << c.index;
    EXPECT_EQ(error_word, -1) << c.index;
    EXPECT_EQ(l.line_count, c.lines) << c.index;
  }
  EXPECT_EQ(read(tree_, 2, 2), u"z");
  // The longest line grows with a longer line and stays with a shorter one.
  EXPECT_EQ(l.max_line_chars, 1);
  EXPECT_EQ(text(tree_, 2, u"a longer line", 0), 1);
  EXPECT_EQ(l.max_line_chars, 13);
  EXPECT_EQ(text(tree_, 2, u"short", 0), 1);
  EXPECT_EQ(l.max_line_chars, 13);
  EXPECT_EQ(l.row_template_count, 3);
  EXPECT_EQ(std::u16string(l.row_classes[2]), u"99");
  // Cells: each row its own; removing two middle lines keeps later rows whole.
  for (int32_t i = 0; i < 9; ++i) l.cell_colors[i] = i;
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(text(tree_, 2, u"n", 3 + i), 1);
  EXPECT_EQ(std::vector<int32_t>(l.cell_colors + 9, l.cell_colors + 15), (std::vector<int32_t>{6, 7, 8, 6, 7, 8}));
  l.line_count = 3;
  checked_free(l.lines[3]);
  checked_free(l.lines[4]);
  ASSERT_TRUE(resize_list_tables(&l, 1, 5));
  EXPECT_EQ(std::vector<int32_t>(l.cell_colors, l.cell_colors + 9), (std::vector<int32_t>{0, 1, 2, 6, 7, 8, 6, 7, 8}));
}

// Appends grow the line array and the cell tables by half again when they
// run out of room, not by one line each time: few moves for many lines.
TEST_F(TextSetters, AppendedLinesMoveTheirTablesRarely) {
  list_rec& l = rsc().lists[obj(2)->structur];
  l.tab_count = 2;
  l.tabs = static_cast<int32_t*>(qe_calloc(2, 4));
  l.cell_colors = static_cast<int32_t*>(qe_calloc(2, 4));
  int moves = 0;
  const void* lines = nullptr;
  const void* cells = l.cell_colors;
  for (int32_t i = 0; i < 3000; ++i) {
    ASSERT_EQ(text(tree_, 2, u"a line", i), 1);
    moves += (lines != l.lines) + (cells != l.cell_colors);
    lines = l.lines, cells = l.cell_colors;
  }
  EXPECT_LT(moves, 60);
  EXPECT_EQ(l.line_count, 3000);
  EXPECT_EQ(qe_alloc_check(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

// One column is a table too: its cells copy as values, as wider tables' do.
TEST_F(TextSetters, OneColumnCellsAreValues) {
  list_rec& l = rsc().lists[obj(2)->structur];
  l.tab_count = 1;
  l.tabs = static_cast<int32_t*>(qe_calloc(1, 4));
  l.cell_attrs = static_cast<int32_t*>(qe_calloc(1, 4));
  l.cell_attrs[0] = 0x1234;
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(text(tree_, 2, u"line", i), 1);
  EXPECT_EQ(std::vector<int32_t>(l.cell_attrs, l.cell_attrs + 3), (std::vector<int32_t>{0x1234, 0x1234, 0x1234}));
  l.cell_attrs[1] = 7, l.cell_attrs[2] = 8;
  checked_free(l.lines[1]);
  l.lines[1] = l.lines[2];
  l.line_count = 2;
  ASSERT_TRUE(resize_list_tables(&l, 1, 3));
  EXPECT_EQ(std::vector<int32_t>(l.cell_attrs, l.cell_attrs + 2), (std::vector<int32_t>{0x1234, 8}));
}

// A tree list's view goes before a line changes (a view swapped into the
// list's record gives its selection back first) and is built again; a plain
// text keeps the old line's tree markers in front.
TEST_F(TextSetters, TreeListLinesGoThroughTheirView) {
  list_rec& l = rsc().lists[obj(2)->structur];
  for (const char16_t* line : {u"\x13root", u"\x10\x15leaf", u"\x15" u"end"})
    ASSERT_EQ(text(tree_, 2, line, l.line_count), 1);
  ASSERT_NE(l.marks, nullptr);
  struct Case {
    const char* what;
    bool view, swapped;
    const char16_t* text;
    std::u16string line;
  } cases[] = {
      {"no view: the text as given", false, false, u"new", u"new"},
      {"a view beside the list", true, false, u"new", u"\x10\x15new"},
      {"a view swapped in", true, true, u"new", u"\x10\x15new"},
      {"a text with its own markers", true, false, u"\x12new", u"\x12new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    checked_free(l.lines[1]);
    l.lines[1] = mem_wcsdup(u"\x10\x15leaf");
    l.marks[0] = 0;
    free_list_copy(&l);
    if (c.view) list_build_tree_view(&l);
    if (c.swapped) {
      list_copy_selection(&l, l.tree_view);
      ASSERT_EQ(l.line_count, 2);
      l.marks[0] = 0x2;  // view line 1 is model line 2
    }
    EXPECT_EQ(text(tree_, 2, c.text, 1), 1);
    EXPECT_EQ(l.line_count, 3);
    EXPECT_EQ(std::u16string(l.lines[1]), c.line);
    ASSERT_EQ(l.tree_view != nullptr, c.view);
    if (c.view) {
      EXPECT_EQ(l.tree_view->line_count, c.line[0] == u'\x12' ? 3 : 2);
    }
    EXPECT_EQ(l.marks[0], c.swapped ? 0x4 : 0);
  }
  // A line beyond the list is refused with the view built again.
  EXPECT_EQ(text(tree_, 2, u"x", 9), -1);
  ASSERT_NE(l.tree_view, nullptr);
  EXPECT_EQ(l.tree_view->line_count, 3);  // the last case's line is no longer a child
}

// A window on the stack shows the fixture's tree.
void show_tree(int32_t tree) {
  window_rec w;
  w.tree = find_obj(tree, -1), w.window = 77, w.task = 1, w.resource = current_rsc();
  w.w = 400, w.h = 300;
  window_stack().push_back(w);
}

TEST_F(TextSetters, AValuePlacedWithTheCursorIsDrawnOnce) {
  show_tree(tree_);
  redraw_requests().clear();
  obj_draws_asked = 0;
  EXPECT_EQ(text(tree_, 1, u"abc", int32_t(0x80000002)), 1);
  EXPECT_EQ(read(tree_, 1), u"abc");
  EXPECT_EQ(obj(1)->h_pos, 2);
  EXPECT_EQ(redraw_requests().size() + size_t(obj_draws_asked), 1u);
}

// A new caption over the same parts draws the caption band alone; a first
// caption adds the band and draws the whole object.
TEST_F(TextSetters, ANewCaptionOverTheSamePartsLeavesTheObjectAlone) {
  show_tree(tree_);
  auto caption = [&](int32_t n, const std::u16string& t) { return run(handlers::set_caption, {tree_, n, text_slot(t), 0}); };
  for (int32_t n : {2, 6, 7}) {
    SCOPED_TRACE(n);
    obj(n)->elements = int16_t(obj(n)->elements & ~0x18);
    redraw_requests().clear();
    obj_draws_asked = 0;
    EXPECT_EQ(caption(n, u"first"), 0);
    EXPECT_EQ(redraw_requests().size() + size_t(obj_draws_asked), 1u);
    redraw_requests().clear();
    obj_draws_asked = 0;
    EXPECT_EQ(caption(n, u"second"), 0);
    EXPECT_EQ(std::u16string(rsc().texts[obj(n)->text]), u"second");
    EXPECT_TRUE(redraw_requests().empty());
    EXPECT_EQ(obj_draws_asked, 0);
  }
}

TEST_F(TextSetters, Captions) {
  RscGlobals& g = rsc();
  auto caption = [&](int32_t n, const std::u16string& t) { return run(handlers::set_caption, {tree_, n, text_slot(t, 16), 0}); };
  EXPECT_EQ(caption(2, std::u16string(999, u'c')), 0);
  EXPECT_EQ(std::u16string(g.texts[obj(2)->text]).size(), 999u);
  EXPECT_EQ(caption(2, std::u16string(1000, u'd')), 0);
  EXPECT_EQ(std::u16string(g.texts[obj(2)->text]).size(), 999u);
  EXPECT_EQ(obj(2)->elements & 0x10, 0x10);
  EXPECT_EQ(caption(2, std::u16string(999, u'd')), 0);
  const int32_t label = obj(0)->text;
  EXPECT_EQ(text(tree_, 0, u"label"), 1);
  const int32_t own = obj(2)->text;
  EXPECT_EQ(run(handlers::set_caption, {tree_, 2, 0, 0}), 0);
  EXPECT_EQ(obj(2)->elements & 0x18, 0);
  EXPECT_EQ(obj(2)->text, -1);
  if (obj(0)->text > own) ADD_FAILURE();
  (void)label;
  EXPECT_EQ(caption(8, u"x"), -1);
  EXPECT_EQ(error_word, 0x101c6a02);
  obj(6)->attr |= 0x100000;
  const int32_t pool_caption = obj(6)->text;
  EXPECT_EQ(caption(6, u"x"), 0);
  EXPECT_EQ(obj(6)->text, pool_caption);
  EXPECT_EQ(obj(6)->elements & 0x10, 0);
}

TEST_F(TextSetters, PoolsAndTheCommandLineOfRemoteTasks) {
  ASSERT_GE(obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, 4, "WELCOME", -1, -1), 0);
  EXPECT_EQ(text(QE_TEXT_POOL, 4, u"Hello"), 0);
  EXPECT_EQ(read(QE_TEXT_POOL, 4), u"Hello");
  EXPECT_EQ(text(QE_TEXT_POOL, 5, u"Hello"), -1);
  server_area().entry(1)->pid = 0x1000001;
  EXPECT_EQ(text(-2, -2, u"/bin/true"), -1);
  EXPECT_EQ(error_word & 0xFF, 22);
}

}  // namespace
}  // namespace qe::test
