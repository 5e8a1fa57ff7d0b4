// Editing modes beyond the single window: objects dropped on other windows,
// the special drop targets, lines moved by their thickness, splitter groups
// marked together, and the clicks that make no band.
#include "server/core/pointer_pump.h"
#include "server/core/tasks.h"
#include "server/forms/edit_marking.h"
#include "server/forms/object_event.h"
#include "server/forms/rubber_band.h"
#include "tests/server/held_keys.h"
#include "server/render/object_geometry.h"
#include "library/core/heap.h"
#include "server/objects/resources.h"
#include "server/objects/window_areas.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/lists/list_model.h"
#include "server/win32/pointer_proc.h"
#include "tests/server/forms/press_fixture.h"
#include "tests/server/task_events.h"

using namespace qe;
using namespace qe::test;

namespace {

constexpr int32_t L = kButtonCodeLeft;
constexpr uint8_t kMarked = 0x10;

class EditDrop : public Pressing {
 protected:
  void SetUp() override {
    Pressing::SetUp();
    hold_select_modifier(1);
    // The scripted records are the pointer: the display's moves that follow
    // the drags' pointer warps carry no held button and are dropped.
    pointer_proc_state().suppress_moves = 1000;
  }
  void TearDown() override {
    pointer_proc_state().suppress_moves = 0;
    hold_select_modifier(1);
    if (special_) special_->tree = saved_tree_;
    synthetic_press() = SyntheticPress{};
    Pressing::TearDown();
  }
  obj_rec* edited(uint8_t mode) {
    obj_rec* t = window({{QE_BTEXT, 10, {20, -60, 80, 30}}, {QE_BTEXT, 11, {150, -60, 80, 30}}}, mode);
    if (t) t->structur = 0;
    source_ = id_;
    return t;
  }
  // A second window of the same task at x 450 with one text (number 90) and
  // the editing mode; the source window keeps the focus. Its window id.
  int32_t second(uint8_t mode) {
    const int32_t t = window_tree(450, 100, 300, 200, 0);
    EXPECT_EQ(obj_insert(t, QE_BTEXT, 0, 90, nullptr, -1, -1), 90);
    if (obj_rec* o = find_obj(t, 90)) o->x = 10, o->y = -100, o->width = 200, o->height = 80;
    head(t)->event_mode = mode;
    const int32_t other = open(t);
    screen_state().display->show(platform::WindowId(other), platform::ShowCommand::Show);
    screen_state().display->set_focus(platform::WindowId(source_));
    target_tree_ = t;
    return other;
  }
  bool marked(int32_t n) { return obj(n)->stat & kMarked; }
  std::vector<raw_event> raw_events() {
    return test::task_events(1, test::Events::Take);
  }
  // A left-button drag from window point (x0, y0) to screen point (x1, y1).
  int32_t drag_to_screen(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    (void)raw_events();
    script({{20, x1, y1, L}, {60, x1, y1, 0}});
    return press(sx(x0), sy(y0));
  }
  // A press as the third pointer procedure hands it over: no button word,
  // nothing waits for a release.
  int32_t fifo_press(int32_t x, int32_t y, int32_t key) {
    (void)raw_events();
    pointer_state().mode = kPointerThird;
    record(id_)->active_input = nullptr;  // else the focus object takes the press
    pointer_position() = {sx(x), sy(y)};
    pointer_button_word() = 0;
    return ObjectEventProc(tree(), sx(x), sy(y), key);
  }
  // The client area's upper-left corner of window `id`, server coordinates.
  std::pair<int32_t, int32_t> client_top_left(int32_t id) {
    const window_rec* w = record(id);
    const QeRect& c = static_cast<const area_rec*>(w->area_record)->rect[kAreaClient];
    return {c.x, c.y + c.h};
  }
  // Makes the list a table whose first column border lies at screen x; *y
  // gets a window y inside its rows.
  void border_under(int32_t number, int32_t x, int32_t* y) {
    obj_rec* o = obj(number);
    ASSERT_TRUE(o);
    o->handle |= 0x1000;
    list_rec& l = rsc().lists[o->structur];
    checked_free(l.tabs);
    l.tabs = static_cast<int32_t*>(qe_calloc(2, sizeof(int32_t)));
    l.tab_count = 2;
    l.cell_padding = 0;
    area_rec a;
    ASSERT_EQ(calc_obj_work_area(o, &a, -1, -1), 0);
    l.tabs[0] = l.tabs[1] = 10;
    int32_t width = 0;
    const int32_t start = list_column_x(o, list_work_area(o), 0, &width);
    l.tabs[0] += x - (a.rect[kAreaClient].x + start + width);
    *y = a.rect[kAreaClient].y + 1 - oy_;
  }
  static int32_t pair(int32_t hi, int32_t lo) { return int32_t(uint32_t(uint16_t(hi)) << 16 | uint16_t(lo)); }

