// The cells of an editable table: which may be current, the moves of the
// navigation keys between them, the keys a table in cell mode swallows, and
// the TAB fields a cell editor starts from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/text/lists/list_keys.h"
#include "tests/server/text/lists/list_window.h"

namespace qe::test {
namespace {

constexpr int32_t kLeft = 0x800008, kRight = 0x80000c, kUp = 0x80000b, kDown = 0x800016;
constexpr int32_t kPageUp = 0x800089, kPageDown = 0x8000b3;

class Cells : public ListWindow {
 protected:
  // Four rows of three columns, the middle one `middle` pixels wide.
  void table(int32_t middle = 60) {
    fill({u"a\tb\tc", u"d\te\tf", u"g\th\ti", u"j\tk\tl"});
    columns({60, middle, 60});
    list()->event_mode = 3;
  }
  void attrs(std::vector<int32_t> values) {
    list_rec& l = rec();
    checked_free(l.cell_attrs);
    l.cell_attrs = static_cast<int32_t*>(qe_calloc(long(values.size()), sizeof(int32_t)));
    std::copy(values.begin(), values.end(), l.cell_attrs);
  }
  void at(int32_t col, int32_t line) { rec().cur_col = col, rec().current = line; }
};

TEST_F(Cells, FocusableCells) {
  table();
  EXPECT_TRUE(list_cell_focusable(list(), 1, 99)) << "without attributes every cell";
  EXPECT_TRUE(list_cell_focusable(list(), -1, 0));
  EXPECT_FALSE(list_cell_focusable(list(), 3, 0)) << "past the columns";
  attrs({-1, 0, 1, 8, 0x1000000, 0x1000001, 0, 0, 0, 2, 4, 0x10});
  const bool expected[4][3] = {{true, false, true}, {true, false, true}, {false, false, false}, {false, false, false}};
  for (int32_t line = 0; line < 4; ++line)
    for (int32_t col = 0; col < 3; ++col)
      EXPECT_EQ(list_cell_focusable(list(), col, line), expected[line][col]) << col << "," << line;
  EXPECT_FALSE(list_cell_focusable(list(), 0, 4)) << "a line beyond the attributes";
  EXPECT_FALSE(list_cell_focusable(list(), -1, 0));
  at(2, 1);
  EXPECT_TRUE(list_cell_is_edited(list(), 2, 1));
  EXPECT_FALSE(list_cell_is_edited(list(), 1, 1)) << "not the current cell";
  list()->event_mode = 2;
  EXPECT_FALSE(list_cell_is_edited(list(), 2, 1)) << "not in mode 3";
}

TEST_F(Cells, Navigation) {
  struct Case {
    const char* what;
    int32_t middle;                  // width of the middle column
    std::vector<int32_t> attrs;      // empty: none
    int32_t col, line, key;          // from
    int32_t result, to_col, to_line;
  } cases[] = {
      {"RIGHT to the next cell", 60, {}, 0, 0, kRight, 1, 1, 0},
      {"RIGHT wraps to the next row", 60, {}, 2, 0, kRight, 1, 0, 1},
      {"RIGHT in the last cell", 60, {}, 2, 3, kRight, -1, 2, 3},
      {"LEFT wraps to the row above", 60, {}, 0, 2, kLeft, 1, 2, 1},
      {"LEFT in the first cell", 60, {}, 0, 0, kLeft, -1, 0, 0},
      {"UP without attributes", 60, {}, 1, 2, kUp, 1, 1, 1},
      {"DOWN on the last row", 60, {}, 1, 3, kDown, -1, 1, 3},
      {"RIGHT skips a width-0 column", 0, {}, 0, 0, kRight, 1, 2, 0},
      {"LEFT skips a width-0 column", 0, {}, 2, 0, kLeft, 1, 0, 0},
      {"a width-0 last column is kept", 60, {}, 1, 0, kRight, 1, 2, 0},
      {"DOWN skips a row of zeros", 60, {1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1}, 1, 0, kDown, 1, 1, 2},
      {"UP skips a row of zeros", 60, {1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1}, 1, 2, kUp, 1, 1, 0},
      {"DOWN finds nothing below", 60, {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}, 0, 1, kDown, -1, 0, 1},
      {"RIGHT in the last focusable cell", 60, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}, 0, 3, kRight, -1, 0, 3},
      {"PAGEDOWN keeps a focusable cell", 60, {}, 1, 1, kPageDown, 1, 1, 1},
      {"PAGEUP moves off an unfocusable one", 60, {1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1}, 1, 1, kPageUp, 1, 1, 0},
  };
  for (const Case& c : cases) {
    table(c.middle);
    if (c.what == std::string("a width-0 last column is kept")) columns({60, 60, 0});
    attrs(c.attrs);
    if (c.attrs.empty()) checked_free(rec().cell_attrs), rec().cell_attrs = nullptr;
    int32_t col = c.col, line = c.line;
    EXPECT_EQ(list_cell_navigate(list(), c.key, &col, &line), c.result) << c.what;
    EXPECT_EQ(col, c.to_col) << c.what;
    EXPECT_EQ(line, c.to_line) << c.what;
  }
}

TEST_F(Cells, NoTableInCellModeNavigatesNothing) {
  table();
  int32_t col = 0, line = 0;
  list()->event_mode = 2;
  EXPECT_EQ(list_cell_navigate(list(), kRight, &col, &line), 0);
  list()->event_mode = 3;
  columns({});
  EXPECT_EQ(list_cell_navigate(list(), kRight, &col, &line), 0);
  EXPECT_EQ(col, 0);
}

TEST_F(Cells, KeysOfATableInCellMode) {
  table();
  attrs({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0});
  ASSERT_EQ(draw(), 0);
  at(1, 3);
  EXPECT_EQ(list_key_input(list(), kRight), 0) << "no next cell: swallowed";
  EXPECT_EQ(rec().cur_col, 1);
  EXPECT_EQ(rec().current, 3);
  EXPECT_EQ(list_key_input(list(), kUp), 0);
  EXPECT_EQ(rec().current, 2);
  at(0, 0);
  EXPECT_EQ(list_key_input(list(), kLeft), 0) << "nothing before: column 0 stays";
  EXPECT_EQ(rec().cur_col, 0);
  EXPECT_EQ(list_key_input(list(), u'x'), u'x') << "typing goes back to the client";
  EXPECT_EQ(std::u16string(list_get_line(list(), 0)), u"a\tb\tc");
  EXPECT_EQ(list_key_input(list(), 0x800001), 0x800001) << "HOME too";
}

TEST_F(Cells, TabFields) {
  const char16_t escaped[] = {u'a', u'\t', 0xFFFF, u'\t', 2, 3, u'b', u'\t', u'c', 0};
  struct Case {
    int32_t n;
    std::u16string field;
  } cases[] = {
      {0, u"a"}, {1, std::u16string{0xFFFF, u'\t', 2, 3, u'b'}}, {2, u"c"}, {3, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(tab_field_copy(escaped, c.n, u'_'), c.field) << c.n;
  EXPECT_EQ(tab_field_copy(nullptr, 0, u'_'), std::u16string(100, u'_'));
  EXPECT_EQ(tab_field_copy(nullptr, 4, u'x'), std::u16string(100, u'x'));
}

}  // namespace
}  // namespace qe::test
