// The model of text lists: lines, selection bits, column geometry, rows under
// a point and clusters, on lists of the object model in this process.
#include "server/text/lists/list_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "server/core/core_tables.h"
#include "server/core/window_stack.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/lists/list_common.h"
#include "server/objects/lists/lists.h"
#include "server/objects/window_areas.h"
#include "server/render/hit_object.h"
#include "server/render/standin_hit_lists.h"
#include "server/objects/object_fonts.h"
#include "server/text/font_cache.h"
#include "server/text/text_output.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

class ListModel : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("model"), 0);
    tree_ = make_tree({QE_L_BOX, QE_L_BOX});
  }
  obj_rec* list(int32_t n = 0) { return find_obj(tree_, n); }
  list_rec& rec(int32_t n = 0) { return rsc().lists[list(n)->structur]; }
  void fill(int32_t count, const char16_t* text = u"line") {
    std::vector<const char16_t*> lines(size_t(count), text);
    ListSource src;
    src.array = lines.data();
    src.count = count;
    ASSERT_EQ(set_list(list(), src, 0, {}, 0), 0);
  }
  void widths(std::vector<int32_t> w, int32_t padding) {
    list_rec& l = rec();
    l.tabs = static_cast<int32_t*>(qe_calloc(long(w.size()), 4));
    for (size_t i = 0; i < w.size(); ++i) l.tabs[i] = w[i];
    l.tab_count = int32_t(w.size());
    l.cell_padding = padding;
  }
  void widths_of_cells() { widths({30, 20}, 4); }
  int32_t tree_ = -1;
};

TEST_F(ListModel, OutOfRangeNumbersGiveNothing) {
  const int32_t bad[] = {-1, -100, 3, 1 << 30};
  // A list without lines, then one with three.
  for (int32_t n : {-1, 0, 1, 5}) {
    EXPECT_EQ(list_get_line(list(1), n), nullptr) << n;
    EXPECT_EQ(list_line_length(list(1), n), 0) << n;
    EXPECT_FALSE(list_line_selected(list(1), n)) << n;
  }
  fill(3, u"abc");
  rec().marks = static_cast<uint8_t*>(qe_calloc(1, 1));
  list()->event_mode = 2;
  for (int32_t n : bad) {
    EXPECT_EQ(list_get_line(list(), n), nullptr) << n;
    bitset_put(list(), n, 1);
    bitset_put(list(), n, -1);
    EXPECT_FALSE(list_line_selected(list(), n)) << n;
  }
  EXPECT_EQ(rec().marks[0], 0);
  EXPECT_EQ(list_line_length(list(), 2), 3);
  QeRect area{0, 0, 200, 100};
  int32_t w = 7;
  EXPECT_EQ(list_column_x(list(), area, 0, &w), -1);  // no columns
  EXPECT_EQ(w, 0);
  EXPECT_EQ(list_column_layout(list(), area), nullptr);
  bitset_put(static_cast<uint8_t*>(nullptr), 3, 1);  // no set: nothing
  // Positions: no line, no position; the line under a point is still told.
  for (int32_t n : bad) {
    int32_t column = 5;
    EXPECT_EQ(list_column_at(list(), nullptr, n, 10, &column), -1) << n;
    EXPECT_EQ(column, -1) << n;
  }
  for (int32_t n : {-1, 0, 1}) EXPECT_EQ(list_column_at(list(1), nullptr, n, 10, nullptr), -1) << n;
  int32_t line = 0, column = 0;
  EXPECT_EQ(list_hit_test(nullptr, 5, 5, &line, &column, list(1), area), 1);
  EXPECT_GE(line, 0);
  EXPECT_EQ(column, -1);  // no such line
  rec().current = 7;
  EXPECT_EQ(list_cursor_column(list(), &column), 0);
  EXPECT_EQ(list_cursor_column(list(1), nullptr), 0);
  EXPECT_EQ(text_index_at_x(nullptr, 3, false), -1);
  EXPECT_EQ(text_prefix_width(nullptr, 3), 0);
  EXPECT_EQ(text_prefix_width(u"abc", -2), 0);
}

