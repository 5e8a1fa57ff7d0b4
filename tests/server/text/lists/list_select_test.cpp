// Range selection and mark clearing of text lists: the marks, the character
// range of plain lists, the rows redrawn and the scroll hints.
#include <gtest/gtest.h>

#include <vector>

#include "library/core/heap.h"
#include "server/core/event_queue.h"
#include "server/core/standin_recording.h"
#include "tests/server/held_keys.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/lists/lists.h"
#include "server/text/lists/list_model.h"
#include "tests/server/text/lists/list_window.h"
#include "tests/server/win32/fon_file.h"

namespace qe::test {
namespace {

constexpr uint32_t kForcePlain = 1u << 24, kForceShift = 2u << 24, kUnits = 0x80000000u;

const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new InstallDir);

// The list in a window: the rows a change redraws are the rows it repaints.
class ListSelect : public ListWindow {
 protected:
  void SetUp() override {
    ListWindow::SetUp();
    fill(std::vector<const char16_t*>(30, u"a\tbc"));
    rec().marks = static_cast<uint8_t*>(qe_calloc(30 / 8 + 1, 1));
    list()->event_mode = 2;
    area_ = {0, 0, 100, 10 * obj_line_height(list())};
    ASSERT_GE(area().h, area_.h) << "the ten rows show";
    ASSERT_EQ(draw(), 0);
    clear_redrawn();
    hold_select_modifier(1);
  }
  void TearDown() override {
    hold_select_modifier(1);
    list_drag_snapshot() = {};
    ListWindow::TearDown();
  }
  void clear_redrawn() { paint(area()); }
  std::vector<int32_t> marked() {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < rec().line_count; ++i)
      if (list_line_selected(list(), i)) v.push_back(i);
    return v;
  }
  void mark(std::vector<int32_t> lines) {
    for (int32_t i : lines) bitset_put(list(), i, 1);
  }
  std::vector<int32_t> redrawn() {
    std::vector<int32_t> v;
    for (int32_t row : repainted_rows()) v.push_back(row + list()->v_pos);
    clear_redrawn();
    return v;
  }
  QeRect area_{};
};

using Lines = std::vector<int32_t>;

TEST_F(ListSelect, MultipleSelectionFollowsTheModifier) {
  struct Case {
    const char* what;
    int32_t keyboard;
    uint32_t word;
    int32_t anchor, line;
    Lines before, after, redrawn;
  };
  const Case cases[] = {
      {"forced Shift adds the range", 1, kForceShift, 2, 5, {8}, {2, 3, 4, 5, 8}, {2, 3, 4, 5}},
      {"forced plain clears everything", 2, kForcePlain, 5, 2, {3, 8, 20}, {}, {3, 8}},
      {"plain sets the range alone", 1, 1, 3, 4, {1, 20}, {3, 4}, {1, 3, 4}},
      {"plain with value 0 clears the range", 1, 0, 3, 4, {1, 3, 4, 20}, {}, {1, 3, 4}},
      {"Shift keeps the lines outside", 2, 1, 4, 3, {1, 20}, {1, 3, 4, 20}, {3, 4}},
  };
  for (const Case& c : cases) {
    list_clear_marks(list(), area_, 0, -1);
    mark(c.before);
    clear_redrawn();
    hold_select_modifier(c.keyboard);
    event_position() = {};
    EXPECT_EQ(list_select_range(list(), area_, c.line, 0, c.word, 10, c.anchor, 0), 0) << c.what;
    EXPECT_EQ(marked(), c.after) << c.what;
    EXPECT_EQ(redrawn(), c.redrawn) << c.what << ": changed visible rows only";
    if (c.word & 0x7fffffff & ~(1u << 24)) {
      EXPECT_EQ(event_position().y1, std::min(c.anchor, c.line)) << c.what;
      EXPECT_EQ(event_position().y2, std::max(c.anchor, c.line)) << c.what;
    }
  }
}

TEST_F(ListSelect, ModifierFromTheHeldKeys) {
  struct Case {
    bool shift, ctrl;
    int32_t modifier;
  };
  const Case cases[] = {{false, false, 1}, {true, false, 2}, {false, true, 3}, {true, true, 2}};
  for (const Case& c : cases) {
    hold_keys(c.shift, c.ctrl);
    EXPECT_EQ(get_select_modifier(), c.modifier) << "Shift " << c.shift << ", Ctrl " << c.ctrl;
  }
  hold_keys(false, false);
}

