// Slider and scroll-bar steps on the memory display with pointer records fed
// in the order the procedure reads them: knob drags, held arrows, keys and the
// wheel, and a drag step without range. The clock moves only when the
// procedure's waits turn, so repeat delays count turns, not load.
#include "server/render/sliders/slider_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "library/core/signals.h"
#include "server/forms/draw_env.h"
#include "server/render/sliders/scroll_bars.h"
#include "server/render/sliders/sliders.h"
#include "tests/server/forms/frame_fixture.h"
#include "tests/server/task_events.h"
#include "tests/server/turn_clock.h"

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
    // Task 1 is a name only: a wake-up would find no process and end it.
    server_area().busy()[1] = 1;
    step_ = 0;
    fed_.clear();
    clock_ = std::make_unique<TurnClock>();
  }
  void TearDown() override {
    free_env(env_);
    clock_.reset();
    server_area().busy()[1] = 0;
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
  // The track between the arrows; a knob-on-slot slider's whole body less
  // the insets its drawing packed.
  QeRect track() {
    obj_rec* s = slider();
    if (s->design == kSliderDesign) return slider_track(s);
    return {s->x + s->height, s->y, s->width - 2 * s->height, s->height};
  }
  QeRect thumb(int32_t value) {
    obj_rec* s = slider();
    QeRect t{};
    (void)draw_scroll_thumb(s, track(), &t, &scroll_design_of(s), s->v_length, value, kBarHorizontal);
    return t;
  }
  int32_t travel() { return track().w - thumb(0).w; }
  std::vector<raw_event> events() { return task_events(1, Events::Take); }
  int16_t value_of(const raw_event& e) { return int16_t(e.w[8] & 0xffff); }

  // Each turn of the procedure's waits: the clock moves on, a changed value is
  // stamped, and the next record goes in once the value has reached the one
  // it waits for.
  static void next_record() {
    SliderEvents* t = self_;
    TurnClock::turn();
    const RscScope keep;
    obj_rec* s = t->slider();
    if (s && s->v_pos != t->seen_) t->seen_ = s->v_pos, t->changes_.push_back(qe_get_ticks());
    if (t->step_ >= t->fed_.size()) return;
    const Fed& f = t->fed_[t->step_];
    if (f.after_value != kAny && (!s || s->v_pos != f.after_value)) return;
    t->feed(f.buttons, f.x, f.y);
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
    changes_.clear();
    seen_ = slider()->v_pos;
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
  std::vector<uint32_t> changes_;  // clock of each value change seen
  int32_t seen_ = 0;
  std::unique_ptr<TurnClock> clock_;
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

// A knob drag: each fed move lands after the value the step before left, the
// release after the last. Values are read back from the queued events.
TEST_F(SliderEvents, KnobDragsFollowThePointerAndReportTheirLastValueAtTheRelease) {
  struct Case {
    const char* what;
    uint8_t design;
    uint32_t style;                   // the style word's low half
    int32_t range;
    bool signal;
    std::vector<int32_t> moves;       // pointer x from the start thumb's centre, in travels / 4
    std::vector<int32_t> values;      // v_pos after each move
  } cases[] = {
      {"full travel of range 101 is clamped to 100", 1, 0, 101, true, {4}, {100}},
      {"zero-central range 11 reaches both ends", 1, 0x1 | 0x2, 11, true, {4, -8}, {10, -10}},
      {"zero-central counts the delta double", 1, 0x1 | 0x2, 11, true, {1}, {5}},
      {"swapped ends move the other way", 1, 0x1 | 0x4, 101, true, {-4}, {100}},
      {"without signal nothing is queued", 1, 0, 101, false, {2}, {50}},
      {"a knob on a slot repaints what lay below its pieces", kSliderDesign, 0, 101, true, {4}, {100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    obj_rec* s = slider();
    s->v_length = c.range, s->v_pos = 0, s->h_pos = int16_t(c.style), s->design = c.design;
    s->handle = 0x1 | (c.signal ? kSignal : 0);
    (void)draw_slider(s, 0);  // packs the insets a knob-on-slot slider's drag reads
    const QeRect t = thumb(0);
    const int32_t cx = sx(t.x + t.w / 2), cy = sy(t.y + t.h / 2);
    // Value 0 of a swapped slider is drawn at its right end.
    const int32_t span = travel();
    std::vector<Fed> fed;
    int32_t after = kAny;
    for (size_t i = 0; i < c.moves.size(); ++i) {
      fed.push_back({kRecordLeft, cx + c.moves[i] * span / 4, cy, after});
      after = c.values[i];
    }
    fed.push_back({0, cx, cy, after});
    held_at(cx, cy);
    press(cx, cy);
    script(fed);
    EXPECT_EQ(SliderEventProc(s, cx, cy, 0), -1) << "every value was stored as it came";
    EXPECT_EQ(step_, fed.size());
    EXPECT_EQ(slider()->v_pos, c.values.back());
    EXPECT_EQ(slider_interaction().dragged, nullptr);
    std::vector<std::pair<int32_t, int32_t>> got, want;  // key, value
    for (const raw_event& e : events()) got.emplace_back(e.w[6], value_of(e));
    if (c.signal) {
      for (int32_t v : c.values) want.emplace_back(kButtonCodeLeft, v);
      want.emplace_back(0, c.values.back());
    }
    EXPECT_EQ(got, want);
  }
}

// A held arrow steps at once, then after the first repeat delay, then after
// each shorter one.
TEST_F(SliderEvents, AHeldArrowRepeatsAfterTheFirstDelayThenFaster) {
  obj_rec* s = slider();
  s->v_length = 10, s->v_pos = 2, s->handle |= kSignal;
  const int32_t ax = sx(s->x + s->width - 5), ay = sy(s->y + 5);
  held_at(ax, ay);
  press(ax, ay);
  script({{0, ax, ay, 5}});
  EXPECT_EQ(SliderEventProc(s, ax, ay, 0), -1);
  EXPECT_EQ(slider()->v_pos, 5);
  ASSERT_EQ(changes_.size(), 3u);
  // A wait ends at the first turn at or past its delay.
  const uint32_t turn = TurnClock::kTurnUs / 1000;
  EXPECT_GE(changes_[1] - changes_[0], uint32_t(kArrowFirstRepeatMs));
  EXPECT_LT(changes_[1] - changes_[0], uint32_t(kArrowFirstRepeatMs) + turn);
  EXPECT_GE(changes_[2] - changes_[1], uint32_t(kArrowRepeatMs));
  EXPECT_LT(changes_[2] - changes_[1], uint32_t(kArrowRepeatMs) + turn);
  std::vector<std::pair<int32_t, int32_t>> got;
  for (const raw_event& e : events()) got.emplace_back(e.w[6], value_of(e));
  const std::vector<std::pair<int32_t, int32_t>> want = {{kButtonCodeLeft, 3}, {kButtonCodeLeft, 4}, {kButtonCodeLeft, 5}};
  EXPECT_EQ(got, want) << "arrow repeats end without a key-0 event";
}

TEST_F(SliderEvents, KeysStepOnceAndTheWheelFollowsTheOrientation) {
  struct Case {
    const char* what;
    int32_t key, width, height;
    uint32_t style;
    int32_t want;
  } cases[] = {
      {"RIGHT on a horizontal slider", kRight, 200, 20, 0, 5},
      {"LEFT on a horizontal slider", kLeft, 200, 20, 0, 3},
      {"wheel down on a horizontal slider goes right", kWheelDown, 200, 20, 0, 5},
      {"wheel down on a vertical slider goes down", kWheelDown, 20, 150, 0, 5},
      {"swapped ends turn RIGHT round", kRight, 200, 20, 0x1 | 0x4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    obj_rec* s = slider();
    s->width = c.width, s->height = c.height, s->h_pos = int16_t(c.style);
    s->v_length = 10, s->v_pos = 4;
    pointer_state().button_code = c.key;
    script({});
    EXPECT_EQ(SliderEventProc(s, 0, 0, c.key), -1);
    EXPECT_EQ(slider()->v_pos, c.want);
    EXPECT_TRUE(events().empty()) << "no signal asked for";
  }
}

TEST_F(SliderEvents, ADragStepWithoutRangeAnswersMinusOne) {
  int32_t value = 3;
  EXPECT_EQ(SliderCursorEventProc(slider(), {0, 0, 100, 20}, 0, &value, nullptr, kBarHorizontal), -1);
  EXPECT_EQ(SliderCursorEventProc(slider(), {0, 0, 100, 20}, -5, &value, nullptr, kBarHorizontal), -1);
  EXPECT_EQ(value, 3);
}

}  // namespace
}  // namespace qe::test
