// The caret of an editable text list on the memory display: its XOR block
// and the pixels it gives back, its size by typing and caret mode, the list record
// going while its flag is registered, horizontal scrolling in steps and the
// status objects of line, column and mode.
#include "server/text/lists/list_caret.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/standin_recording.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/text/caret.h"
#include "server/text/caret_draw.h"
#include "server/text/lists/list_model.h"
#include "server/render/draw2d.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/lists/list_events.h"
#include "server/win32/screen_pixels.h"
#include "tests/server/forms/layout_fixture.h"
#include "tests/server/render/object_shot.h"

namespace qe::test {
namespace {

constexpr uint32_t kFocus = 0x400;

class ListCaret : public LayoutTest {
 protected:
  void TearDown() override {
    standin_recording() = false;
    list_press_tracking() = {};
    clear_caret_record();
    LayoutTest::TearDown();
  }
  // A shown window with an editable, focused list of `texts` and three text
  // objects for its line, column and mode.
  void open_list(const std::vector<std::u16string>& texts) {
    tree_ = layout_tree(300, 200, {{QE_L_BOX, 10, -190, 200, 180}, {QE_TEXT, 220, -30, 60, 20},
                                   {QE_TEXT, 220, -60, 60, 20}, {QE_TEXT, 220, -90, 60, 20}});
    list_rec& l = lines();
    const int32_t n = int32_t(texts.size());
    l.lines = static_cast<char16_t**>(qe_calloc(n, long(sizeof(char16_t*))));
    for (int32_t i = 0; i < n; ++i) l.lines[i] = mem_wcsdup(texts[size_t(i)].c_str());
    l.line_count = l.line_capacity = n;
    l.marks = static_cast<uint8_t*>(qe_calloc(1, n / 8 + 1));
    l.current = 0, l.cur_col = 1;
    window_ = open(tree_);
    ASSERT_GT(window_, 0);
    screen_state().display->show(platform::WindowId(window_), platform::ShowCommand::Show);
    obj_rec* o = list();
    o->event_mode = 3;
    o->handle |= kFocus;
    o->attr |= 0x80;  // the scroll range is the test's
    o->elements = 0;
    o->color = 15, o->font_fcolor = 0;  // XOR in white
  }
  obj_rec* list() { return piece(tree_, 0); }
  obj_rec* status(int i) { return piece(tree_, 1 + i); }
  list_rec& lines() { return rsc().lists[list()->structur]; }
  // Places the caret in the list's work area with the window's area selected.
  int32_t place(int32_t state, int32_t cols = 20) {
    draw_env* env = alloc_env();
    EXPECT_EQ(select_window_area(head(tree_), 0), 0);
    const int32_t r = list_place_caret(list_work_area(list()), list(), nullptr, state, 10, cols);
    free_env(env);
    return r;
  }
  Shot shot() {
    draw_env* env = alloc_env();
    EXPECT_EQ(select_window_area(head(tree_), 0), 0);
    const DrawingState& d = drawing_state();
    const obj_rec* o = list();
    const QeRect r{d.origin_x + o->x, d.origin_y + o->y, o->width, o->height};
    free_env(env);
    return Shot::take(r.x, r.y, r.w, r.h);
  }
  // The box of the pixels that differ between two shots.
  static QeRect changed(const Shot& a, const Shot& b) {
    int32_t x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    for (int32_t r = 0; r < a.h; ++r)
      for (int32_t c = 0; c < a.w; ++c)
        if (a.px[size_t(r * a.w + c)] != b.px[size_t(r * a.w + c)])
          x0 = std::min(x0, c), y0 = std::min(y0, r), x1 = std::max(x1, c), y1 = std::max(y1, r);
    return x1 < 0 ? QeRect{0, 0, 0, 0} : QeRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
  int32_t tree_ = -1, window_ = 0;
};

TEST_F(ListCaret, TheBlockIsTwoPixelsInInsertModeAndAnXOtherwise) {
  open_list({u"abc", u"def"});
  const int32_t x_width = list_x_width(list()), lh = obj_line_height(list());
  ASSERT_GT(x_width, 2);
  ASSERT_GT(lh, 6);
  struct Case {
    int32_t insert;
    bool half;
    int32_t width, height;
  };
  for (const Case& c : {Case{1, false, 2, lh}, Case{0, false, x_width, lh}, Case{0, true, x_width, lh / 2 + 2}}) {
    SCOPED_TRACE(c.insert * 10 + c.half);
    lines().insert_mode = c.insert;
    half_height_caret = c.half;
    const Shot before = shot();
    ASSERT_EQ(place(1), 1);
    half_height_caret = false;
    const Shot drawn = shot();
    EXPECT_EQ(changed(before, drawn).w, c.width);
    EXPECT_EQ(changed(before, drawn).h, c.height);
    EXPECT_EQ(lines().caret_shown, 1);
    EXPECT_EQ(caret_record().shown_flag, &lines().caret_shown);
    EXPECT_TRUE(caret_record().active);
    // Stopping draws the block a second time: the pixels come back.
    EXPECT_EQ(cursor_blink(nullptr, kCaretStop), 0);
    EXPECT_EQ(lines().caret_shown, 0);
    EXPECT_TRUE(shot() == before);
  }
}

TEST_F(ListCaret, TheFillStaysInsideTheWorkAreaOfTheFocusedList) {
  open_list({u"abc"});
  const obj_rec* o = list();
  const QeRect wa = list_work_area(o);
  ASSERT_GT(wa.w, 0);
  ASSERT_LT(wa.x + wa.w, o->x + o->width - 2);  // a frame lies right of the work area
  // Three pixels inside the work area, the rest over the frame and past the list.
  const QeRect at{wa.x + wa.w - 3, wa.y + 4, o->x + o->width - (wa.x + wa.w) + 6, 6};
  struct Case {
    bool focused;
    int32_t right;  // the last changed column, relative to the list
  } cases[] = {{true, wa.x + wa.w - 1 - o->x}, {false, o->width - 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focused);
    window_stack().back().active_input = c.focused ? list() : nullptr;
    const Shot before = shot();
    auto draw = [&](int32_t state) {
      draw_env* env = alloc_env();
      ASSERT_EQ(select_window_area(head(tree_), 0), 0);
      draw_caret(list(), &at, 0, state, nullptr);
      free_env(env);
    };
    draw(1);
    const QeRect box = changed(before, shot());
    EXPECT_EQ(box.x + box.w - 1, c.right);
    EXPECT_EQ(box.x, at.x - o->x);
    draw(0);
    EXPECT_TRUE(shot() == before);
  }
}

TEST_F(ListCaret, ARepeatLeavesAFreshOwnBufferAloneWhileTheCaretIsHidden) {
  open_list({u"abc"});
  const Shot clean = shot();
  ASSERT_EQ(place(1), 1);
  ASSERT_EQ(caret_record().shown_flag, &lines().caret_shown);
  // Hidden by hand: the pixels are clean again and the flag reads 0.
  const QeRect at = caret_record().drawn_rect;
  auto redraw = [&](const QeRect* rect, int32_t state, int32_t* flag) {
    draw_env* env = alloc_env();
    ASSERT_EQ(select_window_area(head(tree_), 0), 0);
    draw_caret(rect ? list() : nullptr, rect, 0, state, flag);
    free_env(env);
  };
  redraw(&at, 0, &lines().caret_shown);
  lines().caret_shown = 0;
  ASSERT_TRUE(shot() == clean);
  set_state_flag(kFlagOwnBuffer);
  redraw(nullptr, -1, nullptr);
  clear_state_flag(kFlagOwnBuffer);
  EXPECT_TRUE(shot() == clean);
  // Drawn to the screen the repeat is made as before.
  redraw(nullptr, -1, nullptr);
  EXPECT_FALSE(shot() == clean);
}

TEST_F(ListCaret, NothingIsPlacedWhileDrawingIsOffOrTheMouseDrags) {
  open_list({u"abc", u"def"});
  struct Guard {
    const char* what;
    void (*on)();
    void (*off)();
  } guards[] = {
      {"drawing off", [] { set_state_flag(58); }, [] { clear_state_flag(58); }},
      {"mouse drag", [] { list_press_tracking().mouse_drag = true; },
       [] { list_press_tracking().mouse_drag = false; }},
  };
  for (const Guard& g : guards) {
    SCOPED_TRACE(g.what);
    for (int32_t mode : {1, 3}) {
      list()->event_mode = mode;
      lines().marks[0] = 0b10;
      lines().current = 0;
      const Shot before = shot();
      g.on();
      EXPECT_EQ(place(1), 1);
      g.off();
      EXPECT_TRUE(shot() == before) << mode;
      EXPECT_EQ(lines().marks[0], 0b10) << mode;
      EXPECT_FALSE(caret_record().active);
      EXPECT_EQ(lines().caret_shown, 0);
    }
    // Without the guard the same placement is made.
    ASSERT_EQ(place(1), 1);
    EXPECT_TRUE(caret_record().active);
    EXPECT_EQ(cursor_blink(nullptr, kCaretStop), 0);
  }
}

TEST_F(ListCaret, AHiddenCaretComesOffWhereItWasDrawn) {
  open_list({u"abcdef"});
  const Shot before = shot();
  ASSERT_EQ(place(1), 1);
  // The position moves before the caret is taken off, as typing does.
  lines().cur_col = 4;
  ASSERT_EQ(place(0), 1);
  EXPECT_TRUE(shot() == before);
  EXPECT_EQ(lines().caret_shown, 0);
}

TEST_F(ListCaret, AListRecordThatGoesOrMovesStopsItsCaretFirst) {
  open_list({u"abc"});
  const Shot before = shot();
  ASSERT_EQ(place(1), 1);
  // Another list grows the table of list records, which may move them all.
  ASSERT_EQ(obj_insert(tree_, QE_L_BOX, 0, first_ + 9, nullptr, -1, -1), first_ + 9);
  EXPECT_FALSE(caret_record().active);
  EXPECT_EQ(caret_record().shown_flag, nullptr);
  EXPECT_TRUE(shot() == before);

  ASSERT_EQ(place(1), 1);
  ASSERT_EQ(caret_record().shown_flag, &lines().caret_shown);
  remove_list_record(list()->structur);
  list()->structur = -1;
  EXPECT_EQ(caret_record().shown_flag, nullptr);
  EXPECT_EQ(caret_record().owner, nullptr);
  // Nothing reads the freed record afterwards (the sanitizer build checks).
  caret_blink_tick(qe_get_ticks() + 5000);
  EXPECT_EQ(cursor_blink(nullptr, kCaretTick), -1);
}

TEST_F(ListCaret, AFarCaretScrollsInStepsOfAFifthOfTheWidth) {
  open_list({std::u16string(300, u'x')});
  const int32_t step = list_caret_scroll_step(list());
  ASSERT_EQ(step, std::clamp(200 / list_x_width(list()) / 5, 1, 20));
  constexpr int32_t kCols = 20;
  struct Case {
    const char* what;
    int32_t h_pos, h_length, column;
  } cases[] = {
      {"far right", 0, 1000, 150},
      {"just past the right edge", 40, 1000, 40 + kCols},
      {"left of the view", 200, 1000, 57},
      {"at the start", 100, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list()->h_pos = int16_t(c.h_pos), list()->h_length = int16_t(c.h_length);
    lines().cur_col = c.column;
    ASSERT_EQ(place(1, kCols), 1);
    const int32_t h = list()->h_pos;
    EXPECT_EQ(h % step, 0) << h;
    EXPECT_LE(h, c.column);
    EXPECT_LT(c.column, h + kCols);
    // The smallest step that shows the caret.
    if (c.column >= c.h_pos + kCols) {
      EXPECT_LE(h - step + kCols, c.column);
    }
  }
  // Without a horizontal range yet, the range and position become one step.
  list()->h_pos = 0, list()->h_length = 0;
  lines().max_line_chars = 300;
  lines().cur_col = kCols + 1;
  ASSERT_EQ(place(1, kCols), 1);
  EXPECT_EQ(list()->h_pos, step);
  EXPECT_GE(list()->h_length, step);
  EXPECT_EQ(lines().max_line_chars, 300 + step);
}

TEST_F(ListCaret, APlacementShowsLineColumnAndModeInTheStatusObjects) {
  open_list({u"ab", u"a\tbc"});
  list_rec& l = lines();
  l.line_status_obj = status(0)->name;
  l.col_status_obj = status(1)->name;
  l.mode_status_obj = status(2)->name;
  auto text = [&](int i) {
    const char16_t* t = get_obj_text_ptr(status(i));
    return std::u16string(t ? t : u"");
  };
  struct Case {
    int32_t insert, state;
    std::u16string line, column, mode;
  } cases[] = {
      {1, 1, u"2", u"9", u"INS"},       // the TAB runs to column 8
      {0, 1, u"2", u"9", u"    "},
      {1, 0, u"", u"", u""},            // hiding changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.insert * 10 + c.state);
    for (int i = 0; i < 3; ++i) set_obj_text(status(i), nullptr);
    l.current = 1, l.cur_col = 2, l.insert_mode = c.insert;
    ASSERT_EQ(place(c.state), 1);
    EXPECT_EQ(text(0), c.line);
    EXPECT_EQ(text(1), c.column);
    EXPECT_EQ(text(2), c.mode);
  }
}

TEST_F(ListCaret, OtherModesHighlightTheCurrentRow) {
  open_list({u"a", u"b", u"c"});
  list()->event_mode = 1;
  lines().marks[0] = 0b101;
  lines().current = 1;
  // The rows painted in a colour no list draws with: only the current one
  // is drawn again.
  obj_rec* head = find_obj(tree_, -1);
  const QeRect a = list_work_area(list());
  draw_env* env = alloc_env();
  ASSERT_EQ(select_window_area(head, 0), 0);
  fill_area_rec(a, 5);
  free_env(env);
  ASSERT_EQ(place(1), 1);
  EXPECT_EQ(lines().marks[0], 0b010);
  screen_state().display->flush();
  for (int32_t row : {0, 1, 2}) {
    const QeRect r = list_row_rect(a, row, obj_line_height(list()));
    uint8_t* p = read_screen_pixels(head->x + r.x + 1, head->y + head->height + r.y + 1, 1, 1, nullptr, 32);
    ASSERT_TRUE(p);
    EXPECT_EQ((*reinterpret_cast<uint32_t*>(p) & 0xFFFFFF) != (palette_entry(5) & 0xFFFFFF), row == 1) << row;
    mem_free(p);
  }
  EXPECT_EQ(lines().caret_shown, 0);
  // Bad positions: a mode-3 line outside the rows stops the caret.
  list()->event_mode = 3;
  for (int32_t line : {-1, 10, 1000}) {
    lines().current = line;
    EXPECT_EQ(place(1), 1);
    EXPECT_FALSE(caret_record().active);
    EXPECT_EQ(lines().caret_shown, 0);
  }
  // A list without lines places nothing.
  for (int32_t i = 0; i < 3; ++i) checked_free(lines().lines[i]);
  lines().line_count = 0;
  EXPECT_EQ(place(1), 0);
}

}  // namespace
}  // namespace qe::test
