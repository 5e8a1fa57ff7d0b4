// A graphic box's own scroll bars and paging keys, fed in this process with
// the turn clock: arrow steps and their pacing, page keys and other keys.
#include <gtest/gtest.h>

#include "library/core/heap.h"
#include "server/core/standin_recording.h"
#include "server/forms/frame_events.h"
#include "server/objects/window_areas.h"
#include "server/vector/gbox/gbox_events.h"
#include "server/vector/gbox/gbox_scrolling.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/set_view.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/gbox/view_state.h"
#include "server/vector/standin_raster.h"
#include "tests/server/forms/press_fixture.h"

namespace qe::test {
namespace {

constexpr int kVPos = 0, kVRect = 2;
constexpr int kFlagZooming = 301;

class GboxScroll : public Pressing {
 protected:
  void SetUp() override {
    Pressing::SetUp();
    standin_recording() = false;
  }
  void TearDown() override {
    vector_object_observer = nullptr;
    if (obj(11) && rec()) {
      free_gbox_items(rec());
      rec()->elements = nullptr, rec()->element_count = 0;
    }
    Pressing::TearDown();
  }
  gbox_rec* rec() { return gbox_of_object(obj(11)); }
  // A box showing part of a picture of w x h covered by one rectangle, at zoom 1, scrolled to its top left.
  void scrolled_box(int32_t w, int32_t h) {
    ASSERT_TRUE(window({{QE_G_BOX, 11, {50, -150, 200, 120}, 0x9}}));
    ASSERT_NE(rec(), nullptr);
    elements_ = {vector_element{kVPos, 0, 0, 0, 0, 0}, vector_element{kVRect, 3, 0, 0, w, h}};
    rec()->elements = elements_.data();
    rec()->element_count = int32_t(elements_.size());
    gbox_index_elements(obj(11), rec());
    ASSERT_EQ(set_g_view(obj(11), -1, kViewFixedPixelSize, 0, 0, w, h, 0, h, 1, 1), 0);
    ASSERT_EQ(calc_obj_work_area(obj(11), &areas_, -1, -1), 0);
  }
  int32_t view_x() { return rec()->stored[kGboxViewRect]; }
  const GboxViewState& state() { return gbox_view_state(rec()); }
  std::pair<int32_t, int32_t> centre(int area) {
    const QeRect& r = areas_.rect[area];
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  int32_t key(int32_t code) {
    auto [x, y] = centre(kAreaClient);
    pointer_button_word() = 0;
    EXPECT_TRUE(write_input_record(code, x, y));
    return gbox_event_proc(obj(11), x, y, ox_, oy_);
  }

  std::vector<vector_element> elements_;
  area_rec areas_{};
};

TEST(GboxArrowFactor, SlowViewChangesSpeedUpTheNextStep) {
  const std::pair<uint32_t, int32_t> cases[] = {{0, 1}, {49, 1}, {99, 1}, {100, 2}, {149, 2}, {150, 3}, {5000, 3}};
  for (auto [ms, k] : cases) EXPECT_EQ(gbox_arrow_factor(ms), k) << ms << " ms";
}

// A held right arrow: the view origin over time while the view changes take `draw_turns` turns.
struct ArrowCase {
  int32_t draw_turns;
  int32_t later_step;
};

class GboxArrowHold : public GboxScroll, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(GboxArrowHold, StepsWaitOnceThenFollowTheViewChangeTime) {
  const ArrowCase& c = GetParam();
  scrolled_box(5000, 400);
  ASSERT_GT(areas_.rect[kAreaRight].w, 0) << "the box shows a horizontal bar";
  // A slow display: each figure drawn while the view changes costs turns.
  vector_object_observer = [&](const VectorObjectCall&) {
    if (test_state_flag(kFlagZooming))
      for (int32_t i = 0; i < c.draw_turns; ++i) TurnClock::turn();
  };
  std::vector<std::pair<uint32_t, int32_t>> changes;  // ms after the press, view x
  int32_t last = view_x();
  each_tick = [&] {
    if (view_x() != last) changes.push_back({qe_get_ticks() - start_, last = view_x()});
  };
  auto [x, y] = centre(kAreaRight);
  script({{1400, x, y, 0}});
  EXPECT_EQ(press(x, y), -1);
  ASSERT_GE(changes.size(), 3u);
  EXPECT_EQ(changes[0].second, 100) << "the first step is 100 px";
  EXPECT_GE(changes[1].first - changes[0].first, uint32_t(kGboxFirstArrowWaitMs)) << "the second waits for the repeat";
  for (size_t i = 1; i < changes.size(); ++i)
    EXPECT_EQ(changes[i].second - changes[i - 1].second, c.later_step) << "step " << i;
}

INSTANTIATE_TEST_SUITE_P(ViewChangeTimes, GboxArrowHold,
                         ::testing::Values(ArrowCase{0, 100}, ArrowCase{9, 200}, ArrowCase{13, 300}),
                         [](const auto& info) { return "turns_" + std::to_string(info.param.draw_turns); });

TEST_F(GboxScroll, ARightArrowLetGoAtOnceStepsOnce) {
  scrolled_box(5000, 400);
  auto [x, y] = centre(kAreaRight);
  script({{10, x, y, 0}});
  EXPECT_EQ(press(x, y), -1);
  EXPECT_EQ(view_x(), 100);
  EXPECT_EQ(state().scroll_pos[1], 100);
}

// An arrow key steps once and stops at the picture's edges.
struct ArrowKeyCase {
  int32_t key;
  int32_t width;
  int32_t start_x, end_x;  // -1: the right edge (width less the visible width)
};

class GboxArrowKeys : public GboxScroll, public ::testing::WithParamInterface<ArrowKeyCase> {};

TEST_P(GboxArrowKeys, OneStepWithinThePicture) {
  const ArrowKeyCase& c = GetParam();
  scrolled_box(c.width, 400);
  const int32_t right_edge = c.width - areas_.rect[kAreaClient].w;
  ASSERT_GT(right_edge, 0);
  if (c.start_x) {
    const int32_t* s = rec()->stored;
    ASSERT_EQ(set_g_view(obj(11), -1, s[0], s[1], s[2], s[3], s[4], c.start_x < 0 ? right_edge : c.start_x, s[6], 1, 1), 0);
  }
  EXPECT_EQ(key(c.key), -1);
  EXPECT_EQ(view_x(), c.end_x < 0 ? right_edge : c.end_x);
}

INSTANTIATE_TEST_SUITE_P(Keys, GboxArrowKeys,
                         ::testing::Values(ArrowKeyCase{kKeyRight, 5000, 0, 100}, ArrowKeyCase{kKeyRight, 250, 0, -1},
                                           ArrowKeyCase{kKeyRight, 5000, -1, -1}, ArrowKeyCase{kKeyLeft, 5000, 150, 50},
                                           ArrowKeyCase{kKeyLeft, 5000, 60, 0}));

TEST_F(GboxScroll, PageKeysMoveOneWorkAreaHeightWithinTheRange) {
  scrolled_box(300, 300);
  const int32_t page = areas_.rect[kAreaClient].h, range = state().scroll_range[0];
  ASSERT_GT(page, 0);
  ASSERT_GT(range, page) << "one page fits, two do not";
  ASSERT_LT(range, 3 * page);
  EXPECT_EQ(state().scroll_pos[0], 0);
  obj(11)->attr &= ~0x8u;  // a box that keeps no raster of its own
  gbox_free_cache(rec());
  EXPECT_EQ(key(kKeyPageDown), -1);
  EXPECT_EQ(state().scroll_pos[0], page);
  // The raster cache was only borrowed for the page step.
  EXPECT_FALSE(obj(11)->attr & 0x8);
  EXPECT_EQ(rec()->raster_cache, nullptr);
  EXPECT_EQ(key(kKeyPageDown), -1);
  EXPECT_EQ(key(kKeyPageDown), -1);
  EXPECT_EQ(state().scroll_pos[0], range) << "never past the range";
  EXPECT_EQ(key(kKeyPageUp), -1);
  EXPECT_EQ(state().scroll_pos[0], range - page);
  EXPECT_EQ(key(kKeyPageUp), -1);
  EXPECT_EQ(key(kKeyPageUp), -1);
  EXPECT_EQ(state().scroll_pos[0], 0);
}

TEST_F(GboxScroll, APageStepKeepsTheRasterCacheOfABoxThatHasOne) {
  scrolled_box(300, 300);
  obj(11)->attr |= 0x8;
  EXPECT_EQ(key(kKeyPageDown), -1);
  EXPECT_TRUE(obj(11)->attr & 0x8);
}

// Keys the frame does not take go to the window's task as -26 with the tree's number.
struct KeyCase {
  int32_t key;
  bool reported;
};

class GboxOtherKeys : public GboxScroll, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GboxOtherKeys, OnlyNonFrameKeysAreReported) {
  scrolled_box(300, 300);
  (void)take_events();
  // The frame's own keys go on to the work area under the pointer, which may take them as a click.
  const int32_t result = key(GetParam().key);
  std::vector<Queued> keys;
  for (const Queued& q : take_events())
    if (q.code == -26) keys.push_back(q);
  if (!GetParam().reported) {
    EXPECT_TRUE(keys.empty());
    return;
  }
  EXPECT_EQ(result, -1);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, GetParam().key);
  EXPECT_EQ(keys[0].dest_name, tree_);
  EXPECT_EQ(state().scroll_pos[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, GboxOtherKeys,
                         ::testing::Values(KeyCase{'a', true}, KeyCase{0x800001 + 0x100, true}, KeyCase{9, false},
                                           KeyCase{29, false}, KeyCase{kKeyPageDown, false}));

}  // namespace
}  // namespace qe::test