TEST_F(ListSelect, CtrlDragBackOverItsStartRestoresTheSnapshot) {
  mark({1, 3, 25});
  list_take_snapshot(list());
  hold_select_modifier(3);
  ASSERT_EQ(list_select_range(list(), area_, 4, 0, 1, 10, 2, 0), 0);
  EXPECT_EQ(marked(), (Lines{1, 2, 4, 25}));  // the range inverted
  ASSERT_EQ(list_select_range(list(), area_, 2, 0, 1, 10, 2, 0), 0);
  EXPECT_EQ(marked(), (Lines{1, 3, 25}));
}

TEST_F(ListSelect, ScrollHintsAndBadLines) {
  list()->v_pos = 5;
  struct Case {
    int32_t lines, line, answer;
  };
  const Case cases[] = {
      {30, 5, -13}, {30, 14, -14}, {30, 20, -14}, {30, 8, 0}, {15, 14, 0}, {30, 30, -1}, {30, -1, -1},
  };
  for (const Case& c : cases) {
    rec().line_count = c.lines;  // fewer lines shown; the texts stay
    EXPECT_EQ(list_select_range(list(), area_, c.line, 0, kForceShift, 10, c.line < 0 ? 0 : c.line, 0), c.answer)
        << c.lines << " lines, line " << c.line;
  }
  rec().line_count = 30;
  EXPECT_EQ(list_select_range(list(), area_, 3, 0, kForceShift, 10, 40, 0), -1);  // bad anchor
  EXPECT_EQ(marked(), (Lines{5, 8, 14, 20}));
}

TEST_F(ListSelect, PlainListsSelectACharacterRange) {
  list()->event_mode = 3;
  struct Case {
    const char* what;
    uint32_t word;
    int32_t line, column, anchor_line, anchor_col;
    int32_t start_line, start_col, end_line, end_col;
  };
  const Case cases[] = {
      {"display columns become units; ordered", 1, 1, 1, 4, 9, 1, 1, 4, 3},
      {"one line: the smaller column first", 1, 2, 9, 2, 1, 2, 1, 2, 3},
      {"unit positions as given", 1 | kUnits, 6, 2, 3, 1, 3, 1, 6, 2},
      {"value 0 clears", 0, 6, 2, 3, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    list_select_range(list(), area_, c.line, c.column, c.word, 10, c.anchor_line, c.anchor_col);
    const list_rec& l = rec();
    EXPECT_EQ((Lines{l.sel_start_line, l.sel_start_col, l.sel_end_line, l.sel_end_col}),
              (Lines{c.start_line, c.start_col, c.end_line, c.end_col}))
        << c.what;
  }
  // From lines 3..6 to 4..6: line 3 leaves, 4 becomes the start, 6 keeps its end.
  list_select_range(list(), area_, 6, 2, 1 | kUnits, 10, 3, 1);
  clear_redrawn();
  list_select_range(list(), area_, 6, 2, 1 | kUnits, 10, 4, 1);
  const Lines again = redrawn();
  EXPECT_EQ(again.front(), 3);
  EXPECT_EQ(std::count(again.begin(), again.end(), 5), 0);
  EXPECT_TRUE(marked().empty());  // the line marks stay untouched
}

TEST_F(ListSelect, ClearingKeepsOneLine) {
  mark({0, 4, 9, 12});
  list_clear_marks(list(), area_, kRedrawOnly, -1);
  EXPECT_EQ(marked(), (Lines{0, 4, 9, 12}));
  EXPECT_EQ(redrawn(), (Lines{0, 4, 9}));  // the visible rows
  list_clear_marks(list(), area_, 0, 4);
  EXPECT_EQ(marked(), Lines{4});
  list()->event_mode = 1;
  mark({7});  // mode 1 redraws nothing
  clear_redrawn();
  list_clear_marks(list(), area_, 0, -1);
  EXPECT_TRUE(redrawn().empty());
}

}  // namespace
}  // namespace qe::test
