// Key frames of figures, the attribute setter, overrides written back into
// elements, and pointer coordinates shown through value formats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/standin_recording.h"
#include "server/render/server_palette.h"
#include "server/vector/gbox/attr_eval.h"
#include "server/vector/gbox/animation_list.h"
#include "server/vector/standin_raster.h"
#include "server/vector/value_format.h"
#include "tests/server/vector/gbox/gbox_fixture.h"

namespace qe::test {
namespace {

using Elements = std::vector<vector_element>;

vector_element key(int attribute, int32_t value, int32_t at, uint8_t number = 0) {
  return el(kVAnimate, static_cast<uint8_t>(attribute), 0, number, value, at);
}

class KeyFrames : public GboxTest {
 protected:
  // Animation number 0 driving the key frames of the figure at element 3.
  void frames(const Elements& keys) {
    Elements e;
    animatable(e, "clock", 0, 0, 1000, 0, 1000);
    e.push_back(el(kVPos));
    e.insert(e.end(), keys.begin(), keys.end());
    e.push_back(el(kVPos));
    use(e);
    gbox_index_elements(nullptr, &box_);
    gbox_scan_animations(&box_, 0, -1, nullptr);
    ASSERT_EQ(box_.anim_count, 1);
    vs_.current_element = 3;
  }
  void at(int32_t t) { box_.anim_records[0].s.pos = t; }
  int32_t value(int attribute, int32_t* p = nullptr) {
    box_.animated_attrs |= uint64_t{1} << attribute;
    return animated_attr_value(&box_, attribute, 3, p, nullptr, nullptr, &vs_);
  }
  figure_style vs_{};
};

int32_t rgb_between(int32_t a, int32_t b, int32_t num, int32_t den) {
  const uint32_t x = palette_entry(a), y = palette_entry(b);
  uint32_t out = 0;
  for (int n = 0; n < 3; ++n) {
    const int32_t ca = (x >> (8 * n)) & 0xff, cb = (y >> (8 * n)) & 0xff;
    out |= static_cast<uint32_t>((ca + (cb - ca) * num / den) & 0xff) << (8 * (n + 1));
  }
  return static_cast<int32_t>(out);
}

TEST_F(KeyFrames, ColourRunsThroughRgbBetweenPaletteEntries) {
  set_palette_entry(1, 0, 0, 0);
  set_palette_entry(2, 200, 100, 50);
  frames({key(kAttrColor, 1, 0), key(kAttrColor, 2, 100)});
  at(50);
  int32_t colour = 9;
  EXPECT_EQ(value(kAttrColor, &colour), 1);
  EXPECT_EQ(colour, rgb_between(1, 2, 1, 2));
  EXPECT_EQ(colour, static_cast<int32_t>(100u << 24 | 50u << 16 | 25u << 8));
  at(0);
  EXPECT_EQ(value(kAttrColor, &colour), 1);
  EXPECT_EQ(colour, 1) << "no time elapsed keeps the palette index";
}

TEST_F(KeyFrames, NumbersInterpolateAndHoldPastTheLastFrame) {
  struct Case {
    Elements keys;
    int32_t t, expected;
  } cases[] = {
      {{key(kAttrVertical, 40, 100)}, 50, 20},
      {{key(kAttrVertical, 40, 100)}, 0, 0},
      {{key(kAttrVertical, 40, 100)}, 150, 40},
      {{key(kAttrVertical, 10, 0), key(kAttrVertical, 30, 100)}, 25, 15},
      {{key(kAttrVertical, 10, 0), key(kAttrVertical, 30, 100)}, 400, 30},
      {{key(kAttrVertical, 10, 50), key(kAttrVertical, 30, 100)}, 50, 10},
      // Frames of other attributes and of ignored numbers do not count.
      {{key(kAttrHorizontal, 99, 0), key(kAttrVertical, 80, 100, 0x87)}, 50, 0},
  };
  for (const Case& c : cases) {
    frames(c.keys);
    at(c.t);
    EXPECT_EQ(value(kAttrVertical), c.expected) << "t " << c.t << " frames " << c.keys.size();
    free_gbox_items(&box_);
  }
}

TEST_F(KeyFrames, TextAndAbsentAttributes) {
  frames({key(kAttrVertical, 40, 100)});
  int32_t current = 5;
  EXPECT_EQ(animated_attr_value(&box_, kAttrText, 0, &current, nullptr, nullptr, &vs_), kNoValue);
  EXPECT_EQ(animated_attr_value(&box_, kAttrLineThickness, 0, &current, nullptr, nullptr, &vs_), 5);
  EXPECT_EQ(animated_attr_value(&box_, kAttrVertical, 0, &current, nullptr, nullptr, &vs_), 0);
  free_gbox_items(&box_);
  frames({key(kAttrText, 3, 100)});
  box_.anim_records[0].s.value = 321;
  EXPECT_EQ(value(kAttrText), 321) << "a named range of two or more values gives its current value";
}

TEST_F(KeyFrames, LineThicknessFollowsTheStretchFlagOrTheScale) {
  struct Case {
    int32_t thickness;
    uint32_t flags;
    int32_t expected;
  } cases[] = {
      {3, kStyleOutline | kStyleStretch, 768},
      {3, kStyleOutline, 6},
      {-1, kStyleOutline, 111},
      {3, 0, 111},
  };
  for (const Case& c : cases) {
    frames({key(kAttrLineThickness, c.thickness, 0)});
    at(10);
    box_.animated_attrs = uint64_t{1} << kAttrLineThickness;
    vs_.flags = c.flags;
    vs_.zoom_x_num = 2, vs_.zoom_x_den = 1;
    vs_.pen_width = 111;
    eval_g_elements(&box_, 3, &vs_);
    EXPECT_EQ(vs_.pen_width, c.expected) << c.thickness << " flags " << c.flags;
    free_gbox_items(&box_);
  }
}

TEST_F(KeyFrames, KeyFramesTouchTheirEntryOnce) {
  frames({key(kAttrVertical, 10, 0), key(kAttrVertical, 30, 100)});
  gbox_name_entry* touched[4] = {};
  vs_.touched = touched;
  vs_.touched_room = 4;
  entry("clock")->flags |= kEntryDrawn;
  vs_.marked_entry = -1;
  at(50);
  EXPECT_EQ(value(kAttrVertical), 20);
  EXPECT_EQ(vs_.touched_count, 1);
  EXPECT_EQ(touched[0], entry("clock"));
  EXPECT_EQ(vs_.marked_entry, 0);
  vs_.touched = nullptr;
}

TEST_F(KeyFrames, PositionOffsetTurnsWithTheAngle) {
  frames({key(kAttrHorizontal, 100, 0), key(kAttrPositionAngle, 90000, 0)});
  at(5);
  box_.animated_attrs = uint64_t{1} << kAttrHorizontal;
  int32_t dx = 0, dy = 0;
  EXPECT_TRUE(animated_offset(&box_, 3, &dx, &dy, false, &vs_));
  EXPECT_EQ(dx, 100);
  EXPECT_EQ(dy, 0);
  box_.animated_attrs |= uint64_t{1} << kAttrPositionAngle;
  EXPECT_TRUE(animated_offset(&box_, 3, &dx, &dy, false, &vs_));
  int32_t x = 100, y = 0;
  qe_vector_rotate(0, 0, 90000 + 1000000000, &x, &y);
  EXPECT_EQ(dx, x);
  EXPECT_EQ(dy, y);
  EXPECT_NE(dx, 100);
}

class Setter : public GboxTest {
 protected:
  void TearDown() override {
    GboxTest::TearDown();
  }
  int32_t set(const char* n, int32_t code, double v, const char16_t* text = nullptr) {
    gbox_attr_value value;
    value.number = v;
    value.text = text;
    return gbox_set_element_attr(nullptr, &box_, nullptr, 0, n, code, value, true, nullptr);
  }
  int changed_bits() {
    int n = 0;
    for (int32_t i = 0; i < box_.changed_elements_room; ++i) n += __builtin_popcount(box_.changed_elements[i]);
    return n;
  }
};

TEST_F(Setter, ASecondEqualValueChangesAndMarksNothing) {
  Elements e;
  animatable(e, "level", 2, 0, 100, 0, 10);
  e.push_back(el(kVPos));
  use(e);
  EXPECT_EQ(set("level", 32, 5), 1);
  EXPECT_EQ(entry("level")->s.value, 5);
  EXPECT_EQ(entry("level")->s.pos, 50);
  EXPECT_TRUE(box_.stored[kGboxFlagsWord] & kGboxValuesChanged);
  const int marked = changed_bits();
  EXPECT_GT(marked, 0);
  box_.stored[kGboxFlagsWord] &= ~kGboxValuesChanged;
  std::fill(box_.changed_elements, box_.changed_elements + box_.changed_elements_room, 0);
  EXPECT_EQ(set("level", 32, 5), 0);
  EXPECT_EQ(changed_bits(), 0);
  EXPECT_FALSE(box_.stored[kGboxFlagsWord] & kGboxValuesChanged);
  EXPECT_EQ(set("nothing", 32, 5), 0);
}

// Queueing itself is covered with a real box in the animation list's tests.
TEST_F(Setter, ATravelTimeLeavesTheValueToTheAnimation) {
  Elements e;
  animatable(e, "level", 2, 0, 100, 0, 10, 1500);
  e.push_back(el(kVPos));
  use(e);
  EXPECT_EQ(set("level", 32, 7), 1);
  EXPECT_EQ(entry("level")->s.value, 0);
  EXPECT_EQ(entry("level")->s.pos, 0);
}

TEST_F(Setter, ElementCodesEditTheRange) {
  use({el(kVPosPolygon, 4), name("poly"), el(kVLine), el(kVLineAttr, 0, 0, 9, 1, 2), el(kVPos, 0),
       name("ring"), el(kVFcircle, 5, 0, 0), el(kVText, 3), el(kVAnimateMode, 1, 0, 0, 0, 0), name("mode")});
  EXPECT_EQ(set("poly", 2, 77), 1);
  EXPECT_EQ(elements_[3].p3, 77);
  EXPECT_EQ(elements_[3].p2 & kElemOutlineColour, kElemOutlineColour);
  EXPECT_EQ(elements_[0].p3, 0) << "the polygon itself keeps byte 3";
  EXPECT_EQ(set("poly", 2, 77), 0);
  EXPECT_EQ(set("ring", 2, 12), 1);
  EXPECT_EQ(elements_[6].p3, 12);
  EXPECT_EQ(elements_[6].p2 & kElemOutlineColour, kElemOutlineColour);
  EXPECT_EQ(set("ring", 3, 40), 1);
  EXPECT_EQ(elements_[7].p1, 40);
  EXPECT_EQ(set("ring", 7, 41), 1);
  EXPECT_EQ(elements_[6].p1, 41);
  EXPECT_EQ(elements_[7].p1, 41);
  EXPECT_EQ(set("mode", 33, halves(-3, 9)), 1);
  EXPECT_EQ(elements_[8].value1, halves(-3, 9));
  EXPECT_EQ(entry("mode")->s.first, -3);
  EXPECT_EQ(entry("mode")->s.last, 9);
}

TEST_F(Setter, RecordCodesAndTexts) {
  use({el(kVPos), name("box"), el(kVRect, 6)});
  EXPECT_EQ(set("box", 12, 4500), 1);
  EXPECT_EQ(entry("box")->attrs.rotation, 4500);
  EXPECT_EQ(set("box", 12, 4500), 0);
  EXPECT_EQ(set("box", 4, 0, u"on"), 1);
  EXPECT_EQ(std::u16string(entry("box")->text), u"on");
  EXPECT_EQ(set("box", 4, 0, u"on"), 0);
  EXPECT_EQ(set("box", 38, 17), 1);
  EXPECT_EQ(entry("box")->text, nullptr);
  EXPECT_EQ(entry("box")->s.attr_value, 17);
  EXPECT_EQ(set("box", 34, 1), 1);
  EXPECT_TRUE(box_.stored[kGboxFlagsWord] & kGboxCode34);
  EXPECT_EQ(set("box", 34, 0), 1);
  EXPECT_FALSE(box_.stored[kGboxFlagsWord] & kGboxCode34);
}

TEST_F(Setter, ChangingAnElementUnderTheSnapshotDropsIt) {
  use({el(kVPos), name("low"), el(kVRect, 6), el(kVPos), name("high"), el(kVRect, 6)});
  gbox_index_elements(nullptr, &box_);
  box_.accel_snapshot = mem_alloc(16);
  box_.accel_count = 3;
  EXPECT_EQ(set("high", 2, 9), 1);
  EXPECT_NE(box_.accel_snapshot, nullptr) << "elements after the snapshot are drawn over it";
  EXPECT_EQ(set("low", 2, 9), 1);
  EXPECT_EQ(box_.accel_snapshot, nullptr);
  EXPECT_EQ(box_.accel_count, 0);
}

TEST_F(Setter, AFailedTextCopyKeepsTheOldText) {
  use({el(kVPos), name("box"), el(kVRect, 6)});
  ASSERT_EQ(set("box", 4, 0, u"old"), 1);
  mem_inject_failures(1);
  EXPECT_EQ(set("box", 4, 0, u"new"), 0);
  mem_inject_failures(0);
  EXPECT_EQ(std::u16string(entry("box")->text), u"old");
  EXPECT_EQ(error_word, kAllocErrorWord);
}

TEST_F(Setter, AFillOverrideSwitchesBetweenOutlineAndFilledKinds) {
  use({el(kVPos), name("box"), el(kVRect, 6), el(kVPos), name("plain"), el(kVRect, 6)});
  gbox_index_elements(nullptr, &box_);
  gbox_name_entry* b = entry("box");
  b->flags |= 0x1000;
  b->attrs.fill = 33;
  apply_entry_overrides(&box_);
  EXPECT_EQ(elements_[2].code, kVFrect);
  EXPECT_EQ(elements_[2].p1, 33);
  EXPECT_EQ(elements_[5].code, kVRect) << "entries without overrides stay";
  b->attrs.fill = 254;
  apply_entry_overrides(&box_);
  EXPECT_EQ(elements_[2].code, kVRect);
}

TEST(PointerCoords, FormatsPrintOnlyTheirOneConversion) {
  struct Case {
    const char16_t* format;
    double x;
    const char* expected;
  } cases[] = {
      {u"%.1f;10;0.5", 4, "12.0"},
      {u"%n;0;1", 3.6, "4"},
      {u"%s;0;1", 2, "2"},
      {u"%d %d;0;1", 2, "2"},
  };
  for (const Case& c : cases) {
    const ValueFormat f = parse_value_format(c.format);
    EXPECT_EQ(format_value(f.format, c.x * f.factor + f.offset), c.expected) << c.expected;
  }
}

}  // namespace
}  // namespace qe::test
