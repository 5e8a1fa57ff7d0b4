// Sizing a design object and what follows its end: an object sized over a
// window of another resource goes into that window's tree (or the target
// cannot be named and the error word tells why), a copy is sized live in
// place of the outline, and a window sized live takes its one child along.
#include "server/forms/size_transfer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "server/core/request_loop.h"
#include "server/forms/form_redraw.h"
#include "server/forms/frame_events.h"
#include "server/forms/move_box.h"
#include "server/forms/rubber_band.h"
#include "server/forms/temp_move.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "tests/server/forms/layout_fixture.h"
#include "tests/server/protocol_lines.h"

using namespace qe;
using namespace qe::test;

namespace {

constexpr uint32_t kRightEdge = 3;

class SizeTransfer : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    source_rsc_ = current_rsc();
    // The design window: one button at (20, -60), 80 x 30, in editing mode 1.
    design_ = layout_tree(300, 200, {{QE_BTEXT, 20, -60, 80, 30}});
    head(design_)->event_mode = 1;
    design_window_ = show(design_);
  }
  int32_t show(int32_t tree) {
    const int32_t id = open(tree);
    EXPECT_GT(id, 0);
    screen_state().display->show(platform::WindowId(id), platform::ShowCommand::Show);
    return id;
  }
  // A window of another resource, owned by `task`, at (500, 100), 200 x 200.
  int32_t target_window(int32_t task, const char* name) {
    target_rsc_ = rs_creat(name, task, 0);
    EXPECT_GE(target_rsc_, 0);
    make_resource_current(target_rsc_);
    const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
    obj_rec* h = find_obj(t, -1);
    h->x = h->design_rect[0] = 500, h->y = h->design_rect[1] = 100;
    h->width = h->design_rect[2] = 200, h->height = h->design_rect[3] = 200;
    const int32_t id = open(t);
    EXPECT_GT(id, 0);
    screen_state().display->show(platform::WindowId(id), platform::ShowCommand::Show);
    target_tree_ = t;
    target_window_ = id;
    make_resource_current(source_rsc_);
    return id;
  }
  // The button's right edge dragged from the design window to (x, y).
  int32_t size_button_to(int32_t x, int32_t y) {
    obj_rec* o = piece(design_, 0);
    draw_env* env = alloc_env();
    EXPECT_EQ(select_window_area(head(design_), 0), 0);
    const int32_t ox = drawing_state().origin_x, oy = drawing_state().origin_y;
    free_env(env);
    sx_ = ox + o->x, sy_ = oy + o->y;
    held_at(sx_ + o->width, sy_ + 10);
    feed(kRecordLeft, x, y);
    release(x, y);
    int32_t r[4] = {0, 0, 0, 0};
    return size_box(kRightEdge, sx_, sy_, o->width, o->height, 0, 0, &r[0], &r[1], &r[2], &r[3], 0, o);
  }
  // Read through the window: a slot whose name was spoilt cannot be made current.
  int32_t objects_in_target() {
    const window_rec* w = record(target_window_);
    if (!w || !w->tree) return -1;
    int32_t n = 0;
    for (const obj_rec* o = w->tree + 1; o->typ != QE_END_OF_TREE; ++o) ++n;
    return n;
  }
  int32_t source_rsc_ = -1, target_rsc_ = -1, target_tree_ = -1, target_window_ = 0;
  int32_t design_ = -1, design_window_ = 0;
  int32_t sx_ = 0, sy_ = 0;
};

TEST_F(SizeTransfer, AnObjectSizedOverAnotherResourcesWindowGoesThere) {
  (void)target_window(1, "target");
  error_word = 0;
  EXPECT_NE(size_button_to(560, 200), 0);
  ASSERT_EQ(objects_in_target(), 1);
  RscScope scope;
  make_resource_current(target_rsc_);
  const obj_rec* c = find_obj(target_tree_, -1) + 1;
  EXPECT_EQ(c->typ, QE_BTEXT);
  EXPECT_EQ(c->width, 560 - sx_);
  EXPECT_EQ(c->height, 30);
  // In the target's client coordinates: its left edge where it was sized.
  draw_env* env = alloc_env();
  ASSERT_EQ(select_window_area(find_obj(target_tree_, -1), 0), 0);
  EXPECT_EQ(drawing_state().origin_x + c->x, sx_);
  free_env(env);
  EXPECT_EQ(error_word, 0);
}

