// Presses on graphic boxes fed in this process: clicks on the box.
#include <gtest/gtest.h>

#include "library/core/heap.h"
#include "server/core/standin_recording.h"
#include "server/objects/window_areas.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/gbox_events.h"
#include "server/vector/gbox/refresh_rects.h"
#include "tests/server/vector/gbox/gbox_element_fixture.h"

namespace qe::test {
namespace {

class GboxPress : public GboxElements {
 protected:
  obj_rec* box(uint32_t handle) {
    if (!window({{QE_G_BOX, 11, {50, -150, 200, 120}, handle}})) return nullptr;
    return obj(11);
  }
  // A named element over positions 0..100 and values first..last, operated
  // by `mode` (3: horizontal slider over picture x 0..100), drawn as a square.
  void ranged(const std::string& n, uint8_t mode, int32_t first, int32_t last) {
    elements_.push_back(el(kVAnimationReference, 0, 0, 7, halves(0, 100), 0));
    elements_.push_back(name(n, halves(0, 100)));
    elements_.push_back(el(kVAnimateMode, mode, 0, 0, halves(first, last), halves(0, first)));
    elements_.push_back(el(kVPos, 0, 0, 0, 20, 20));
    elements_.push_back(el(kVRect, 3, 0, 0, 30, 30));
  }
  void load() {
    rec()->elements = elements_.data();
    rec()->element_count = static_cast<int32_t>(elements_.size());
    gbox_index_elements(obj(11), rec());
  }
  gbox_name_entry& entry(const char* n) { return rec()->entries[gbox_find_name(rec(), n)]; }
  // The screen point of picture (x, y) at zoom 1.
  std::pair<int32_t, int32_t> picture(int32_t x, int32_t y) {
    area_rec work;
    EXPECT_GE(calc_obj_work_area(obj(11), &work, -1, -1), 0);
    const QeRect c = work.rect[kAreaClient];
    return {c.x + x, c.y + y};
  }
  std::vector<vector_element> elements_;
};

struct ClickCase {
  const char* what;
  uint32_t handle;
  int32_t flags;      // the box's flags word
  int32_t edit_mode;  // left button
  int32_t result;
  int32_t clicked;
};

class GboxClicks : public GboxPress, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(GboxClicks, ClickOnTheBox) {
  const ClickCase& c = GetParam();
  ASSERT_TRUE(box(c.handle));
  ASSERT_NE(rec(), nullptr);
  rec()->stored[kGboxFlagsWord] |= c.flags;
  rec()->stored[kGboxEditModes] = c.edit_mode;
  auto [x, y] = on(11, 100, 60);
  script({{20, x, y, 0}});
  EXPECT_EQ(press(x, y), c.result);
  EXPECT_EQ(dispatch_state().clicked, c.clicked);
  // A reporting box with a left-button edit mode becomes selectable for good.
  if (c.edit_mode) EXPECT_TRUE(obj(11)->handle & 0x1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GboxClicks,
    ::testing::Values(ClickCase{"selectable", 0x9, 0, 0, 11, 1},
                      ClickCase{"not selectable", 0x8, 0, 0, -1, 0},
                      ClickCase{"no click detection", 0x9 | 0x20, 0, 0, -1, 0},
                      ClickCase{"animations present", 0x9, 0x4, 0, -1, 0},
                      ClickCase{"edit mode on the left button", 0x8, 0, 3, -1, 0}),
    [](const auto& info) {
      std::string s = info.param.what;
      for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

TEST_F(GboxPress, ReleaseOffTheBoxIsNoClick) {
  ASSERT_TRUE(box(0x9));
  auto [x, y] = on(11, 100, 60);
  script({{20, sx(10), sy(-190), 0}});
  EXPECT_EQ(press(x, y), -1);
  EXPECT_EQ(dispatch_state().clicked, 0);
}

TEST_F(GboxPress, ASliderDraggedPastItsMaximumStopsThereAndReportsEachChange) {
  ASSERT_TRUE(box(0x9));
  ranged("level", 3, 0, 10);
  load();
  rec()->stored[kGboxFlagsWord] |= kGboxAnimations;  // as the drawing found the value range
  auto [x0, y0] = picture(0, 25);
  script({{100, x0 + 50, y0, kButtonCodeLeft}, {200, x0 + 150, y0, kButtonCodeLeft}, {300, x0 + 170, y0, kButtonCodeLeft},
          {400, x0 + 170, y0, 0}});
  EXPECT_EQ(press(x0, y0), -1);
  EXPECT_EQ(entry("level").s.pos, 100);
  EXPECT_EQ(entry("level").s.value, 10);
  std::vector<std::pair<int32_t, int32_t>> reports;  // position, value
  for (const Queued& q : take_events())
    if (q.code == 11) reports.push_back({q.h, q.f});
  EXPECT_EQ(reports, (std::vector<std::pair<int32_t, int32_t>>{{50, 5}, {100, 10}}));
}

// The move and the release come in one wait: the slider still ends where
// the button came up.
TEST_F(GboxPress, ASliderLetGoAsItMovesStopsWhereTheButtonCameUp) {
  ASSERT_TRUE(box(0x9));
  ranged("level", 3, 0, 10);
  load();
  rec()->stored[kGboxFlagsWord] |= kGboxAnimations;
  auto [x0, y0] = picture(0, 25);
  script({{100, x0 + 80, y0, 0}});
  EXPECT_EQ(press(x0, y0), -1);
  EXPECT_EQ(entry("level").s.pos, 80);
  EXPECT_EQ(entry("level").s.value, 8);
  std::vector<std::pair<int32_t, int32_t>> reports;  // position, value
  for (const Queued& q : take_events())
    if (q.code == 11) reports.push_back({q.h, q.f});
  EXPECT_EQ(reports, (std::vector<std::pair<int32_t, int32_t>>{{80, 8}}));
}

TEST_F(GboxPress, ElementChangesOfAnAnimationBoxComeAsAnimationChanged) {
  ASSERT_TRUE(box(0x9 | 0x2000));
  ranged("level", 3, 0, 10);
  load();
  rec()->stored[kGboxFlagsWord] |= kGboxAnimations;
  auto [x0, y0] = picture(0, 25);
  script({{100, x0 + 30, y0, kButtonCodeLeft}, {200, x0 + 30, y0, 0}});
  EXPECT_EQ(press(x0, y0), -1);
  std::vector<Queued> changes;
  for (const Queued& q : take_events())
    if (q.code == -89) changes.push_back(q);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].dest_name, 11) << "the box's number as destination name";
  // The client reads the animation number from the destination object.
  EXPECT_EQ(changes[0].dest_object, 7);
  EXPECT_EQ(changes[0].h, 30);
  EXPECT_EQ(changes[0].f, 3);
}

TEST_F(GboxPress, AClientChangingThePictureDuringADragEndsItAtTheRelease) {
  ASSERT_TRUE(box(0x9));
  ranged("level", 3, 0, 10);
  load();
  rec()->stored[kGboxFlagsWord] |= kGboxAnimations;
  auto [x0, y0] = picture(0, 25);
  at(150, [&] { rec()->element_count -= 1; });  // the last element goes
  script({{100, x0 + 50, y0, kButtonCodeLeft}, {200, x0 + 100, y0, kButtonCodeLeft}, {300, x0 + 100, y0, 0}});
  EXPECT_EQ(press(x0, y0), -1);
  EXPECT_TRUE(pending_.empty()) << "the drag waits for the buttons to go up";
  EXPECT_EQ(entry("level").s.pos, 50) << "nothing moved after the change";
  rec()->element_count += 1;
}

struct PushCase {
  const char* what;
  uint32_t handle;
  bool starts_last;
  int32_t final_value;
};

class GboxPushElements : public GboxPress, public ::testing::WithParamInterface<PushCase> {};

TEST_P(GboxPushElements, ReleaseDecidesTheValue) {
  const PushCase& c = GetParam();
  ASSERT_TRUE(box(c.handle));
  ranged("lamp", 2, 0, 1);
  load();
  rec()->stored[kGboxFlagsWord] |= kGboxAnimations;
  ASSERT_NE(gbox_find_name(rec(), "lamp"), -1);
  if (c.starts_last) entry("lamp").s.value = 1, entry("lamp").s.pos = 100;
  auto [x, y] = picture(35, 35);
  int32_t held_value = -1;
  at(150, [&] { held_value = entry("lamp").s.value; });
  script({{100, x, y, kButtonCodeLeft},
          {200, x + 5, y, kButtonCodeLeft},
          {300, x + 5, y, 0}});
  EXPECT_EQ(press(x, y), -1);
  EXPECT_EQ(held_value, 1) << "LAST while held";
  EXPECT_EQ(entry("lamp").s.value, c.final_value);
  EXPECT_EQ(entry("lamp").s.pos, c.final_value ? 100 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GboxPushElements,
    ::testing::Values(PushCase{"push_back_to_first", 0x9, false, 0},
                      PushCase{"push_from_last_ends_first", 0x9, true, 0},
                      PushCase{"toggle_first_to_last", 0x9 | 0x1000, false, 1},
                      PushCase{"toggle_last_to_first", 0x9 | 0x1000, true, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// A two-value slider pressed in place: a tap switches it, a hold with the mouse leaves it.
struct TapCase {
  uint32_t hold_ms;
  int32_t value;
};

class GboxSliderTaps : public GboxPress, public ::testing::WithParamInterface<TapCase> {};

TEST_P(GboxSliderTaps, OnlyATapToggles) {
  const TapCase& c = GetParam();
  ASSERT_TRUE(box(0x9));
  ranged("gate", 3, 0, 1);
  load();
  rec()->stored[kGboxFlagsWord] |= kGboxAnimations;
  auto [x, y] = picture(0, 25);
  script({{c.hold_ms / 2, x, y, kButtonCodeLeft}, {c.hold_ms, x, y, 0}});
  EXPECT_EQ(press(x, y), -1);
  EXPECT_EQ(entry("gate").s.value, c.value);
  EXPECT_EQ(entry("gate").s.pos, c.value ? 100 : 0);
}

INSTANTIATE_TEST_SUITE_P(Holds, GboxSliderTaps, ::testing::Values(TapCase{300, 1}, TapCase{600, 0}),
                         [](const auto& info) { return "held_" + std::to_string(info.param.hold_ms) + "_ms"; });

// A still hold of 600 ms with the press's trail recorded, as the window stack
// starts it for every press: only a touch long press switches the slider.
struct HoldCase {
  const char* what;
  bool touch;
  int32_t value;
};

class GboxSliderHolds : public GboxPress, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(GboxSliderHolds, OnlyATouchLongPressToggles) {
  const HoldCase& c = GetParam();
  ASSERT_TRUE(box(0x9));
  ranged("gate", 3, 0, 1);
  load();
  rec()->stored[kGboxFlagsWord] |= kGboxAnimations;
  if (c.touch) pointer_state().mode = kPointerTouch;
  auto [x, y] = picture(0, 25);
  trail({{x, y, 0, kButtonCodeLeft}});
  script({{300, x, y, kButtonCodeLeft}, {600, x, y, 0}});
  EXPECT_EQ(press(x, y, c.touch ? kKeyTouch : kKeyMouseLeft), -1);
  EXPECT_GE(qe_get_ticks() - start_, 600u);
  EXPECT_EQ(entry("gate").s.value, c.value);
  EXPECT_EQ(entry("gate").s.pos, c.value ? 100 : 0);
}

INSTANTIATE_TEST_SUITE_P(Holds, GboxSliderHolds,
                         ::testing::Values(HoldCase{"touch_long_press", true, 1}, HoldCase{"mouse", false, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(GboxEditModes, MiddleBeforeRightBeforeLeft) {
  gbox_rec b{};
  b.stored[kGboxEditModes] = 3, b.stored[kGboxEditModes + 1] = 20, b.stored[kGboxEditModes + 2] = 9;
  EXPECT_EQ(gbox_pressed_edit_mode(&b, kButtonLeft | kButtonMiddle | kButtonRight), 20);
  EXPECT_EQ(gbox_pressed_edit_mode(&b, kButtonLeft | kButtonRight), 9);
  EXPECT_EQ(gbox_pressed_edit_mode(&b, kButtonLeft), 3);
  EXPECT_EQ(gbox_pressed_edit_mode(&b, 0), 0);
  b.stored[kGboxEditModes + 1] = -1;
  EXPECT_EQ(gbox_pressed_edit_mode(&b, kButtonMiddle), 0);
}

}  // namespace
}  // namespace qe::test
