// The text list's event procedure in this process: keys it leaves to the
// client, the waiting events that end its loop, column borders dragged, the
// rubber band that scrolls while it is held below the rows, double clicks
// and the focus display.
#include "server/text/lists/list_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "library/core/heap.h"
#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/standin_recording.h"
#include "server/core/window_stack.h"
#include "server/forms/object_event.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/lists/lists.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/window_areas.h"
#include "server/text/edit/soft_keyboard.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/lists/list_model.h"
#include "server/text/lists/tree_views.h"
#include "tests/server/forms/press_fixture.h"

namespace qe::test {
namespace {

constexpr uint32_t kReports = 0x9, kResizable = 0x1000, kRowDrag = 0x80000;
constexpr int32_t kUp = 0x80000b, kDown = 0x800016, kShiftAlone = 0x40000;
constexpr uint32_t kDoubleClickBit = 0x80000000u;

class ListEvents : public Pressing {
 protected:
  // A list of `count` lines "line n" in the window, in event mode `mode`.
  obj_rec* list_of(int32_t count, uint8_t mode, uint32_t handle = kReports) {
    // Numbers are unique in the resource: each window's list has its own.
    kList = next_number_++;
    obj_rec* t = window({{QE_L_BOX, kList, {20, -180, 200, 160}, handle}});
    EXPECT_TRUE(t);
    texts_.clear();
    for (int32_t i = 0; i < count; ++i) texts_.push_back(u"line " + std::u16string(1, char16_t(u'0' + i % 10)));
    std::vector<const char16_t*> p;
    for (const auto& s : texts_) p.push_back(s.c_str());
    ListSource src;
    src.array = p.data();
    src.count = count;
    EXPECT_EQ(set_list(obj(kList), src, 0, {}, 0), 0);
    obj(kList)->event_mode = mode;
    obj(kList)->color = 15;
    return obj(kList);
  }
  list_rec& rec() { return rsc().lists[obj(kList)->structur]; }
  // The list's work area on the screen.
  QeRect screen_area() {
    area_rec a;
    EXPECT_EQ(calc_obj_work_area(obj(kList), &a, -1, -1), 0);
    return a.rect[kAreaClient];
  }
  // The screen point inside row `row` of the work area.
  std::pair<int32_t, int32_t> row_point(int32_t row) {
    const QeRect a = screen_area();
    const int32_t lh = obj_line_height(obj(kList));
    return {a.x + 30, a.y + a.h - row * lh - lh / 2};
  }
  // A second client's form right of the list's, with a list of its own; the
  // screen point inside that list.
  std::pair<int32_t, int32_t> other_form(int32_t* tree, int32_t* window) {
    const int32_t t = window_tree(500, 100, 200, 150, 0);
    EXPECT_EQ(obj_insert(t, QE_L_BOX, 0, 7, nullptr, -1, -1), 7);
    obj_rec* b = find_obj(t, 7);
    b->x = 10, b->y = -120, b->width = 150, b->height = 100;
    const int32_t id = open(t);
    screen_state().display->show(platform::WindowId(id), platform::ShowCommand::Show);
    if (window_rec* w = find_window_by_handle(id)) w->task = 2;
    draw_env* env = alloc_env();
    EXPECT_EQ(select_window_area(find_obj(t, -1), 1), 0);
    const std::pair<int32_t, int32_t> p{drawing_state().origin_x + 40, drawing_state().origin_y - 60};
    free_env(env);
    *tree = t, *window = id;
    return p;
  }
  std::vector<std::u16string> texts_;
  int32_t kList = -1;
  int32_t next_number_ = 10;
};

TEST_F(ListEvents, KeysTheListLeavesReachTheClient) {
  struct Case {
    const char* name;
    uint32_t handle;
    uint8_t mode;
    uint16_t attr;
    int32_t key;
    int32_t result;
    std::vector<int32_t> codes;
  } cases[] = {
      {"a key with reports on, pointer mode", kReports, 1, 0, 'a', -26, {-26}},
      {"a key with reports off never gives the id", 0x1, 1, 0, 'a', -1, {-26}},
      {"Shift alone is a range event", kReports, 1, 0, kShiftAlone, -26, {-58}},
      {"a navigation key is not reported", 0x1, 1, 0, kDown, -1, {}},
      {"a disabled list takes nothing", kReports, 1, 0x100, 'a', -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    obj_rec* o = list_of(5, c.mode, c.handle);
    o->attr = c.attr;
    EXPECT_EQ(TextListEventProc(o, 0, 0, c.key), c.result);
    const auto events = take_events();
    EXPECT_EQ(codes(events), c.codes);
    for (const Queued& e : events) {
      EXPECT_EQ(e.key, c.key);
      EXPECT_EQ(e.dest_name, kList);
    }
  }
}

TEST_F(ListEvents, MoreThanEightWaitingEventsEndTheLoopWithoutLosingAny) {
  for (const bool flooded : {false, true}) {
    SCOPED_TRACE(flooded ? "flooded" : "quiet");
    obj_rec* o = list_of(5, 1, 0x1);
    const int32_t tree = tree_head(o)->name;
    const int32_t waiting = flooded ? 9 : 0;
    for (int32_t i = 0; i < waiting; ++i) (void)post_task_event(-1, tree, -100 - i, 0, -1, -1, -1, 0, -1, -1, -1);
    ASSERT_TRUE(write_input_record(kDown, 0, 0));
    ASSERT_TRUE(write_input_record('x', 0, 0));
    // The key the call comes with is not the first queued one.
    (void)TextListEventProc(o, 0, 0, kUp);
    const auto events = take_events();
    ASSERT_EQ(events.size(), size_t(waiting + (flooded ? 0 : 1)));
    if (flooded) {
      // The keys behind stay queued for the next pass.
      EXPECT_EQ(read_input_record(), kDown);
      EXPECT_EQ(read_input_record(), 'x');
    } else {
      EXPECT_EQ(events.back().code, -26);
      EXPECT_EQ(events.back().key, 'x');
    }
    EXPECT_EQ(peek_input_code(), -1);
  }
}

TEST_F(ListEvents, AColumnBorderDraggedLeftOfItsColumnGivesWidthZero) {
  obj_rec* o = list_of(5, 1, kReports | kResizable);
  list_rec& l = rec();
  l.tabs = static_cast<int32_t*>(qe_calloc(2, sizeof(int32_t)));
  l.tabs[0] = l.tabs[1] = 80;
  l.tab_count = 2;
  l.cell_padding = 0;
  const QeRect a = screen_area();
  int32_t width = 0;
  const int32_t x0 = list_column_x(o, list_work_area(o), 0, &width);
  const int32_t border = a.x + x0 + width, y = a.y + a.h - 5;
  script({{10, a.x - 30, y, kButtonCodeLeft}, {20, a.x - 30, y, 0}});
  (void)press(border, y);
  EXPECT_EQ(rec().tabs[0], 0);
  EXPECT_EQ(rec().tabs[1], 80);
  const auto events = take_events();
  ASSERT_EQ(codes(events), std::vector<int32_t>{-27});
  EXPECT_EQ(events[0].dest_name, kList);
}

TEST_F(ListEvents, TheRubberBandHeldBelowTheRowsScrollsALineAtATimeNoFasterThan24Ms) {
  obj_rec* o = list_of(40, 2);
  const QeRect a = screen_area();
  const auto [x, y] = row_point(1);
  struct Step {
    int32_t v_pos;
    uint32_t tick;
  };
  std::vector<Step> steps;
  each_tick = [&] {
    obj_rec* now = obj(kList);
    if (now && (steps.empty() || steps.back().v_pos != now->v_pos)) steps.push_back({now->v_pos, qe_get_ticks()});
  };
  script({{10, x, a.y - 20, kButtonCodeLeft}, {600, x, a.y - 20, 0}});
  (void)press(x, y);
  each_tick = nullptr;
  ASSERT_GE(steps.size(), 3u);
  for (size_t i = 1; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].v_pos, steps[i - 1].v_pos + 1) << "one line a step";
    if (i > 1) EXPECT_GT(steps[i].tick - steps[i - 1].tick, 24u);
  }
  // The marks run from the pressed line to the last one selected.
  list_rec& l = rec();
  EXPECT_GT(l.current, o->v_pos);
  for (int32_t n = 0; n < 40; ++n)
    EXPECT_EQ(list_line_selected(obj(kList), n), n >= 1 && n <= l.current) << n;
  EXPECT_FALSE(list_press_tracking().mouse_drag);
}

TEST_F(ListEvents, APressRestingInAnEdgeZoneScrollsALineAStepUntilReleased) {
  struct Case {
    const char* name;
    bool top;
    int32_t v_pos, current;
    uint32_t release;  // ms after the press
    int32_t direction;  // of the steps, 0 none
  } cases[] = {
      {"held at the bottom", false, 0, 0, 600, 1},
      {"held at the top", true, 20, 22, 600, -1},
      {"a click at the bottom is a click", false, 0, 0, 40, 0},
      {"the top of a list at its start", true, 0, 0, 600, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    obj_rec* o = list_of(40, 1);
    o->v_pos = c.v_pos;
    rec().current = c.current;
    const QeRect a = screen_area();
    const int32_t lh = obj_line_height(o);
    const int32_t x = a.x + 30, y = c.top ? a.y + a.h - lh / 2 : a.y + lh / 2;
    std::vector<int32_t> seen{c.v_pos};
    std::vector<uint32_t> ticks{0};
    each_tick = [&] {
      obj_rec* now = obj(kList);
      if (now && now->v_pos != seen.back()) seen.push_back(now->v_pos), ticks.push_back(qe_get_ticks());
    };
    script({{5, x, y, kButtonCodeLeft}, {c.release, x, y, 0}});
    (void)press(x, y);
    each_tick = nullptr;
    if (c.direction == 0) {
      EXPECT_EQ(seen.size(), 1u);
      continue;
    }
    ASSERT_GE(seen.size(), 3u);
    for (size_t i = 1; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i], seen[i - 1] + c.direction) << "one line a step";
      if (i > 1) {
        EXPECT_GT(ticks[i] - ticks[i - 1], 24u);
      }
    }
    EXPECT_GE(ticks[1] - start_, 150u) << "the press rested first";
  }
}