  int32_t source_ = 0;
  int32_t target_tree_ = -1;
  window_rec* special_ = nullptr;
  obj_rec* saved_tree_ = nullptr;
};

TEST_F(EditDrop, AnObjectDroppedOnAnotherEditedWindowIsAskedForThere) {
  ASSERT_TRUE(edited(1));
  const int32_t other = second(1);
  ASSERT_GT(other, 0);
  const auto [cx, cy] = client_top_left(other);
  // Dropped on the other window's text at (60, -60) of its client area.
  EXPECT_EQ(drag_to_screen(30, -50, cx + 60, cy - 60), 10);
  const auto events = raw_events();
  ASSERT_EQ(events.size(), 1u);
  const raw_event& e = events[0];
  EXPECT_EQ(low_half(e.w[0]), -47);
  EXPECT_EQ(e.w[2], 90) << "the object under the drop point";
  EXPECT_EQ(e.w[3], server_area().entry(1)->pid) << "the target's task";
  EXPECT_EQ(e.w[4], pair(record(other)->resource, target_tree_));
  EXPECT_EQ(e.w[5], pair(20, -60)) << "the object's old position";
  EXPECT_EQ(low_half(e.w[8]), 10) << "value f: the object";
  EXPECT_EQ(e.w[9], pair(60, -60)) << "the drop point in the target's client area";
  // The caller posts the result with the same destination.
  const DropDestination d = take_drop_destination();
  EXPECT_EQ(d.tree, target_tree_);
  EXPECT_EQ(d.name, 90);
  EXPECT_EQ(take_drop_destination().name, -1) << "handed over once";
}

TEST_F(EditDrop, AWindowOfAnotherEditingModeTakesNoDrop) {
  ASSERT_TRUE(edited(1));
  const int32_t other = second(2);
  // The other window is the task's topmost: only the same mode would make it a target.
  const auto [cx, cy] = client_top_left(other);
  EXPECT_EQ(drag_to_screen(30, -50, cx + 60, cy - 60), -1);
  EXPECT_TRUE(raw_events().empty()) << "nothing asked: the object left its window";
  EXPECT_EQ(take_drop_destination().name, -1);
}

TEST_F(EditDrop, ASpecialTargetGetsNoEventAndIsNamedByItsId) {
  ASSERT_TRUE(edited(1));
  const int32_t other = second(0);
  special_ = record(other);
  const auto [cx, cy] = client_top_left(other);
  saved_tree_ = special_->tree;
  at(40, [this] { special_->tree = reinterpret_cast<obj_rec*>(3); });
  EXPECT_EQ(drag_to_screen(30, -50, cx + 60, cy - 60), 10);
  EXPECT_TRUE(raw_events().empty());
  EXPECT_EQ(dispatch_state().clicked, 0);
  const DropDestination d = take_drop_destination();
  EXPECT_EQ(d.name, other);
  EXPECT_EQ(d.task, -1);
  EXPECT_EQ(d.tree, -1);
}

TEST_F(EditDrop, AHorizontalLineIsMovedByItsThickness) {
  obj_rec* t = window({{QE_H_LINE, 20, {20, -60, 120, 9}}}, 1);
  ASSERT_TRUE(t);
  t->structur = 0;
  t->attr |= 0x2000;  // no layout: lines are dragged like other objects
  obj(20)->design = 0x02;
  const QeRect outer = object_outer_rect(obj(20));
  EXPECT_EQ(drag_to_screen(40, outer.y + 1, sx(70), sy(outer.y + 1 - 20)), -1);
  const auto events = raw_events();
  ASSERT_EQ(events.size(), 1u);
  const raw_event& e = events[0];
  EXPECT_EQ(low_half(e.w[0]), -47);
  EXPECT_EQ(e.w[4], pair(20, 50));
  EXPECT_EQ(e.w[5], pair(-60, -80)) << "its own y, moved down 20";
  const int32_t h = obj(20)->height;
  EXPECT_EQ(e.w[9], pair(h, h)) << "its own height, not the thickness dragged";
}

TEST_F(EditDrop, ModeThreeClosesTheTasksTopWindowOnceBeforeTheFirstMove) {
  ASSERT_TRUE(edited(3));
  const int32_t top = second(0);
  ASSERT_NE(record(top), nullptr);
  dispatch_state().redraw_once = 0;
  // Dropped within its own window: in mode 3 that window takes the drop.
  EXPECT_EQ(drag_to_screen(30, -50, sx(60), sy(-40)), 10);
  EXPECT_EQ(record(top), nullptr) << "the task's topmost window closed";
  EXPECT_NE(record(source_), nullptr);
  EXPECT_EQ(dispatch_state().redraw_once, 1);
  EXPECT_EQ(take_drop_destination().tree, tree()->name);
  EXPECT_TRUE(raw_events().empty()) << "mode 3 asks nothing";
}

TEST_F(EditDrop, ClicksWithoutABand) {
  // Mode 4, third pointer procedure: the click asks for a size at its point.
  ASSERT_TRUE(edited(4));
  EXPECT_EQ(fifo_press(250, -150, kKeyMouseLeft), -1);
  auto events = raw_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(low_half(events[0].w[0]), -48);
  EXPECT_EQ(events[0].w[6], int32_t(0x80000004u)) << "the band's mode as key";
  EXPECT_EQ(events[0].w[2], 0);
  EXPECT_EQ(events[0].w[5], pair(250, -150));
  EXPECT_EQ(low_half(events[0].w[8]), -20);
  EXPECT_EQ(events[0].w[9], 0);
  // A window of another kind asks nothing.
  tree()->structur = 2;
  EXPECT_EQ(fifo_press(250, -150, kKeyMouseLeft), -1);
  EXPECT_TRUE(raw_events().empty());
}

TEST_F(EditDrop, SideClicksArePendingUntilTheButtonsAreUp) {
  ASSERT_TRUE(edited(1));
  EXPECT_EQ(fifo_press(250, -150, kKeyMouseMiddle), -33);
  EXPECT_EQ(synthetic_press().task, current_task());
  EXPECT_EQ(synthetic_press().code, -33);
  // One pending press at a time.
  EXPECT_EQ(fifo_press(250, -150, kKeyMouseRight), -1);
  // (The pointer pump posts its release and forgets it.)
  synthetic_press() = SyntheticPress{};
  EXPECT_EQ(fifo_press(250, -150, kKeyMouseRight), -34);
  EXPECT_EQ(synthetic_press().code, -34);
  synthetic_press() = SyntheticPress{};
}

TEST_F(EditDrop, APlainClickOnTheWorkAreaClearsTheMarks) {
  ASSERT_TRUE(edited(1));
  obj(10)->stat |= kMarked;
  script({{20, sx(250), sy(-150), 0}});
  EXPECT_EQ(press(sx(250), sy(-150)), -20);
  EXPECT_FALSE(marked(10));
  // With Shift the press keeps them until it is a click that marked nothing.
  obj(10)->stat |= kMarked;
  hold_select_modifier(2);
  script({{20, sx(250), sy(-150), 0}});
  EXPECT_EQ(press(sx(250), sy(-150)), -20);
  EXPECT_FALSE(marked(10));
}


TEST_F(EditDrop, AMarkedGroupDroppedOnAnotherWindowNamesIt) {
  ASSERT_TRUE(edited(1));
  const int32_t other = second(1);
  obj(10)->stat |= kMarked;
  obj(11)->stat |= kMarked;
  const auto [cx, cy] = client_top_left(other);
  EXPECT_EQ(drag_to_screen(30, -50, cx + 60, cy - 60), -1);
  const auto events = raw_events();
  ASSERT_EQ(events.size(), 1u);
  const raw_event& e = events[0];
  EXPECT_EQ(low_half(e.w[0]), -47);
  EXPECT_EQ(e.w[2], other) << "the target's id";
  EXPECT_EQ(e.w[3], server_area().entry(1)->pid);
  EXPECT_EQ(e.w[8], pair(90, -22)) << "the object under the drop point; the marked group";
  EXPECT_EQ(take_drop_destination().name, other);
}

TEST_F(EditDrop, OnlyPlainWindowsMoveTheirObjects) {
  struct Case {
    int32_t structur;
    int32_t list_answer;  // -27: the press lands on a column border of the list
    bool asked;           // -47 queued
  } cases[] = {{0, -1, true}, {2, -1, true}, {1, -1, false}, {0, -27, false}};
  int32_t number = 40;  // numbers are unique in the resource
  for (const Case& c : cases) {
    SCOPED_TRACE(c.structur * 100 + c.list_answer);
    ASSERT_TRUE(window({{QE_L_BOX, number++, {20, -60, 80, 30}}}, 1));
    tree()->structur = int16_t(c.structur);
    int32_t y = -50;
    if (c.list_answer == -27) border_under(number - 1, sx(30), &y);
    EXPECT_EQ(drag_to_screen(30, y, sx(60), sy(-40)), -1);
    // A resized column is the list's own event, the only one.
    const int32_t own = c.list_answer == -27 ? 1 : 0;
    const auto events = raw_events();
    ASSERT_EQ(events.size(), size_t((c.asked ? 1 : 0) + own));
    if (c.asked) {
      EXPECT_EQ(low_half(events[0].w[0]), -47);
    }
    if (own) EXPECT_EQ(low_half(events[0].w[0]), -27);
    EXPECT_EQ(pressing_calls_named("TextListEventProc").size(), c.structur == 0 ? 1u : 0u);
    reset_pressing_standins();
  }
}

}  // namespace

