// Slider and scroll-bar steps on the memory display with pointer records fed
// in the order the procedure reads them: an arrow at its limit, wheel steps
// on a list, and a drag step without range.
#include "server/render/sliders/slider_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "library/core/signals.h"
#include "server/forms/draw_env.h"
#include "server/render/sliders/scroll_bars.h"
#include "server/render/sliders/sliders.h"
#include "tests/server/forms/frame_fixture.h"
#include "tests/server/task_events.h"

namespace qe::test {
namespace {

constexpr int32_t kRight = 0x80000c, kLeft = 0x800008, kWheelDown = 0x800018;
constexpr uint32_t kSignal = 0x8;

class SliderEvents : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    tree_ = window_tree(100, 100, 300, 200);
    number_ = text_number(tree_, 5);
    ASSERT_EQ(obj_insert(tree_, QE_SLIDER_BOX, 0, number_, nullptr, -1, -1), number_);
    ASSERT_GT(open(tree_), 0);
    resource_ = current_rsc();
    obj_rec* s = slider();
    s->x = 20, s->y = -60, s->width = 200, s->height = 20;
    s->design = 1, s->attr = 0, s->handle = 0x1, s->h_pos = s->h_step = 0;
    env_ = alloc_env();
    ASSERT_EQ(select_window_area(head(tree_), 0), 0);
    (void)task_events(1, Events::Take);
    step_ = 0;
    fed_.clear();
  }
  void TearDown() override {
    free_env(env_);
    slider_interaction() = SliderInteraction{};
    FrameTest::TearDown();
  }
  obj_rec* slider() {
    // Waiting serves other tasks: the tree is task 1's.
    set_current_task(1);
    make_resource_current(resource_);
    return find_obj(tree_, number_);
  }
  // Window point to the screen.
  int32_t sx(int32_t x) { return x + drawing_state().origin_x; }
  int32_t sy(int32_t y) { return y + drawing_state().origin_y; }
  QeRect thumb(int32_t value) {
    obj_rec* s = slider();
    const QeRect track{s->x + s->height, s->y, s->width - 2 * s->height, s->height};
    QeRect t{};
    (void)draw_scroll_thumb(s, track, &t, &scroll_design_of(s), s->v_length, value, kBarHorizontal);
    return t;
  }
  int32_t travel() { return slider()->width - 2 * slider()->height - thumb(0).w; }
  std::vector<raw_event> events() { return task_events(1, Events::Take); }
  int16_t value_of(const raw_event& e) { return int16_t(e.w[8] & 0xffff); }

  // Each wait of the procedure polls: the next record goes in once the value
  // has moved (or at once for a step without change).
  static void next_record() {
    SliderEvents* t = self_;
    if (t->step_ >= t->fed_.size()) return;
    const Fed& f = t->fed_[t->step_];
    const RscScope keep;
    obj_rec* s = t->slider();
    if (f.after_value != kAny && (!s || s->v_pos != f.after_value)) return;
    t->feed(f.buttons, f.x, f.y);
    t->stamps_.push_back(qe_get_ticks());
    ++t->step_;
  }
  static constexpr int32_t kAny = 0x7fffffff;
  struct Fed {
    uint32_t buttons;
    int32_t x, y, after_value;
  };
  void script(std::vector<Fed> fed) {
    fed_ = std::move(fed);
    step_ = 0;
    self_ = this;
    main_loop_hooks().poll_input = [] {
      next_record();
      return 0;
    };
  }
  int32_t tree_ = -1, number_ = -1, resource_ = -1;
  draw_env* env_ = nullptr;
  std::vector<Fed> fed_;
  size_t step_ = 0;
  std::vector<uint32_t> stamps_;
  static inline SliderEvents* self_ = nullptr;
};

TEST_F(SliderEvents, AtTheLimitAnArrowOnlyWaitsForTheRelease) {
  obj_rec* s = slider();
  s->v_length = 10, s->v_pos = 9, s->handle |= kSignal;
  const int32_t ax = sx(s->x + s->width - 5), ay = sy(s->y + 5);
  held_at(ax, ay);
  press(ax, ay);
  script({{0, ax, ay, kAny}});
  EXPECT_EQ(SliderEventProc(s, ax, ay, 0), -1);
  EXPECT_EQ(slider()->v_pos, 9);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(step_, 1u) << "the release was read";
}

TEST_F(SliderEvents, WheelStepsOnAListMoveThreeLinesAndFewerNearTheEnd) {
  const int32_t list = text_number(tree_, 6);
  ASSERT_EQ(obj_insert(tree_, QE_L_BOX, 0, list, nullptr, -1, -1), list);
  obj_rec* l = find_obj(tree_, list);
  l->x = 20, l->y = -190, l->width = 100, l->height = 100;
  scroll_design& sd = scroll_design_of(l);
  pointer_state().button_code = kWheelDown;
  int32_t value = 0;
  EXPECT_TRUE(press_button(l, {0, 0, 16, 16}, 7, &value, &sd.arrows, &sd, kStepDown, 0));
  EXPECT_EQ(value, 3);
  value = 5;
  EXPECT_TRUE(press_button(l, {0, 0, 16, 16}, 7, &value, &sd.arrows, &sd, kStepDown, 0));
  EXPECT_EQ(value, 7);
  pointer_state().button_code = kRight;
  value = 5;
  EXPECT_TRUE(press_button(l, {0, 0, 16, 16}, 7, &value, &sd.arrows, &sd, kStepDown, 0));
  EXPECT_EQ(value, 6) << "one line without the wheel";
  EXPECT_FALSE(press_button(l, {0, 0, 16, 16}, 7, &value, &sd.arrows, &sd, 4, 0)) << "no direction 4";
  EXPECT_EQ(value, 6);
}

TEST_F(SliderEvents, ADragStepWithoutRangeAnswersMinusOne) {
  int32_t value = 3;
  EXPECT_EQ(SliderCursorEventProc(slider(), {0, 0, 100, 20}, 0, &value, nullptr, kBarHorizontal), -1);
  EXPECT_EQ(SliderCursorEventProc(slider(), {0, 0, 100, 20}, -5, &value, nullptr, kBarHorizontal), -1);
  EXPECT_EQ(value, 3);
}

}  // namespace
}  // namespace qe::test
