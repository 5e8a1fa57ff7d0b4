// Keys on a text list in a shown window of the memory display: the moves of
// an editable list, Shift ranges of a multiple selection, what read-only
// lists refuse, the clipboard keys and which keys come back to the client.
#include "server/text/lists/list_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/memory.h"
#include "server/text/edit/clipboard.h"
#include "server/text/lists/list_texts.h"
#include "tests/server/text/lists/list_window.h"

namespace qe::test {
namespace {

constexpr int32_t kLeft = 0x800008, kRight = 0x80000c, kUp = 0x80000b, kDown = 0x800016;
constexpr int32_t kHome = 0x800001, kEnd = 0x800002, kPageDown = 0x8000b3;
constexpr int32_t kCtrl = 0x20000, kShift = 0x40000;
constexpr uint32_t kReadOnly = 0x100;

class ListKeys : public ListWindow {
 protected:
  void TearDown() override {
    list_shift_range() = {};
    ListWindow::TearDown();
  }
  // Line 7 starts with a colour escape; line 8 has 3 characters.
  void editable() {
    static const char16_t escaped[] = {0xFFFF, 1, 2, 3, u'a', u'b', u'c', 0};
    fill({u"zero", u"one", u"two", u"three", u"four", u"five", u"a long line here", escaped, u"abc", u"another long line"});
    list()->event_mode = 3;
    ASSERT_EQ(draw(), 0);
  }
  void at(int32_t line, int32_t col) { rec().current = line, rec().cur_col = col; }
  std::u16string line(int32_t n) { return list_get_line(list(), n); }
  std::vector<std::u16string> lines() {
    std::vector<std::u16string> v;
    for (int32_t i = 0; i < rec().line_count; ++i) v.push_back(line(i));
    return v;
  }
};

TEST_F(ListKeys, MovesOfAnEditableList) {
  editable();
  struct Case {
    const char* what;
    int32_t line, col, key, to_line, to_col;
  } cases[] = {
      {"DOWN on the last line", 9, 2, kDown, 9, 2},
      {"RIGHT at the end of the last line", 9, 17, kRight, 9, 17},
      {"LEFT at the start of the first line", 0, 0, kLeft, 0, 0},
      {"UP on the first line", 0, 2, kUp, 0, 2},
      {"LEFT at 0 goes to the end of the line before", 5, 0, kLeft, 4, 4},
      {"RIGHT at the end goes to the next line's start", 2, 3, kRight, 3, 0},
      {"RIGHT one character", 2, 1, kRight, 2, 2},
      {"UP onto a shorter line ends at its end", 9, 2, kUp, 8, 2},
      {"UP from column 12 to a 3-character line", 9, 12, kUp, 8, 3},
      {"DOWN from column 12 onto an escape and 3 characters", 6, 12, kDown, 7, 3},
      {"DOWN keeps the column", 3, 2, kDown, 4, 2},
      {"END counts no escape", 7, 0, kEnd, 7, 3},
      {"HOME", 6, 9, kHome, 6, 0},
  };
  for (const Case& c : cases) {
    at(c.line, c.col);
    EXPECT_EQ(list_key_input(list(), c.key), 0) << c.what;
    EXPECT_EQ(rec().current, c.to_line) << c.what;
    EXPECT_EQ(rec().cur_col, c.to_col) << c.what;
  }
  at(9, 0);
  EXPECT_EQ(list_key_input(list(), kUp), 0);
  EXPECT_EQ(rec().current, 8);
  at(6, 12);
  EXPECT_EQ(list_key_input(list(), kUp), 0);
  EXPECT_EQ(rec().cur_col, 4) << "\"five\" is shorter than column 12";
}

TEST_F(ListKeys, ShiftDownInMultipleSelectionMarksFromTheAnchor) {
  fill({u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8"});
  list()->event_mode = 2;
  ASSERT_EQ(draw(), 0);
  at(4, 0);
  EXPECT_EQ(list_key_input(list(), kShift | kDown), 0);
  EXPECT_EQ(list_key_input(list(), kShift | kDown), 0);
  std::vector<int32_t> marked;
  for (int32_t i = 0; i < rec().line_count; ++i)
    if (list_line_selected(list(), i)) marked.push_back(i);
  EXPECT_EQ(marked, (std::vector<int32_t>{4, 5, 6}));
  EXPECT_EQ(list_key_input(list(), kDown), 0) << "a plain move ends the range";
  marked.clear();
  for (int32_t i = 0; i < rec().line_count; ++i)
    if (list_line_selected(list(), i)) marked.push_back(i);
  EXPECT_EQ(marked, (std::vector<int32_t>{7}));
}

TEST_F(ListKeys, WithoutMemoryForMarksTheKeyStillMoves) {
  fill({u"0", u"1", u"2"});
  list()->event_mode = 2;
  checked_free(rec().marks);
  rec().marks = nullptr;
  at(0, 0);
  mem_inject_failures(1);
  testing::internal::CaptureStderr();
  const int32_t r = list_key_input(list(), kDown);
  const std::string printed = testing::internal::GetCapturedStderr();
  mem_inject_failures(0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(rec().current, 1);
  EXPECT_NE(printed.find("Sarvint9: calloc(size="), std::string::npos);
}

TEST_F(ListKeys, ReadOnlyListsReportEditKeysButKeepTheirLines) {
  editable();
  list()->handle |= kReadOnly;
  const std::vector<std::u16string> before = lines();
  const int32_t insert_mode = rec().insert_mode;
  for (const int32_t key : {28, 8, 127, 13, int32_t(u'x'), 24, 22, kShift | 28}) {
    at(5, 2);
    rec().sel_start_line = rec().sel_end_line = 5;
    rec().sel_start_col = 1, rec().sel_end_col = 3;  // a range too: it stays
    EXPECT_EQ(list_key_input(list(), key), key & 0xffff) << key;
    EXPECT_EQ(lines(), before) << key;
  }
  EXPECT_EQ(rec().insert_mode, insert_mode);
}

TEST_F(ListKeys, EditKeysChangeAnEditableList) {
  editable();
  rec().insert_mode = 1;
  at(1, 1);
  EXPECT_EQ(list_key_input(list(), u'X'), u'X');
  EXPECT_EQ(line(1), u"oXne");
  EXPECT_EQ(list_key_input(list(), 8), 8);
  EXPECT_EQ(line(1), u"one");
  EXPECT_EQ(list_key_input(list(), 127), 127);
  EXPECT_EQ(line(1), u"oe");
  const int32_t mode = rec().insert_mode;
  EXPECT_EQ(list_key_input(list(), 28), 28);
  EXPECT_NE(rec().insert_mode, mode);
}

TEST_F(ListKeys, CtrlVPastesOverTheSelection) {
  editable();
  rec().insert_mode = 1;
  ltext_select(list(), 1, 0, 1, 2);
  ASSERT_EQ(change_ltext(list(), 22, -1, -1, nullptr), 1) << "\"on\" to the clipboard";
  ltext_select(list(), 2, 1, 2, 3);  // "wo"
  at(2, 3);
  EXPECT_EQ(list_key_input(list(), 22), 22);
  EXPECT_EQ(line(2), u"ton");
  EXPECT_EQ(line(1), u"one") << "copying changed nothing";
}

TEST_F(ListKeys, KeysThatComeBack) {
  fill({u"a", u"b"});
  struct Case {
    int32_t mode, key, back;
  } cases[] = {
      {0, 0x400003 | kCtrl, 0x420003},  // F3 keeps Ctrl
      {0, 0x40000f | kShift, 0x44000f},
      {0, 0x400010 | kCtrl, 0x400010},  // beyond F15
      {0, kCtrl | u'a', u'a'},
      {0, kShift, kShift},  // Shift alone comes back whole: the event procedure reports it as -58
      {2, kShift | u'a', u'a'},
      {2, kCtrl | kDown, 0},  // mode 2 drops Ctrl and moves
      {0, kDown, 0},
      {1, 29, 29},
  };
  for (const Case& c : cases) {
    list()->event_mode = c.mode;
    at(0, 0);
    EXPECT_EQ(list_key_input(list(), c.key), c.back) << std::hex << c.key << " in mode " << c.mode;
  }
}

TEST_F(ListKeys, PageDownStopsAtTheLastLine) {
  std::vector<std::u16string> texts(40, u"row");
  std::vector<const char16_t*> ptrs;
  for (auto& t : texts) ptrs.push_back(t.c_str());
  fill(ptrs);
  list()->event_mode = 1;
  ASSERT_EQ(draw(), 0);
  at(30, 0);
  EXPECT_EQ(list_key_input(list(), kPageDown), 0);
  EXPECT_EQ(rec().current, 39);
  EXPECT_LE(list()->v_pos, 39);
  EXPECT_GT(list()->v_pos + list_visible_rows(list(), area(), false), 39) << "the line shows";
}

}  // namespace
}  // namespace qe::test