TEST_F(ListEvents, ATapOnAnEditableListThatSelectsNothingAsksForTheSoftKeyboard) {
  // No keyboard program to be found: the start goes no further than asking.
  setenv("SARVINT9", "/nonexistent", 1);
  struct Case {
    const char* name;
    int32_t mode;
    int32_t key;
    bool asked;
  } cases[] = {{"a tap", kPointerTouch, kKeyTouch, true}, {"a click", kPointerMouse, kKeyMouseLeft, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)list_of(5, 3);
    soft_keyboard_start() = SoftKeyboardStart{};
    pointer_state().mode = c.mode;
    const auto [x, y] = row_point(1);
    script({{10, x, y, 0}});
    (void)press(x, y, c.key);
    EXPECT_EQ(soft_keyboard_start().last_call != 0, c.asked);
  }
  soft_keyboard_start() = SoftKeyboardStart{};
  unsetenv("SARVINT9");
}

TEST_F(ListEvents, ADoubleClickReportsTheLineWithTheDoubleClickWord) {
  (void)list_of(5, 1);
  const auto [x, y] = row_point(2);
  script({{10, x, y, 0}, {30, x, y, kButtonCodeLeft}, {40, x, y, 0}});
  EXPECT_EQ(press(x, y), kList);
  EXPECT_EQ(uint32_t(event_position().doubleclick), 2u | kDoubleClickBit);
  EXPECT_EQ(rec().current, 2);
}

