// Gestures from recorded pointer trails: classification, the long press
// reported once as a right click, coasting after a flick, pinch zoom limits
// and the swipes that give nothing.
#include "server/forms/gestures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "library/core/heap.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "tests/server/forms/press_fixture.h"
#include "tests/server/protocol_lines.h"

using namespace qe;
using namespace qe::test;

namespace {

constexpr int32_t L = kButtonCodeLeft;

class Gestures : public Pressing {
 protected:
  // A steady swipe of n steps of (dx, dy) from (x, y), 10 ms apart, still held.
  void swipe_trail(int32_t x, int32_t y, int32_t n, const int32_t* dx, const int32_t* dy) {
    ASSERT_TRUE(alloc_pointer_trail());
    PointerTrail& t = pointer_trail();
    const int32_t now = int32_t(qe_get_ticks());
    t.count = 0;
    t.samples[t.count++] = trail_sample{x, y, 0, L, 0, now, now};
    for (int32_t i = 0; i < n; ++i) {
      x += dx[i], y += dy[i];
      t.samples[t.count++] = trail_sample{x, y, 0, L, 0, now + 10 * (i + 1), now};
    }
  }
  // The vertical positions the object shows while procedures wait.
  void watch(int32_t number) {
    seen_.clear();
    each_tick = [this, number] {
      obj_rec* o = obj(number);
      if (o && (seen_.empty() || seen_.back() != o->v_pos)) seen_.push_back(o->v_pos);
    };
  }
  // n unlabelled items: a list drawn scrolls no further than its items reach.
  void icon_items(int32_t number, int32_t n) {
    ltext_rec* t = ltext_of_object(obj(number));
    ASSERT_TRUE(t);
    t->lines = static_cast<char16_t**>(qe_calloc(n, sizeof(char16_t*)));
    t->line_count = n;
  }
  std::vector<int32_t> seen_;
};

TEST_F(Gestures, TrailsAreClassifiedByTheirTravel) {
  struct Case {
    const char* name;
    int32_t dx[10], dy[10];
    int32_t expected;
  } cases[] = {
      {"20 right, 5 down", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {-1, 0, -1, 0, -1, 0, -1, 0, -1, 0}, kGestureHorizontal},
      {"20 right, 15 down", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {-2, -1, -2, -1, -2, -1, -2, -1, -2, -1}, kGestureDiagonal},
      {"20 up", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, kGestureVertical},
      {"3 right", {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kGestureNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    swipe_trail(100, 100, 10, c.dx, c.dy);
    EXPECT_EQ(classify_gesture(), c.expected);
  }
}

TEST_F(Gestures, TwoTapsCloseInTimeAndPlaceAreADoubleClick) {
  struct Case {
    const char* name;
    int32_t second_x, second_t;
    int32_t expected;
  } cases[] = {
      {"7 px, 300 ms", 7, 300, kGestureDoubleClick},
      {"8 px", 8, 300, kGestureNone},
      {"after 450 ms", 2, 450, kGestureNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trail({{50, 50, 0, L}, {50, 50, 80, 0}, {50 + c.second_x, 50, c.second_t, L}, {50 + c.second_x, 50, c.second_t + 60, 0}});
    EXPECT_EQ(classify_gesture(), c.expected);
  }
}

TEST_F(Gestures, AStillTouchOfEightHundredMsIsALongPressReportedOnce) {
  ASSERT_TRUE(window({{QE_BTEXT, 10, {20, -60, 80, 30}}}));
  pointer_state().mode = kPointerTouch;
  auto [x, y] = on(10);
  trail({{x, y, 0, L}, {x + 1, y, 300, L}}, 800);
  dispatch_state().current_event_object = obj(10);
  EXPECT_EQ(classify_gesture(), kGestureTouchRight);
  EXPECT_EQ(classify_gesture(), kGestureTouchRight);
  const auto events = take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, -37);
  EXPECT_EQ(events[0].key, kKeyMouseRight);
  EXPECT_EQ(events[0].dest_name, 10);
  // In mouse mode, or held shorter, it is no long press.
  clear_state_flag(kFlagLongPress);
  pointer_state().mode = kPointerMouse;
  EXPECT_EQ(classify_gesture(), kGestureNone);
  pointer_state().mode = kPointerTouch;
  trail({{x, y, 0, L}}, 300);
  EXPECT_EQ(classify_gesture(), kGestureNone);
  EXPECT_TRUE(take_events().empty());
}

TEST_F(Gestures, NoTrailOrASingleSampleIsNoGesture) {
  free_pointer_trail();
  EXPECT_EQ(classify_gesture(), kGestureNone);
  trail({{5, 5, 0, L}});
  EXPECT_EQ(classify_gesture(), kGestureNone);
  EXPECT_FALSE(is_touch_right());
  // Any hold counts when asked: a press and release on the spot.
  trail({{5, 5, 0, L}, {6, 5, 40, 0}});
  EXPECT_TRUE(is_touch_right());
  EXPECT_EQ(gesture_state().long_press_ms, 750) << "the long-press time is put back";
}

TEST_F(Gestures, TheCoastingOffsetRisesLikeASineAndStopsAtSevenTenths) {
  struct Case {
    int32_t elapsed, speed, expected;
  } cases[] = {{0, 1000, 0}, {500, 1000, 494}, {1000, 1000, 700}, {3000, 1000, 700}, {1000, -500, -350}};
  for (const Case& c : cases) EXPECT_EQ(kinetic_offset(1000, c.elapsed, c.speed), c.expected) << c.elapsed;
  EXPECT_EQ(kinetic_offset(0, 10, 1000), 0);
  const trail_sample a{0, 0, 0, L, 0, 100, 100}, b{50, -20, 0, L, 0, 150, 100};
  EXPECT_EQ(sample_speed(a, b, 0), 1000);
  EXPECT_EQ(sample_speed(a, b, 1), -400);
  EXPECT_EQ(sample_speed(a, a, 0), 0);
}

TEST_F(Gestures, AFlickOfAThousandPixelsASecondCoastsASecondTowardsSevenHundred) {
  ASSERT_TRUE(window({{QE_I_BOX, 80, {20, -190, 200, 180}}}));
  obj(80)->elements = 0x100;
  obj(80)->v_length = 5000;
  icon_items(80, 400);
  pointer_state().mode = kPointerTouch;
  auto [x, y] = on(80, 50, 20);
  trail({{x, y, 0, L}, {x, y + 50, 50, L}, {x, y + 100, 100, L}, {x, y + 150, 150, L}, {x, y + 200, 200, L}});
  watch(80);
  const uint32_t start = qe_get_ticks();
  EXPECT_EQ(DoGestureEvent(obj(80)), kGestureVertical);
  const uint32_t took = qe_get_ticks() - start;
  EXPECT_GE(took, 950u);
  EXPECT_LE(took, 1600u);
  ASSERT_GE(seen_.size(), 10u);
  EXPECT_EQ(seen_[0], 200) << "the finger's travel first";
  EXPECT_LE(*std::max_element(seen_.begin(), seen_.end()), 200 + 700);
  EXPECT_GE(obj(80)->v_pos, 200 + 650);
  EXPECT_EQ(pointer_trail().count, 0);
}

TEST_F(Gestures, ASlowSwipeDoesNotCoastAlongItsAxis) {
  ASSERT_TRUE(window({{QE_I_BOX, 81, {20, -190, 200, 180}}}));
  obj(81)->elements = 0x100;
  obj(81)->v_length = 5000;
  icon_items(81, 400);
  pointer_state().mode = kPointerTouch;
  auto [x, y] = on(81, 50, 20);
  trail({{x, y, 0, L}, {x, y + 8, 100, L}, {x, y + 16, 200, L}, {x, y + 24, 300, L}});
  watch(81);
  ProtocolLines protocol;
  EXPECT_EQ(WaitForGesture(obj(81), x, y), kGestureVertical);
  EXPECT_EQ(obj(81)->v_pos, 24) << "only the finger's own travel";
  const std::vector<std::string> traced = protocol.lines();
  auto has = [&](const std::string& l) { return std::find(traced.begin(), traced.end(), l) != traced.end(); };
  EXPECT_TRUE(has("WaitForGesture()"));
  EXPECT_TRUE(has("DoGestureEvent()"));
  EXPECT_TRUE(has("DoGestureEvent() = 2")) << "a line ends at its line feed";
  EXPECT_TRUE(has("WaitForGesture() = VERTICAL_MOVE"));
}

TEST_F(Gestures, APinchStopsAtTheZoomLimitsOfListsAndIconLists) {
  ASSERT_TRUE(window({{QE_L_BOX, 90, {20, -100, 200, 80}}, {QE_I_BOX, 91, {20, -190, 200, 80}}}));
  struct Case {
    const char* name;
    int32_t number, ratio, expected;
  } cases[] = {
      {"list shrunk below half", 90, 3000, 5000},
      {"list grown beyond three times", 90, 40000, 30000},
      {"icon list shrunk: 100 %, kept as 0", 91, 5000, 0},
      {"list at exactly 100 %", 90, 10000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    obj(c.number)->zoom = 0;
    for (int32_t& d : gesture_state().zoom_default) d = 0;
    gesture_state().pinch_ratio = c.ratio;
    trail({{sx(30), sy(-50), 0, L}, {sx(31), sy(-50), 10, L}});
    EXPECT_EQ(DoGestureEvent(obj(c.number)), kGestureZoom);
    EXPECT_EQ(obj(c.number)->zoom, c.expected);
    const auto events = take_events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, -95);
  }
  // A list whose zoom is 0 follows the default its kind was last zoomed to.
  store_obj_zoom(obj(90), 15000);
  EXPECT_EQ(gesture_state().zoom_default[kZoomTextList], 15000);
  obj(90)->zoom = 0;
  EXPECT_EQ(get_obj_zoom(obj(90)), 15000);
  obj(91)->zoom = 0;
  EXPECT_EQ(get_obj_zoom(obj(91)), 0) << "icon lists keep their own default";
  store_obj_zoom(obj(90), -5);
  EXPECT_EQ(obj(90)->zoom, 15000) << "a negative zoom is ignored";
}

// The first line follows the pinch centre by the line pitch the list has at
// its new zoom: its font is loaded at that size. Measured by the font at
// zoom z, not by the pitch it had before scaled once more.
TEST_F(Gestures, APinchedListFollowsTheCentreInLinesOfItsZoomedFont) {
  ASSERT_TRUE(window({{QE_L_BOX, 96, {20, -190, 260, 180}}}));
  obj_rec* list = obj(96);
  list->font_height = 16;
  list->attr |= 0x80;  // the range given stays: no lines would settle it to 0
  list->v_length = 200;
  list->v_pos = 10;
  struct Case {
    const char* name;
    int32_t zoom_before, ratio, lines_moved;
  } cases[] = {
      {"from 100 % to 200 %", 0, 20000, 5},
      {"already at 200 %, held", 20000, 10000, 5},
      {"already at 150 %, to 300 %", 15000, 20000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list->zoom = c.zoom_before;
    list->v_pos = 10;
    for (int32_t& d : gesture_state().zoom_default) d = 0;
    const int32_t zoom0 = c.zoom_before ? c.zoom_before : 10000;
    const int32_t z = std::clamp(int32_t(int64_t(zoom0) * c.ratio / 10000), 5000, 30000);
    const int32_t saved = list->zoom;
    list->zoom = z;
    const int32_t pitch = obj_line_height(list);
    list->zoom = saved;
    ASSERT_GT(pitch, 0);
    GestureState& g = gesture_state();
    g.touch_contacts = 2;
    g.pinch_ratio = c.ratio;
    g.two_contacts_on = true;
    g.two = TwoContacts{sx(100), sx(140), sy(-100), sy(-100)};
    trail({{sx(100), sy(-100), 0, L}, {sx(101), sy(-100), 10, L}});
    pointer_button_word() = kButtonLeft;
    start_ = qe_get_ticks();
    // The fingers move up by the pitch times the lines and half a line; then they lift.
    const int32_t dy = c.lines_moved * pitch + pitch / 2;
    at(0, [dy] { gesture_state().two.y1 += dy, gesture_state().two.y2 += dy; });
    at(1, [] { pointer_button_word() = 0; });
    EXPECT_EQ(DoGestureEvent(list), kGestureZoom);
    EXPECT_EQ(list->v_pos, 10 + c.lines_moved) << "pitch " << pitch;
    pending_.clear();
    (void)take_events();
  }
}

TEST_F(Gestures, AGraphicBoxBelowOnePercentStartsThePinchFromIt) {
  ASSERT_TRUE(window({{QE_G_BOX, 95, {20, -100, 200, 80}}}));
  obj(95)->zoom = 50;
  gesture_state().pinch_ratio = 10000;
  trail({{sx(30), sy(-50), 0, L}, {sx(31), sy(-50), 10, L}});
  EXPECT_EQ(DoGestureEvent(obj(95)), kGestureZoom);
  EXPECT_EQ(obj(95)->zoom, 100);
}

TEST_F(Gestures, APinchOnAGraphicBoxZoomsItsView) {
  ASSERT_TRUE(window({{QE_G_BOX, 95, {20, -100, 200, 80}}}));
  gbox_rec* box = &rsc().gboxes[obj(95)->structur];
  const int32_t view[9] = {0, 0, 0, 1000, 400, 0, 0, 1000, 400};  // anisotropic, the whole picture
  std::copy_n(view, 9, box->stored);
  gesture_state().pinch_ratio = 20000;
  trail({{sx(30), sy(-50), 0, L}, {sx(31), sy(-50), 10, L}});
  EXPECT_EQ(DoGestureEvent(obj(95)), kGestureZoom);
  EXPECT_EQ(box->stored[7], 500) << "twice the scale: half the picture wide";
  EXPECT_EQ(box->stored[8], 200);
  EXPECT_GE(box->stored[5], 0);
  EXPECT_LE(box->stored[5], 500) << "the view stays in the picture";
}

TEST_F(Gestures, SwipesThatGiveNothing) {
  ASSERT_TRUE(window({{QE_L_BOX, 100, {20, -100, 200, 80}},
                      {QE_REGISTER, 101, {20, -190, 250, 80}},
                      {QE_ETEXT, 102, {30, -180, 100, 30}},
                      {QE_TEXT, 103, {140, -180, 100, 30}, 0}}));
  obj(100)->elements = 0x900;
  obj(101)->elements = 0x800;
  obj(100)->h_length = obj(101)->h_length = 500;
  obj(100)->h_pos = obj(101)->h_pos = 100;
  obj(102)->refer_to_obj = obj(103)->refer_to_obj = 101;
  pointer_state().mode = kPointerTouch;
  // Three pixels across a list.
  const int32_t left3[10] = {-1, -1, -1}, none[10] = {};
  swipe_trail(sx(50), sy(-50), 3, left3, none);
  EXPECT_EQ(WaitForGesture(obj(100), sx(50), sy(-50)), kGestureNone);
  EXPECT_EQ(obj(100)->h_pos, 100);
  // Sideways on an edit field in a register: the register stays.
  const int32_t left4[10] = {-4, -4, -4, -4, -4, -4, -4, -4, -4, -4};
  swipe_trail(sx(40), sy(-170), 10, left4, none);
  EXPECT_EQ(DoGestureEvent(obj(102)), kGestureNone);
  EXPECT_EQ(obj(101)->h_pos, 100);
  // The same swipe on a plain text of the register moves the register.
  swipe_trail(sx(150), sy(-170), 10, left4, none);
  EXPECT_EQ(DoGestureEvent(obj(103)), kGestureHorizontal);
  EXPECT_GE(obj(101)->h_pos, 140);
}

TEST_F(Gestures, APerformedGestureBlocksOthersUntilEveryContactIsUp) {
  ASSERT_TRUE(window({{QE_L_BOX, 110, {20, -100, 200, 80}}}));
  gesture_state().in_progress = kGestureVertical;
  gesture_state().touch_contacts = 1;
  clear_finished_gesture();
  EXPECT_EQ(gesture_state().in_progress, kGestureVertical);
  gesture_state().touch_contacts = 0;
  clear_finished_gesture();
  EXPECT_EQ(gesture_state().in_progress, 0);
}

TEST_F(Gestures, TheTrailIsAllPressedWhileEverySampleCarriesAButton) {
  trail({{0, 0, 0, L}, {1, 0, 10, L}, {1, 0, 20, 0}});
  EXPECT_TRUE(trail_all_pressed()) << "a release where the last sample was";
  trail({{0, 0, 0, L}, {1, 0, 10, L}, {2, 0, 20, 0}});
  EXPECT_FALSE(trail_all_pressed());
  trail({{0, 0, 0, L}, {1, 0, 10, 0}, {2, 0, 20, L}});
  EXPECT_FALSE(trail_all_pressed());
}

TEST_F(Gestures, LinkedListsFollowAZoomedOne) {
  ASSERT_TRUE(window({{QE_L_BOX, 120, {20, -100, 200, 80}}, {QE_L_BOX, 121, {20, -190, 200, 80}},
                      {QE_L_BOX, 122, {240, -190, 50, 80}}}));
  const RscGlobals& g = rsc();
  ASSERT_TRUE(obj(120)->structur >= 0 && obj(120)->structur < g.list_count);
  g.lists[obj(120)->structur].sync[0] = int32_t(0x80000000u | 121);
  g.lists[obj(121)->structur].sync[0] = int32_t(0x80000000u | 120);  // back to the start: the chain ends
  obj(120)->attr |= 0x80, obj(121)->attr |= 0x80;  // the ranges given stay
  obj(120)->zoom = 20000;
  obj(120)->v_pos = 7;
  obj(120)->v_length = 50;
  sync_linked_zoom(obj(120), 0x100);
  EXPECT_EQ(obj(121)->zoom, 20000);
  EXPECT_EQ(obj(121)->v_pos, 7);
  EXPECT_EQ(obj(121)->v_length, 50);
  EXPECT_EQ(obj(122)->zoom, 0) << "not linked";
  sync_linked_zoom(obj(120), 0x800);  // no horizontal link
  EXPECT_EQ(obj(122)->zoom, 0);
}

TEST_F(Gestures, TheTouchContactRecordFollowsAGraphicBoxPress) {
  ASSERT_TRUE(window({{QE_G_BOX, 130, {20, -100, 200, 80}}}));
  pointer_position() = {10, 20};
  pointer_state().button_code = L;
  touch_track(obj(130), 1);
  touch_contact& c = touch_contact_storage();
  EXPECT_EQ(c.object, obj(130));
  EXPECT_EQ(c.press.x, 10);
  EXPECT_EQ(c.latest.y, 20);
  pointer_position() = {15, 25};
  touch_track(obj(130), 2);
  EXPECT_EQ(c.latest.x, 15);
  EXPECT_EQ(c.press.x, 10);
  pointer_state().button_code = 0;
  touch_track(obj(130), 3);
  EXPECT_EQ(c.release.x, 15);
  EXPECT_EQ(c.release.code, 0);
  pointer_position() = {40, 40};
  touch_track(obj(130), 2);
  EXPECT_EQ(c.latest.x, 15) << "after the release nothing moves";
  // Switched off for a moment: nothing is recorded.
  touch_contact_record() = nullptr;
  touch_track(obj(130), 1);
  touch_contact_record() = &touch_contact_storage();
  EXPECT_EQ(c.release.x, 15);
}

TEST_F(Gestures, AStillPressGivesItsNewSamplesBackAsAnOrdinaryPress) {
  ASSERT_TRUE(window({{QE_L_BOX, 140, {20, -100, 200, 80}}}));
  obj(140)->elements = 0x100;
  pointer_state().mode = kPointerTouch;
  touch_state().active_count = 1;
  auto [x, y] = on(140, 50, 20);
  pointer_position() = {x, y};
  pointer_button_word() = kButtonLeft;
  trail({{x, y, 0, L}});
  start_ = qe_get_ticks();
  // The pump's part, standing in: two more samples at the same place.
  int added = 0;
  each_tick = [&] {
    const uint32_t now = qe_get_ticks() - start_;
    PointerTrail& t = pointer_trail();
    if ((added == 0 && now >= 20) || (added == 1 && now >= 40)) {
      t.samples[t.count++] = trail_sample{x, y, 0, L, 0, int32_t(qe_get_ticks()), int32_t(start_)};
      ++added;
    }
  };
  const uint32_t begin = qe_get_ticks();
  EXPECT_EQ(WaitForGesture(obj(140), x, y), kGestureNone);
  EXPECT_LT(qe_get_ticks() - begin, 400u) << "a gesture is waited for a short while only";
  EXPECT_EQ(added, 2);
  EXPECT_EQ(pointer_trail().count, 1) << "the trail as it was";
  ASSERT_NE(mode_fifo(kPointerTouch), nullptr);
  EXPECT_EQ(qe_fifo_info(mode_fifo(kPointerTouch)), 2 * 28) << "the two samples back in the touch fifo";
  EXPECT_EQ(pointer_button_word(), kButtonLeft);
}

}  // namespace
