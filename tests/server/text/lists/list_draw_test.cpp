// Text lists and tables drawn into a window of the memory display and read
// back through the screen: frame and rows, scrolling, headers, cell formats,
// the text-only highlight, single-row refreshes and bad rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/design_colors.h"
#include "server/core/standin_recording.h"
#include "server/objects/object_fonts.h"
#include "server/objects/set_handlers.h"
#include "server/objects/window_areas.h"
#include "server/forms/standin_form_open.h"
#include "server/render/object_redraw.h"
#include "server/render/sliders/scroll_bars.h"
#include "server/text/caret.h"
#include "server/text/text_output.h"
#include "tests/server/text/lists/list_window.h"
#include "tests/server/win32/fon_file.h"

namespace qe::test {
namespace {

const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new InstallDir);

class ListDraw : public ListWindow {
 protected:
  void SetUp() override {
    ListWindow::SetUp();
    standin_recording() = true;
    scroll_bar_calls().clear();
  }
  void TearDown() override {
    standin_recording() = false;
    scroll_bar_calls().clear();
    ListWindow::TearDown();
  }
  // The window x of the leftmost and rightmost pixel of a row, in [x0, x1),
  // that matches.
  template <typename Pred>
  std::pair<int32_t, int32_t> span(int32_t row, int32_t x0, int32_t x1, Pred pred) {
    const QeRect r = list_row_rect(area(), row, line_height());
    int32_t lo = -1, hi = -1;
    for (int32_t x = x0; x < x1; ++x)
      for (int32_t y = r.y; y < r.y + r.h; ++y)
        if (pred(at(x, y))) {
          if (lo < 0) lo = x;
          hi = x;
          break;
        }
    return {lo, hi};
  }
  bool ink(uint32_t p) { return p != rgb(kBackground); }
};

TEST_F(ListDraw, AnEmptyListIsAFramedBoxWithoutCaret) {
  list()->handle |= 0x400;  // focused and editable: a caret wherever there are lines
  list()->event_mode = 3;
  record(window_)->focus_state = 1;
  ASSERT_EQ(draw(), 0);
  const QeRect a = area();
  const QeRect o{list()->x, list()->y, list()->width, list()->height};
  for (int32_t y : {a.y + 1, a.y + a.h / 2, a.y + a.h - 2})
    for (int32_t x : {a.x + 1, a.x + a.w / 2, a.x + a.w - 2}) EXPECT_EQ(at(x, y), rgb(kBackground)) << x << "," << y;
  EXPECT_NE(at(o.x, o.y + o.h / 2), rgb(kBackground)) << "the frame";
  EXPECT_FALSE(caret_record().active);
  EXPECT_TRUE(scroll_bar_calls().empty());

  fill({u"one", u"two"});
  ASSERT_EQ(draw(), 0);
  EXPECT_TRUE(caret_record().active);
  (void)cursor_blink(list(), kCaretStop);
}

TEST_F(ListDraw, AFocusedListWithoutCaretRefreshesItsFocusOnce) {
  fill({u"one", u"two"});
  window_rec* w = record(window_);
  obj_rec* other = find_obj(tree_, text_number(tree_, 0));
  ASSERT_TRUE(other);
  struct Case {
    const char* what;
    uint32_t handle;
    int32_t mode;
    bool takes_input;
  } cases[] = {
      {"focused, selecting", 0x400, 2, true},
      {"not focused", 0, 2, false},
      {"focused, editable: the caret instead", 0x400, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w->focus_state = 1;
    w->active_input = other;
    list()->handle = (list()->handle & ~0x400u) | c.handle;
    list()->event_mode = c.mode;
    // The refresh redraws the list, which must not refresh again.
    ASSERT_EQ(draw(), 0);
    EXPECT_EQ(w->active_input == list(), c.takes_input);
    EXPECT_EQ(caret_record().active, c.mode == 3);
    (void)cursor_blink(list(), kCaretStop);
  }
}

TEST_F(ListDraw, ScrollingRedrawsTheRowsAndTheVerticalBarOnly) {
  std::vector<std::u16string> texts(40);
  std::vector<const char16_t*> lines;
  for (size_t i = 0; i < texts.size(); ++i) lines.push_back((texts[i] = u"line " + std::u16string(1, u'A' + i % 26)).c_str());
  fill(lines);
  ASSERT_EQ(draw(), 0);
  ASSERT_TRUE(list()->elements & 0x100) << "the vertical bar settled in";
  ASSERT_FALSE(list()->elements & 0x800);
  const QeRect a = area();
  const QeRect o{list()->x, list()->y, list()->width, list()->height};
  const QeRect frame{o.x, o.y + o.h / 2, 1, 1};
  paint(frame);
  paint(a);
  scroll_bar_calls().clear();
  list()->v_pos = 5;
  ASSERT_EQ(draw(kListDrawRange, 5, 40), 0);
  ASSERT_EQ(scroll_bar_calls().size(), 1u);
  EXPECT_EQ(scroll_bar_calls()[0].kind, 0x20000);
  EXPECT_EQ(scroll_bar_calls()[0].position, 5);
  EXPECT_EQ(at(frame.x, frame.y), rgb(kMarker)) << "the frame is not drawn again";
  EXPECT_EQ(repainted_rows().size(), size_t(a.h / line_height()));
  // The same state again: rows only.
  scroll_bar_calls().clear();
  ASSERT_EQ(draw(kListDrawRange, 5, 1), 0);
  EXPECT_TRUE(scroll_bar_calls().empty());
}

// A line set below the visible rows scrolls just far enough to show it as the
// last row; one above them becomes the first.
TEST_F(ListDraw, SetPositionScrollsTheLineIntoView) {
  std::vector<std::u16string> texts(40, u"line");
  std::vector<const char16_t*> lines;
  for (const std::u16string& t : texts) lines.push_back(t.c_str());
  fill(lines);
  ASSERT_EQ(draw(), 0);
  const int32_t rows = list_visible_rows(list(), area(), false);
  ASSERT_GT(rows, 2);
  ASSERT_LT(rows, 30);
  ASSERT_EQ(set_pos(list(), 30), 0);
  EXPECT_EQ(list()->v_pos, 30 - rows + 1);
  ASSERT_EQ(set_pos(list(), 2), 0);
  EXPECT_EQ(list()->v_pos, 2);
}

TEST_F(ListDraw, HeaderFieldsBeyondTheColumnsLeaveAFillerCell) {
  columns({60, 60});
  fill({u"a\tb"});
  list()->elements = 0x10;  // a caption row
  set_obj_text(list(), u"Name\tSize\tDate");
  ASSERT_EQ(draw(), 0);
  EXPECT_TRUE(list()->elements & 0x8) << "header shown";
  area_rec r;
  std::memset(&r, -1, sizeof r);
  ASSERT_EQ(calc_obj_work_area(list(), &r, 0, 0), 0);
  const QeRect cap = r.rect[kAreaCaption];
  ASSERT_GT(cap.h, 4);
  auto titled = [&](int32_t x0, int32_t x1) {
    int n = 0;
    for (int32_t x = x0 + 3; x < x1 - 3; ++x)
      for (int32_t y = cap.y + 2; y < cap.y + cap.h - 2; ++y) n += at(x, y) != rgb(kFaceEntry);
    return n;
  };
  EXPECT_GT(titled(cap.x, cap.x + 60), 0) << "first title";
  EXPECT_GT(titled(cap.x + 60, cap.x + 120), 0) << "second title";
  EXPECT_EQ(titled(cap.x + 120, cap.x + cap.w), 0) << "the filler cell has no title";
  EXPECT_EQ(at(cap.x + 180, cap.y + cap.h / 2), rgb(kFaceEntry)) << "the filler cell is drawn";
}

TEST_F(ListDraw, ARightAlignedCellWithMarginEndsSixPixelsBeforeItsEdge) {
  columns({100, 100}, {1 | 0xc00000, 0});
  fill({u"WW\tx"});
  const QeRect a = area();
  const int32_t edge = a.x + 100;
  ASSERT_EQ(draw(), 0);
  const int32_t with_margin = span(0, a.x, edge, [&](uint32_t p) { return ink(p); }).second;
  rec().cell_formats[0] = 1;
  ASSERT_EQ(draw(), 0);
  const int32_t without = span(0, a.x, edge, [&](uint32_t p) { return ink(p); }).second;
  EXPECT_EQ(without - with_margin, 2);
  EXPECT_LE(with_margin, edge - 7);
  EXPECT_GE(with_margin, edge - 9);  // what the last glyph's bearing leaves
}

TEST_F(ListDraw, TheTextOnlyHighlightStartsAtTheFirstVisibleCharacter) {
  fill({u"\t\tAbc", u"next"});
  list()->event_mode = 2;
  bitset_put(list(), 0, 1);
  const QeRect a = area();
  const uint32_t selection = rgb(list_select_background(list()));
  struct Case {
    uint32_t handle;
    bool from_text;
  } cases[] = {{0x0, false}, {0x2, true}};
  for (const Case& c : cases) {
    list()->handle = (list()->handle & ~0x2u) | c.handle;
    ASSERT_EQ(draw(), 0);
    const auto marked = span(0, a.x, a.x + a.w, [&](uint32_t p) { return p == selection; });
    ASSERT_GE(marked.first, 0) << c.handle;
    if (!c.from_text) {
      EXPECT_EQ(marked.first, a.x) << "the whole row";
      EXPECT_EQ(marked.second, a.x + a.w - 1);
      continue;
    }
    // Behind the two tab stops only: the first glyph starts the highlight,
    // and one "x" past the text ends it.
    const int32_t x_width = list_x_width(list());
    EXPECT_GT(marked.first, a.x + 2 * x_width);
    EXPECT_EQ(span(0, a.x, marked.first, [&](uint32_t p) { return ink(p); }).first, -1);
    const auto glyphs = span(0, marked.first, marked.second + 1, [&](uint32_t p) { return p != selection; });
    EXPECT_GE(glyphs.first, marked.first);
    EXPECT_LE(glyphs.first, marked.first + 2);
    EXPECT_GE(marked.second - glyphs.second, x_width - 2);
    EXPECT_LE(marked.second - glyphs.second, x_width + 2);
    EXPECT_EQ(span(1, a.x, a.x + a.w, [&](uint32_t p) { return p == selection; }).first, -1);
  }
}

TEST_F(ListDraw, RefreshingOneLineRepaintsOnlyItsRow) {
  fill({u"a", u"b", u"c", u"d", u"e", u"f"});
  ASSERT_EQ(draw(), 0);
  paint(area());
  ASSERT_EQ(obj_refresh(tree_, number_, 3, 1), 1);
  EXPECT_EQ(repainted_rows(), std::vector<int32_t>{3});
}

TEST_F(ListDraw, RowsOutsideTheWorkAreaAreNotDrawn) {
  fill({u"a", u"b"});
  ASSERT_EQ(draw(), 0);
  const QeRect a = area();
  const int32_t rows = (a.h + line_height() - 1) / line_height();
  paint(a);
  for (int32_t row : {-1, rows, rows + 5})
    EXPECT_EQ(draw_list_line(list(), a, nullptr, row, u"x", 0), -1) << row;
  EXPECT_TRUE(repainted_rows().empty());
}

TEST_F(ListDraw, LongCellTextsAndTitlesAreCutInsideTheirBuffers) {
  columns({100, -1});
  const std::u16string cell = std::u16string(6000, u'i') + u"\tend";
  const std::u16string title = std::u16string(300, u'T') + u"\tB";
  fill({cell.c_str()});
  list()->elements = 0x10;
  set_obj_text(list(), title.c_str());
  ASSERT_EQ(draw(), 0);
  const QeRect a = area();
  EXPECT_GT(span(0, a.x, a.x + 100, [&](uint32_t p) { return ink(p); }).first, -1) << "the long cell shows";
  EXPECT_GT(span(0, a.x + 100, a.x + a.w, [&](uint32_t p) { return ink(p); }).first, -1) << "the next cell too";
}

TEST_F(ListDraw, WithoutAWorkAreaRecordNothingIsDrawn) {
  fill({u"a"});
  paint(area());
  mem_inject_failures(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(draw(), -1);
  const std::string printed = testing::internal::GetCapturedStderr();
  mem_inject_failures(0);
  EXPECT_NE(printed.find("Sarvint9: calloc(size="), std::string::npos);
  EXPECT_EQ(error_word, 0x02004a09);
  EXPECT_TRUE(repainted_rows().empty());
}

}  // namespace
}  // namespace qe::test