TEST_F(ListEvents, ARowPressedWithTheRightButtonGoesOutWithThatButton) {
  // The event's key is the last input code; the waits for the release read
  // other records, and the client could no longer tell a right press.
  (void)list_of(5, 1);
  const auto [x, y] = row_point(2);
  script({{10, x, y, 0}});
  EXPECT_EQ(press(x, y, kKeyMouseRight), kList);
  EXPECT_EQ(pointer_state().last_code, kButtonCodeRight);
  EXPECT_EQ(rec().current, 2);
}

TEST_F(ListEvents, ADoubleClickTogglesATreeNodeExceptOnTheFirstLine) {
  // Two closed nodes, each over a hidden child, then a leaf: the view shows a, c, e.
  const std::vector<std::u16string> model = {u"\x13" u"a", u"\x11\x15" u"b", u"\x13" u"c", u"\x11\x15" u"d",
                                             u"\x15" u"e"};
  struct Case {
    const char* name;
    int32_t row, line;  // the row pressed, its line in the model
    int32_t shown;       // lines of the view afterwards
  } cases[] = {{"the first line", 0, 0, 3}, {"the second line", 1, 2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)list_of(0, 1);
    std::vector<const char16_t*> p;
    for (const auto& line : model) p.push_back(line.c_str());
    ListSource src;
    src.array = p.data();
    src.count = int32_t(p.size());
    ASSERT_EQ(set_list(obj(kList), src, 0, {}, 0), 0);
    list_build_tree_view(obj(kList));
    rec().list_flags |= kListViewStale;
    ASSERT_TRUE(rec().tree_view);
    ASSERT_EQ(rec().tree_view->line_count, 3);
    const auto [x, y] = row_point(c.row);
    script({{10, x, y, 0}, {30, x, y, kButtonCodeLeft}, {40, x, y, 0}});
    EXPECT_EQ(press(x, y), kList);
    EXPECT_EQ(uint32_t(event_position().doubleclick), uint32_t(c.row) | kDoubleClickBit);
    EXPECT_EQ(event_position().line, c.line) << "the client hears of the model's line";
    EXPECT_EQ(rec().line_count, 5) << "the model is back in the object";
    ASSERT_TRUE(rec().tree_view);
    EXPECT_EQ(rec().tree_view->line_count, c.shown);
  }
}