// Pixels to characters and back on a plain list and a table; W(s) is the
// width of s in the list's font.
TEST_F(ListModel, CharacterPositionsUnderX) {
  fill(3, u"ab\tcd");
  const FontState before = font_state();
  ASSERT_GE(select_obj_font(list(), -1, -1), 0);
  auto W = [](const char16_t* s) { return measure_text(s, -1, 1); };
  const int32_t a = W(u"a"), c = W(u"c"), ab = W(u"ab"), abtc = W(u"ab\tc"), all = W(u"ab\tcd"), cw = list_x_width(list());
  ASSERT_GT(a, 0);
  struct Case {
    int32_t x;
    bool stop_at_tab;
    int32_t index;
  };
  const Case cases[] = {
      {0, false, 0}, {a, false, 0}, {a + 1, false, 1}, {ab + 1, false, 2}, {abtc + 1, false, 4},
      {all + 1, false, -1}, {abtc, true, -1}, {a + 1, true, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text_index_at_x(u"ab\tcd", c.x, c.stop_at_tab), c.index) << c.x << (c.stop_at_tab ? " to the TAB" : "");
  const int32_t widths[][2] = {{0, 0}, {2, ab}, {5, all}, {99, all}};
  for (const auto& w : widths) EXPECT_EQ(text_prefix_width(u"ab\tcd", w[0]), w[1]) << w[0];
  restore_font_state(before);

  // A plain list: the margin of one "x", then the line.
  int32_t column = -7;
  EXPECT_EQ(list_column_at(list(), nullptr, 1, cw + a + 1, &column), 1);
  EXPECT_EQ(column, 0);
  list()->elements = 0x800;  // a horizontal bar: the view starts two steps in
  list()->h_pos = 2;
  list()->h_step = int16_t(a);
  EXPECT_EQ(list_column_at(list(), nullptr, 1, cw - a + 1, nullptr), 1);
  list()->elements = 0;
  list()->h_pos = 0;

  // A table of 30 + 4 and 20 + 4 pixels: the second cell's text starts at 36.
  widths_of_cells();
  const QeRect area{0, 0, 200, 100};
  list_column* layout = list_column_layout(list(), area);
  ASSERT_NE(layout, nullptr);
  const struct {
    int32_t x, index, column;
  } cells[] = {{36 + c + 1, 1, 1}, {2, 0, 0}, {34 + 24, -1, -1}, {150, -1, -1}};
  for (const auto& k : cells) {
    column = -7;
    EXPECT_EQ(list_column_at(list(), layout, 0, k.x, &column), k.index) << k.x;
    EXPECT_EQ(column, k.column) << k.x;
  }
  EXPECT_EQ(list_column_at(list(), nullptr, 0, 2, nullptr), -1) << "a table needs its layout";
  checked_free(layout);
}

// The line and column under a point, and the cursor's display column.
TEST_F(ListModel, HitTestAndCursorColumn) {
  fill(3, u"a\tbc");
  const int32_t lh = obj_line_height(list()), cw = list_x_width(list());
  const FontState before = font_state();
  ASSERT_GE(select_obj_font(list(), -1, -1), 0);
  const int32_t a = measure_text(u"a", -1, 1);
  restore_font_state(before);
  const QeRect area{10, 20, 200, 5 * lh};
  const int32_t top = area.y + area.h - 1;
  struct Case {
    const char* what;
    int32_t px, py, mode, v_pos;
    int32_t inside, line, column;
  };
  const Case cases[] = {
      {"first row, left margin", 10 + cw, top, 0, 0, 1, 0, 0},
      {"second character", 10 + cw + a + 1, top, 0, 0, 1, 0, 1},
      {"third row after scrolling", 10 + cw, top - 2 * lh, 0, 1, 1, 3, -1},
      {"above the area", 10 + cw, top + 1, 0, 0, 0, -1, -1},
      {"mode 3 stops at the last line", 10 + cw, area.y, 3, 0, 1, 2, 0},
      {"past the end of the text", 209, top, 0, 0, 1, 0, 4},
  };
  for (const Case& c : cases) {
    list()->event_mode = uint8_t(c.mode);
    list()->v_pos = c.v_pos;
    int32_t line = -7, column = -7;
    EXPECT_EQ(list_hit_test(nullptr, c.px, c.py, &line, &column, list(), area), c.inside) << c.what;
    EXPECT_EQ(line, c.line) << c.what;
    EXPECT_EQ(column, c.column) << c.what;
  }
  list()->event_mode = 0;
  list()->v_pos = 0;

  // The cursor: TABs go to the next stop of eight, or of the list's own width.
  struct Cursor {
    int32_t line, col, tab, column;
  };
  const Cursor cursors[] = {{1, 0, 0, 0}, {1, 1, 0, 1}, {1, 3, 0, 9}, {1, 99, 0, 10}, {1, 3, 4, 5}, {-1, 2, 0, 0}};
  for (const Cursor& c : cursors) {
    rec().current = c.line;
    rec().cur_col = c.col;
    list()->position = int8_t(c.tab);
    EXPECT_EQ(list_cursor_column(list(), nullptr), c.column) << c.col << " tab " << c.tab;
  }
  widths_of_cells();
  rec().current = 0;
  rec().cur_col = 1;
  int32_t cell = -1;
  EXPECT_EQ(list_cursor_column(list(), &cell), 0);
  EXPECT_EQ(cell, 1);
}

TEST_F(ListModel, SelectionFollowsTheMode) {
  fill(10);
  rec().current = 4;
  list()->event_mode = 1;
  std::vector<int32_t> selected;
  for (int32_t n = 0; n < 10; ++n)
    if (list_line_selected(list(), n)) selected.push_back(n);
  EXPECT_EQ(selected, std::vector<int32_t>{4});  // mode 1 without marks: the current line

  rec().marks = static_cast<uint8_t*>(qe_calloc(2, 1));
  list()->event_mode = 2;
  bitset_put(list(), 9, 1);
  bitset_put(list(), 2, 1);
  bitset_put(list(), 2, -1);  // inverted back
  bitset_put(list(), 8, -1);
  selected.clear();
  for (int32_t n = 0; n < 10; ++n)
    if (list_line_selected(list(), n)) selected.push_back(n);
  EXPECT_EQ(selected, (std::vector<int32_t>{8, 9}));
  EXPECT_EQ(rec().marks[1], 0x3);
}

TEST_F(ListModel, IndexMapOfATreeView) {
  list_rec view{};
  EXPECT_EQ(list_map_index(&view, 5), 5);  // no map: unchanged
  int32_t map[3] = {0, 4, 7};
  view.index_map = map;
  view.line_count = 3;
  const int32_t cases[][2] = {{0, 0}, {1, 4}, {2, 7}, {3, -1}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(list_map_index(&view, c[0]), c[1]) << c[0];

  // Reported and shown lines: the model holds a smaller view between
  // interactions; swapped in, the view holds the model.
  list_rec model{};
  int32_t back[8] = {0, -1, -1, -1, 1, -1, -1, 2};
  model.line_count = 8, model.index_map = back, model.tree_view = &view;
  struct Line {
    const char* what;
    const list_rec* record;
    int32_t n, reported, shown;
  };
  list_rec sorted{};
  int32_t order[2] = {1, 0};
  sorted.line_count = 2, sorted.index_map = order;
  const Line lines[] = {
      {"model, its own line", &model, 4, 4, -1},   {"model, view row 1", &model, 1, 1, 4},
      {"a sorted list", &sorted, 0, 1, 1},          {"past the view", &model, 3, 3, -1},
  };
  for (const Line& c : lines) {
    EXPECT_EQ(list_reported_line(c.record, c.n), c.reported) << c.what;
    EXPECT_EQ(list_row_line(c.record, c.n), c.shown) << c.what;
  }
  // Swapped in: the record in the object is the view.
  view.tree_view = &model;
  view.list_flags |= kListIsView;
  EXPECT_EQ(list_reported_line(&view, 2), 7);
  EXPECT_EQ(list_row_line(&view, 1), 4);
}

TEST_F(ListModel, ColumnGeometry) {
  struct Case {
    const char* what;
    uint32_t handle;
    std::vector<int32_t> widths;
    int32_t padding;
    std::vector<int32_t> x, w;
  };
  const Case cases[] = {
      {"proportional, the negative takes the rest", kHandleProportionalCols, {30, 20, -1}, 0, {0, 60, 100}, {60, 40, 100}},
      {"pixels with padding", 0, {30, 20}, 4, {0, 34}, {34, 24}},
      {"pixels, a negative width takes the rest", 0, {30, -1}, 4, {0, 34}, {34, 166}},
      {"pixels, a zero width", 0, {30, 0, 10}, 0, {0, 30, 30}, {30, 0, 10}},
      {"negative padding counts nothing", 0, {30, 20}, -5, {0, 30}, {30, 20}},
  };
  const QeRect area{10, 10, 200, 100};
  for (const Case& c : cases) {
    widths(c.widths, c.padding);
    list()->handle = c.handle;
    for (size_t i = 0; i < c.x.size(); ++i) {
      int32_t w = -7;
      EXPECT_EQ(list_column_x(list(), area, int32_t(i), &w), c.x[i]) << c.what << " column " << i;
      EXPECT_EQ(w, c.w[i]) << c.what << " column " << i;
    }
    EXPECT_EQ(list_column_x(list(), area, int32_t(c.x.size()), nullptr), -1) << c.what;
    list_column* layout = list_column_layout(list(), area);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout[c.x.size() - 1].x, c.x.back()) << c.what;
    EXPECT_EQ(layout[c.x.size()].width, 0) << c.what;  // the terminator
    EXPECT_EQ(layout[0].text_x, std::max(c.padding, 0) / 2) << c.what;
    checked_free(layout);
    checked_free(rec().tabs);
    rec().tabs = nullptr;
  }
}

TEST_F(ListModel, ZoomStretchesPixelColumns) {
  widths({30, 20}, 0);
  list()->zoom = 20000;
  int32_t w = 0;
  EXPECT_EQ(list_column_x(list(), {0, 0, 400, 100}, 1, &w), 60);
  EXPECT_EQ(w, 40);
  list()->attr |= 0x80;  // fixed: not zoomed
  EXPECT_EQ(list_column_x(list(), {0, 0, 400, 100}, 1, &w), 30);
}

TEST_F(ListModel, RowsAndScrollRange) {
  fill(3);
  const int32_t lh = obj_line_height(list());
  ASSERT_GT(lh, 0);
  const QeRect ten{0, 0, 100, 10 * lh}, partial{0, 0, 100, 10 * lh + lh / 2};
  EXPECT_EQ(list_visible_rows(list(), ten, true), 10);
  EXPECT_EQ(list_visible_rows(list(), partial, false), 10);
  EXPECT_EQ(list_visible_rows(list(), partial, true), 11);
  list()->event_mode = 3;
  EXPECT_EQ(list_visible_rows(list(), partial, true), 10);  // mode 3 counts whole rows
  list()->event_mode = 0;
  EXPECT_EQ(list_max_top_line(list(), ten), -7);
  EXPECT_EQ(list()->v_length, -7);
  fill(25);
  EXPECT_EQ(list_max_top_line(list(), ten), 15);
}

TEST_F(ListModel, ScrollRange) {
  if (!core_tables().design_styles) {
    init_core_tables();
    std::memset(core_tables().design_styles, 0, kDesignStyleCount * sizeof(design_style));
  }
  obj_rec* o = list();
  o->design = 0;
  o->width = 200;
  o->height = 10 * obj_line_height(o) + 40;
  auto work = [&] {
    area_rec a;
    std::memset(&a, -1, sizeof a);
    EXPECT_EQ(calc_obj_work_area(o, &a, 0, 0), 0);
    return a.rect[kAreaClient];
  };
  struct Case {
    const char* what;
    int32_t lines, max_chars, v_pos, h_pos;
    uint32_t attr;
    bool vertical, horizontal;
    int32_t v_length_max, v_pos_after;
  };
  const Case cases[] = {
      {"few lines fit", 3, 0, 2, 0, 0, false, false, 0, 0},
      {"many lines take a bar", 60, 0, 200, 0, 0, true, false, 60, -1},
      {"a wide line takes both bars", 60, 500, 10, 7, 0, true, true, 60, 10},
      {"fixed bars stay", 60, 500, 10, 7, 0x80, false, false, 60, 10},
  };
  for (const Case& c : cases) {
    fill(c.lines);
    rec().max_line_chars = c.max_chars;
    o->attr = c.attr;
    o->elements = 0;
    o->v_pos = c.v_pos;
    o->h_pos = int16_t(c.h_pos);
    QeRect area = work();
    list_update_scroll(o, &area, nullptr, 0);
    EXPECT_EQ((o->elements & 0x1c0) != 0, c.vertical) << c.what;
    EXPECT_EQ((o->elements & 0xe00) != 0, c.horizontal) << c.what;
    const QeRect now = work();
    EXPECT_EQ(area.w, now.w) << c.what << ": the area follows the bars";
    EXPECT_EQ(area.h, now.h) << c.what;
    EXPECT_GE(o->v_length, 0) << c.what;
    EXPECT_LE(o->v_length, c.v_length_max) << c.what;
    EXPECT_EQ(o->v_length, std::max(0, c.lines - list_visible_rows(o, area, false))) << c.what;
    EXPECT_EQ(o->v_pos, c.v_pos_after < 0 ? o->v_length : c.v_pos_after) << c.what;
    EXPECT_GE(o->h_pos, 0) << c.what;
    EXPECT_LE(o->h_pos, std::max<int32_t>(o->h_length, 0)) << c.what;
    if (c.max_chars == 0) {
      EXPECT_EQ(o->h_pos, 0) << c.what;
    }
  }
}

TEST_F(ListModel, RowUnderAPoint) {
  fill(20);
  const int32_t lh = obj_line_height(list());
  const QeRect area{10, 100, 80, 5 * lh};  // the top row is y = 100 + 5 * lh - 1
  const int32_t top = area.y + area.h - 1;
  struct Case {
    int32_t px, py, first, line;
  };
  const Case cases[] = {
      {10, top, 0, 0},          {89, top - lh + 1, 0, 0}, {50, top - lh, 0, 1},  {50, area.y, 0, 4},
      {50, top, 18, 18},        {50, top - lh, 19, -1},   {9, top, 0, -1},       {90, top, 0, -1},
      {50, top + 1, 0, -1},     {50, area.y - 1, 0, -1},
  };
  for (const Case& c : cases) {
    QeRect cell{};
    EXPECT_EQ(list_row_at(area, 20, c.first, list(), &cell, c.px, c.py), c.line) << c.px << "," << c.py;
    if (c.line < 0) {
      EXPECT_EQ(cell.w, -1);
    } else {
      EXPECT_LE(cell.y, c.py);
      EXPECT_GT(cell.y + cell.h, c.py);
      EXPECT_EQ(cell.h, lh);
    }
  }
}

// A press on a list in a window answers the line under it; a tree list's
// view row answers its model line.
TEST_F(ListModel, PressedLineOfAWindow) {
  if (!core_tables().design_styles) {
    init_core_tables();
    std::memset(core_tables().design_styles, 0, kDesignStyleCount * sizeof(design_style));
  }
  fill(20);
  obj_rec* o = list();
  const int32_t lh = obj_line_height(o);
  o->design = 0;
  o->elements = 0;
  o->x = 10, o->y = 20, o->width = 100, o->height = 5 * lh + 20;
  o->v_pos = 3;
  o->refer_to_obj = -1;
  list(1)->x = 500;  // the other list lies elsewhere
  obj_rec* head = tree_head(o);
  head->width = 300, head->height = 300;
  window_rec w;
  w.tree = head;
  list_rec view{};
  int32_t map[3] = {0, 2, 5};
  view.index_map = map;
  view.line_count = 3;
  area_rec a;
  std::memset(&a, -1, sizeof a);
  ASSERT_EQ(calc_obj_work_area(o, &a, 0, 0), 0);
  const QeRect work = a.rect[kAreaClient];  // inside the list's frame
  ASSERT_GE(work.h, 3 * lh);
  const int32_t top = work.y + work.h - 1, left = work.x, right = work.x + work.w - 1;
  struct Case {
    bool tree;
    int32_t x, y, line;
  };
  const Case cases[] = {
      {false, left, top, 3},       {false, left, top - lh, 4},        {false, right, top - 2 * lh, 5},
      {false, left - 1, top, -1},  {false, left, top + 1, -1},        {true, left, top, 0},
      {true, left, top - 2 * lh, 5}, {true, left, top - 3 * lh, -1},
  };
  for (const Case& c : cases) {
    rec().tree_view = c.tree ? &view : nullptr;
    o->v_pos = c.tree ? 0 : 3;
    last_press_position() = {c.x, c.y};
    int32_t object = 77, element = 77;
    EXPECT_EQ(hit_object(&w, &object, &element, kHitAny), 1) << c.x << "," << c.y;
    EXPECT_EQ(object, 0);
    EXPECT_EQ(element, c.line) << c.tree << " " << c.x << "," << c.y;
  }
  rec().tree_view = nullptr;
}

TEST(ListText, ColumnsToIndexes) {
  struct Case {
    const char16_t* text;
    int32_t count, field, index;
  };
  const Case cases[] = {
      {u"abcdef", 3, -1, 3},
      {u"a\tbc", 8, -1, 2},            // the TAB reaches column 8
      {u"a\tbc", 9, -1, 3},
      {u"\xFFFF\x1\x2\x3xy", 1, -1, 5},  // an escape takes no column
      {u"ab\tcd\tef", 1, 1, 4},
      {u"ab\tc\x11" u"d", 1, 1, 5},      // control codes count no position
      {u"ab", 9, 2, 2},                  // past the fields: the end
      {nullptr, 3, -1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text_column_to_index(reinterpret_cast<const qe_wchar*>(c.text), c.count, c.field), c.index)
        << c.count << "/" << c.field;
}

TEST(ListText, ClusterStart) {
  // क्ष (ka virama ssa) + ि : one cluster of four units after "ab".
  const char16_t conjunct[] = u"ab\x0915\x094D\x0937\x093F" u"c";
  const char16_t marks[] = u"xe\x0301\x0302z";
  // An explicit half form: the joiner stays with it, the next consonant starts anew.
  const char16_t joined[] = u"\x0915\x094D\x200D\x0937";
  struct Case {
    const char16_t* text;
    int32_t position, start;
  };
  const Case cases[] = {
      {conjunct, 0, 0}, {conjunct, 2, 2}, {conjunct, 3, 2}, {conjunct, 4, 2}, {conjunct, 5, 2}, {conjunct, 6, 6},
      {marks, 2, 1},    {marks, 3, 1},    {marks, 4, 4},    {joined, 2, 0},   {joined, 3, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cluster_start(reinterpret_cast<const qe_wchar*>(c.text), c.position), c.start)
        << c.position << " in text of " << int(c.text[0]);
  EXPECT_EQ(cluster_start(nullptr, 4), 0);
}

}  // namespace
}  // namespace qe::test