TEST_F(SizeTransfer, ATargetThatCannotBeNamedSetsTheErrorWord) {
  struct Case {
    const char* what;
    int32_t task;
    const char* name;  // what the target's slot is called at the drop
    int32_t word;
  } cases[] = {{"an empty name", 1, "", 0x0f092804},
               {"a name without a name part", 1, "dir/.rsc", 0x0f092804},
               {"another task's resource", 2, nullptr, 0x0f094c04}};
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Names longer than any the case writes into the slot.
    const int32_t window = target_window(c.task, ("other_resource_" + std::to_string(k++)).c_str());
    rsc_rec* slot = rsc_slot(target_rsc_);
    ASSERT_TRUE(slot && slot->name);
    if (c.name) std::strcpy(slot->name, c.name);
    error_word = 0;
    EXPECT_NE(size_button_to(560, 200), 0);
    EXPECT_EQ(error_word, c.word);
    EXPECT_EQ(objects_in_target(), 0);
    EXPECT_EQ(current_rsc(), source_rsc_);
    (void)form_redraw(window);
    std::strcpy(slot->name, "spoilt");  // can be freed by name again
  }
  // A window whose resource index names no slot.
  (void)target_window(1, "target");
  record(target_window_)->resource = rsc_slot_count() + 5;
  error_word = 0;
  EXPECT_NE(size_button_to(560, 200), 0);
  EXPECT_EQ(error_word, 0x0f091b03);
  EXPECT_EQ(objects_in_target(), 0);
}

TEST_F(SizeTransfer, NothingGoesOverTheOwnWindowOrTheDesktop) {
  (void)target_window(1, "target");
  error_word = 0;
  EXPECT_NE(size_button_to(sx_ + 150, sy_ + 10), 0);  // still in the design window
  EXPECT_NE(size_button_to(780, 20), 0);              // over no window
  EXPECT_EQ(objects_in_target(), 0);
  EXPECT_EQ(error_word, 0);
}

// Without an own buffer the top window's size is shown by a copy of the
// object sized live; it is gone when the size ends.
TEST_F(SizeTransfer, ACopyIsSizedLiveInPlaceOfTheOutline) {
  const size_t windows = window_stack().size();
  obj_rec* o = piece(design_, 0);
  held_at(340, 300);
  feed(kRecordLeft, 380, 300);
  release(380, 300);
  ProtocolLines protocol;
  int32_t r[4] = {};
  EXPECT_NE(size_box(kRightEdge, 300, 280, 40, 30, 0, 0, &r[0], &r[1], &r[2], &r[3], kSizeTopWindow, o), 0);
  EXPECT_EQ(copies_made(protocol.lines()), 1);
  EXPECT_EQ(window_stack().size(), windows) << "the copy is closed again";
  EXPECT_EQ(r[2], 80);
}

// With bit 0x200 the pointer beyond the window's icon list scrolls the list
// and the rectangle's fixed edge moves with the contents.
TEST_F(SizeTransfer, APointerBeyondAnIconListScrollsIt) {
  const int32_t t = layout_tree(300, 200, {{QE_I_BOX, 10, -190, 200, 180}});
  const int32_t id = show(t);
  obj_rec* icons = piece(t, 0);
  icons->elements = 0x100;  // scrolls vertically
  icons->v_length = 200, icons->v_pos = 64, icons->v_step = 32;
  window_rec* w = record(id);
  ASSERT_TRUE(w);
  w->active_input = icons;
  draw_env* env = alloc_env();
  ASSERT_EQ(select_window_area(head(t), 0), 0);
  const int32_t top = drawing_state().origin_y + icons->y + icons->height;
  const int32_t left = drawing_state().origin_x + icons->x;
  free_env(env);
  form_open_calls().clear();
  // The bottom edge of {left + 20, top - 60, 40, 40} dragged up out of the view.
  held_at(left + 40, top - 60);
  feed(kRecordLeft, left + 40, top + 30);
  release(left + 40, top + 30);
  int32_t r[4] = {};
  (void)size_box(5 | kSizeListScroll, left + 20, top - 60, 40, 40, 0, 0, &r[0], &r[1], &r[2], &r[3], 0, nullptr);
  // Towards the top of the list, by whole steps.
  EXPECT_LT(icons->v_pos, 64);
  EXPECT_EQ(icons->v_pos % 32, 0);
  EXPECT_EQ(icons->h_pos, 0);
  // Without the bit the list stays.
  icons->v_pos = 64;
  held_at(left + 40, top - 60);
  feed(kRecordLeft, left + 40, top + 30);
  release(left + 40, top + 30);
  (void)size_box(5, left + 20, top - 60, 40, 40, 0, 0, &r[0], &r[1], &r[2], &r[3], 0, nullptr);
  EXPECT_EQ(icons->v_pos, 64);
}

TEST_F(SizeTransfer, AWindowThatSizesItsChildTakesItAlong) {
  const int32_t t = layout_tree(100, 80, {{QE_L_BOX, 0, -80, 100, 80}}, kAttrGeometryTaken);
  const int32_t id = open(t);
  ASSERT_GT(id, 0);
  window_rec* w = record(id);
  ASSERT_TRUE(w);
  w->flags |= 0x10000;
  new_window_rect = {100, 100, 160, 120};
  ASSERT_EQ(apply_window_resize(w, nullptr), 0);
  const obj_rec* child = piece(t, 0);
  EXPECT_EQ(child->width, head(t)->width);
  EXPECT_EQ(child->height, head(t)->height);
  EXPECT_EQ(child->y, -child->height);
  // Without the flag the child keeps its size.
  w->flags &= ~0x10000u;
  new_window_rect = {100, 100, 200, 150};
  ASSERT_EQ(apply_window_resize(w, nullptr), 0);
  EXPECT_NE(child->width, head(t)->width);
}

}  // namespace