namespace {

// The lines of a splitter group carry one mark.
class EditLineGroups : public Pressing {
 protected:
  void SetUp() override {
    Pressing::SetUp();
    hold_select_modifier(1);
    ASSERT_TRUE(window({{QE_V_LINE, 30, {40, -150, 4, 140}},
                        {QE_V_LINE, 31, {200, -150, 4, 140}},
                        {QE_H_LINE, 32, {10, -20, 280, 4}}},
                       1));
    for (int32_t n : {30, 31, 32}) obj(n)->design = 0x31;  // grouped, thickness 1
    obj(30)->group = obj(31)->group = 5;
    obj(32)->group = 6;
  }
  void TearDown() override {
    hold_select_modifier(1);
    Pressing::TearDown();
  }
  bool marked(int32_t n) { return obj(n)->stat & kMarked; }
};

TEST_F(EditLineGroups, MarkingOneLineMarksItsGroup) {
  hold_select_modifier(2);
  pointer_button_word() = kButtonLeft;
  mark_edit_press(tree(), obj(30), 1, 0);
  EXPECT_TRUE(marked(30));
  EXPECT_TRUE(marked(31));
  EXPECT_FALSE(marked(32));
  // Ctrl on the other line of the group unmarks both.
  hold_select_modifier(3);
  mark_edit_press(tree(), obj(31), 1, 0);
  EXPECT_FALSE(marked(30) || marked(31));
}

TEST_F(EditLineGroups, ABandTakesAGroupOnlyWhole) {
  tree()->structur = 0;
  // Around line 30 alone, then around both lines of its group.
  script({{20, sx(60), sy(-5), L}, {60, sx(60), sy(-5), 0}});
  EXPECT_EQ(press(sx(20), sy(-175)), -1);
  EXPECT_FALSE(marked(30));
  script({{20, sx(220), sy(-5), L}, {60, sx(220), sy(-5), 0}});
  EXPECT_EQ(press(sx(20), sy(-175)), -1);
  EXPECT_TRUE(marked(30) && marked(31));
  EXPECT_FALSE(marked(32));
}

}  // namespace