TEST_F(ListEvents, ShiftDownThreeTimesSelectsFourLinesFromTheFirstAnchor) {
  obj_rec* o = list_of(10, 2);
  rec().current = 4;
  pointer_state().mode = kPointerThird;  // keys alone
  for (int n = 0; n < 3; ++n) (void)TextListEventProc(obj(kList), 0, 0, kShiftAlone | kDown);
  o = obj(kList);
  EXPECT_EQ(rec().current, 7);
  for (int32_t n = 0; n < 10; ++n) EXPECT_EQ(list_line_selected(o, n), n >= 4 && n <= 7) << n;
  EXPECT_EQ(event_position().y1, 4);
  EXPECT_EQ(event_position().y2, 7);
}

TEST_F(ListEvents, TheFocusDisplayReadsNoInputAndKeepsOnlyTheReportedMark) {
  obj_rec* o = list_of(6, 2);
  list_rec& l = rec();
  for (int32_t n : {1, 3, 4}) bitset_put(o, n, 1);
  l.current = 3;
  ASSERT_TRUE(write_input_record('q', 0, 0));
  EXPECT_EQ(TextListEventProc(o, 2), 0);
  for (int32_t n = 0; n < 6; ++n) EXPECT_EQ(list_line_selected(o, n), n == 3) << n;
  EXPECT_EQ(peek_input_code(), 'q');
  (void)read_input_record();
  EXPECT_TRUE(take_events().empty());
}

TEST_F(ListEvents, DraggedRowsNameWhereTheyLanded) {
  for (const bool on_form : {false, true}) {
    SCOPED_TRACE(on_form ? "on another client's list" : "outside every window");
    (void)list_of(6, 1, kReports | kRowDrag);
    const int32_t list_tree = tree_;
    drop_destination() = DropDestination{};
    int32_t t = -1, id = 0;
    const auto [to_x, to_y] = on_form ? other_form(&t, &id) : std::pair{screen_state().width_1 - 5, 5};
    tree_ = list_tree;
    const auto [x, y] = row_point(2);
    standin_recording() = true;
    form_open_calls().clear();
    script({{10, x + 20, y, kButtonCodeLeft}, {30, to_x, to_y, kButtonCodeLeft}, {60, to_x, to_y, 0}});
    EXPECT_EQ(press(x, y), kList);
    standin_recording() = false;
    EXPECT_EQ(event_position().line, 2);
    const auto forms = calls_named("set_cursor_form");
    EXPECT_TRUE(std::any_of(forms.begin(), forms.end(), [](const FormOpenCall& c) { return c.args[0] == 20; }));
    const DropDestination& d = drop_destination();
    if (!on_form) {
      EXPECT_EQ(d.name, kListRootWindow);
      continue;
    }
    const window_rec* w = find_window_by_handle(id);
    ASSERT_TRUE(w);
    EXPECT_EQ(d.rsc, w->resource);
    EXPECT_EQ(d.tree, 2);
    EXPECT_EQ(d.name, t);
    EXPECT_EQ(d.h, 7);
  }
}

TEST_F(ListEvents, ARowOfAnEditableTableIsDraggedByItsFirstCell) {
  obj_rec* o = list_of(6, 3, kReports | kRowDrag);
  list_rec& l = rec();
  l.tabs = static_cast<int32_t*>(qe_calloc(2, sizeof(int32_t)));
  l.tabs[0] = l.tabs[1] = 80;
  l.tab_count = 2;
  const auto [x, y] = row_point(3);
  const int32_t far_x = screen_state().width_1 - 5;
  drop_destination() = DropDestination{};
  script({{10, x + 20, y, kButtonCodeLeft}, {30, far_x, 5, kButtonCodeLeft}, {60, far_x, 5, 0}});
  EXPECT_EQ(press(x, y), kList);
  EXPECT_EQ(drop_destination().name, kListRootWindow);
  EXPECT_EQ(event_position().line, 3);
  EXPECT_EQ(o->event_mode, 3) << "the table edits again after the drag";
}

}  // namespace
}  // namespace qe::test
