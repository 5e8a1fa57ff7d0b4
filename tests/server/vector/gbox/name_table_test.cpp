// The name table of a graphic box: building, lookup, key frames, the rescan,
// carrying state across rebuilds, and allocation failures.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "server/vector/gbox/name_table.h"
#include "tests/server/vector/gbox/gbox_fixture.h"

namespace qe::test {
namespace {

using Elements = std::vector<vector_element>;

class NameTable : public GboxTest {};

TEST_F(NameTable, NamesNameTheFigureOrGroupBeforeThem) {
  vector_element unknown = el(kVName, 0, 0, 0, 0x7654321);
  use({name("first"), el(kVPos), el(kVLine), name(""), el(kVGroupStart), name("group", 0xfffff), el(kVPos),
       unknown, el(kVGroupEnd)});
  gbox_index_elements(nullptr, &box_);
  ASSERT_EQ(box_.entry_count, 2);
  ASSERT_NE(entry("first"), nullptr);
  EXPECT_EQ(entry("first")->element_index, 0);
  ASSERT_NE(entry("group"), nullptr);
  EXPECT_EQ(entry("group")->element_index, 4);
  EXPECT_EQ(entry("group")->flags, kEntryNameOverrides);
  EXPECT_EQ(entry("group")->group_start, -1);
  EXPECT_TRUE(box_.stored[kGboxFlagsWord] & kGboxDrawNew);
  EXPECT_EQ(gbox_find_name(&box_, nullptr), -1);
  EXPECT_EQ(gbox_find_name(&box_, "firs"), -1);
}

TEST_F(NameTable, LookupComparesUnsignedBytesAtEverySize) {
  const std::string high = "\xC4rger";
  use({el(kVPos), name("Z"), el(kVPos), name(high), el(kVPos), name("A")});
  gbox_index_elements(nullptr, &box_);
  ASSERT_EQ(box_.entry_count, 3);
  EXPECT_EQ(std::string(box_.entries[2].name), high);  // after "Z"
  EXPECT_EQ(gbox_find_name(&box_, high.c_str()), 2);

  // Every name of tables of 1 to 40 entries is found, and a missing one is not.
  for (int n = 1; n <= 40; ++n) {
    free_gbox_items(&box_);
    Elements e;
    for (int i = 0; i < n; ++i) e.push_back(el(kVPos)), e.push_back(name("n" + std::to_string(n - 1 - i)));
    use(e);
    gbox_index_elements(nullptr, &box_);
    ASSERT_EQ(box_.entry_count, n);
    for (int i = 0; i < n; ++i) {
      const std::string key = "n" + std::to_string(i);
      const int32_t at = gbox_find_name(&box_, key.c_str());
      ASSERT_GE(at, 0) << n << " " << key;
      EXPECT_EQ(box_.entries[at].name, key);
    }
    EXPECT_EQ(gbox_find_name(&box_, "n~"), -1) << n;
    EXPECT_EQ(gbox_find_name(&box_, "m"), -1) << n;
  }
}

TEST_F(NameTable, AnAnimatableElementTakesItsRangesFromReferenceAndMode) {
  Elements e;
  animatable(e, "valve", 3, 10, 110, -5, 5, 2000, 60, 4);
  e.back().p2 = 0x02;  // mode parameter
  e[0].p2 = 0x10;
  e[1].value2 = halves(20, 80);  // the slider's second position pair
  e.push_back(el(kVPos));
  use(e);
  gbox_index_elements(nullptr, &box_);
  gbox_name_entry* v = entry("valve");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->element_index, 0);
  EXPECT_EQ(v->flags, kEntryAnimated | kEntryValueRange | kEntryModeSliderY | kEntryRefBit4 | 0x02);
  const gbox_entry_state& s = v->s;
  EXPECT_EQ(s.anim_number, 3);
  EXPECT_EQ(s.mode_param, 2);
  EXPECT_EQ(s.pos_min, 10);
  EXPECT_EQ(s.pos_max, 110);
  EXPECT_EQ(s.pos, 60);
  EXPECT_EQ(s.pos_count, 101);
  EXPECT_EQ(s.travel_ms, 2000);
  EXPECT_EQ(s.first, -5);
  EXPECT_EQ(s.last, 5);
  EXPECT_EQ(s.value, -5);
  EXPECT_EQ(s.value_count, 11);
  EXPECT_EQ(s.point_index, -1);
  EXPECT_EQ(s.pos2[0], 20);
  EXPECT_EQ(s.pos2[1], 80);
  EXPECT_EQ(s.range_length, 60);
  EXPECT_EQ(s.knob_radius, 0);
}

TEST_F(NameTable, APathReferenceMarksItsPolylineAndAKnobGetsItsRadius) {
  Elements e;
  animatable(e, "knob", 0, 0, 100, 0, 10, 0, 0, 1);
  e[0].p2 = 0x01;
  e[1].value2 = 3;  // the point element: the polyline below
  e.push_back(el(kVPosPolyline));
  e.push_back(el(kVLine));
  use(e);
  gbox_index_elements(nullptr, &box_);
  ASSERT_NE(entry("knob"), nullptr);
  EXPECT_EQ(elements_[3].p2 & kElemPath, kElemPath);
  EXPECT_EQ(entry("knob")->s.point_index, 3);
  EXPECT_EQ(entry("knob")->s.knob_radius, 16);
  EXPECT_TRUE(entry("knob")->flags & kEntryModePress);
}

TEST_F(NameTable, KeyFramesMarkTheirFiguresAndBadNumbersAreIgnored) {
  Elements e;
  animatable(e, "a", 0, 0, 100, 0, 100);
  animatable(e, "b", 1, 0, 100, 0, 100);
  // 6: figure with a frame of entry 0; 9: a group with a frame of entry 1 inside;
  // 14: figure with frames numbered 0x80 and 2 (only two entries): ignored.
  const Elements rest = {el(kVPos), el(kVRect), el(kVAnimate, 0, 0, 0),
                         el(kVGroupStart), el(kVPos), el(kVAnimate, 0, 0, 1), el(kVLine), el(kVGroupEnd),
                         el(kVPos), el(kVRect), el(kVAnimate, 0, 0, 0x80), el(kVAnimate, 0, 0, 2)};
  e.insert(e.end(), rest.begin(), rest.end());
  use(e);
  gbox_index_elements(nullptr, &box_);
  ASSERT_NE(entry("a"), nullptr);
  ASSERT_NE(entry("b"), nullptr);
  EXPECT_EQ(entry("a")->first_figure, 6);
  EXPECT_EQ(entry("a")->last_figure, 8);   // the last element of that figure
  EXPECT_EQ(entry("b")->first_figure, 10);  // the figure inside the group
  EXPECT_EQ(entry("b")->last_figure, 12);
  EXPECT_EQ(entry("b")->group_start, 9);
  EXPECT_EQ(entry("a")->group_start, -1);

  // The rescan agrees; a key frame inside a group with no figure of its own marks the group.
  gbox_scan_animations(&box_, 0, -1, nullptr);
  EXPECT_EQ(entry("a")->first_figure, 6);
  EXPECT_EQ(entry("a")->last_figure, 8);
  EXPECT_EQ(entry("b")->first_figure, 10);
  ASSERT_EQ(box_.anim_count, 2);
  EXPECT_TRUE(box_.stored[kGboxFlagsWord] & kGboxAnimations);
  elements_[10].code = kVAnimate, elements_[10].p3 = 1;  // the group's own key frame
  gbox_scan_animations(&box_, 0, -1, nullptr);
  EXPECT_EQ(entry("b")->first_figure, 9);
  EXPECT_EQ(entry("b")->last_figure, 13);  // the group end
}

TEST_F(NameTable, DisabledFollowsTheStateWordAtEveryRescan) {
  Elements e;
  animatable(e, "DISABLED", 0, 5, 9, 0, 1);
  e.push_back(el(kVPos));
  use(e);
  gbox_index_elements(nullptr, &box_);
  for (uint32_t state : {1u, 0u, 1u, 0u}) {
    gbox_scan_animations(&box_, state, -1, nullptr);
    EXPECT_EQ(entry("DISABLED")->s.pos, state ? 5 : 9) << state;
  }
}

TEST_F(NameTable, ARenamedElementKeepsItsPositionAndValue) {
  auto define = [&](const char* n) {
    Elements e;
    animatable(e, n, 0, 0, 100, 0, 10);
    e.push_back(el(kVPos));
    e.push_back(el(kVPos));
    e.push_back(name("plain"));
    use(e);
    gbox_index_elements(nullptr, &box_);
  };
  define("old");
  entry("old")->s.pos = 70;
  entry("old")->s.value = 7;
  entry("plain")->s.attr_value = 99;
  define("new");
  ASSERT_EQ(box_.entry_count, 2);
  ASSERT_NE(entry("new"), nullptr);
  EXPECT_EQ(entry("new")->s.pos, 70);
  EXPECT_EQ(entry("new")->s.value, 7);
  EXPECT_EQ(entry("plain")->s.attr_value, 99);  // found by name

  // A value outside the new definition's range is not carried over by name.
  entry("new")->s.pos = 100;
  Elements narrower;
  animatable(narrower, "new", 0, 0, 50, 0, 10);
  use(narrower);
  gbox_index_elements(nullptr, &box_);
  EXPECT_EQ(entry("new")->s.pos, 0);
}

TEST_F(NameTable, ATableFromTheResourceFileGivesItsPositions) {
  Elements e;
  animatable(e, "lamp", 0, 0, 100, 0, 10);
  use(e);
  gbox_name file{};
  file.name = const_cast<char*>("lamp");
  file.value[5] = 0, file.value[6] = 100, file.value[7] = 42;
  file.value[9] = 0, file.value[10] = 10, file.value[11] = 7;
  box_.names = &file;
  box_.name_count = 1;
  gbox_index_elements(nullptr, &box_);
  box_.names = nullptr;
  ASSERT_NE(entry("lamp"), nullptr);
  EXPECT_EQ(entry("lamp")->s.pos, 42);
  EXPECT_EQ(entry("lamp")->s.value, 7);
}

TEST_F(NameTable, EachAnimationRecordLeadsToItsEntryPastTwoHundredFiftySix) {
  Elements e;
  for (int i = 0; i < 300; ++i) {
    animatable(e, "e" + std::to_string(i), static_cast<int8_t>(i % 100), i, i + 1000, 0, 1);
    e.push_back(el(kVPos));
  }
  use(e);
  gbox_index_elements(nullptr, &box_);
  gbox_scan_animations(&box_, 0, -1, nullptr);
  ASSERT_EQ(box_.entry_count, 300);
  ASSERT_EQ(box_.anim_count, 300);
  std::set<int32_t> seen;
  for (int32_t r = 0; r < box_.anim_count; ++r) {
    const gbox_anim_record& rec = box_.anim_records[r];
    ASSERT_GE(rec.entry, 0);
    ASSERT_LT(rec.entry, box_.entry_count);
    EXPECT_EQ(box_.entries[rec.entry].s.pos_min, rec.s.pos_min);
    seen.insert(rec.entry);
  }
  EXPECT_EQ(seen.size(), 300u);
}

TEST_F(NameTable, RestoringValuesCountsTheChanges) {
  Elements e;
  animatable(e, "x", 0, 0, 100, 0, 10);
  animatable(e, "y", 1, 0, 100, 0, 10);
  use(e);
  gbox_index_elements(nullptr, &box_);
  entry("x")->s.pos = 20;
  int32_t saved_count = 0;
  gbox_name_entry* saved = take_name_table(&box_, &saved_count);
  EXPECT_EQ(box_.entry_count, 0);
  gbox_index_elements(nullptr, &box_);
  EXPECT_EQ(restore_entry_values(&box_, saved, saved_count), 1);
  EXPECT_EQ(entry("x")->s.pos, 20);
  saved = take_name_table(&box_, &saved_count);
  gbox_index_elements(nullptr, &box_);
  entry("x")->s.pos = 20;
  EXPECT_EQ(restore_entry_values(&box_, saved, saved_count), 0);
}

TEST_F(NameTable, EntryTextsComeFromTheFigureStartsEntry) {
  use({el(kVPos), name("plain"), textw(u"Whole", 3), el(kVPos), name("quoted"), textw(u"x Text=\"Hello\""),
       el(kVPosPolygon), name("poly"), textw(u"never")});
  gbox_index_elements(nullptr, &box_);
  EXPECT_EQ(entry("plain")->attrs.text & 0xff, 3);
  struct Case {
    int32_t element;
    int32_t result;
    std::u16string text;
  };
  for (const Case& c : {Case{2, 5, u"Whole"}, Case{5, 5, u"Hello"}, Case{8, -1, u""}}) {
    char16_t out[16] = {};
    EXPECT_EQ(entry_text(&box_, c.element, out, 16), c.result) << c.element;
    EXPECT_EQ(std::u16string(out), c.text) << c.element;
  }
  // A short buffer gets what fits.
  char16_t small[3] = {};
  EXPECT_EQ(entry_text(&box_, 2, small, 3), 2);
  EXPECT_EQ(std::u16string(small), u"Wh");
}

TEST_F(NameTable, MalformedArraysStayInsideTheirBuffers) {
  struct Case {
    const char* what;
    Elements e;
    int32_t entries;
  };
  Elements path_outside, equal_range;
  animatable(path_outside, "p", 0, 0, 10, 0, 5, 0, 0, 2);
  path_outside[0].p2 = 1, path_outside[1].value2 = 100000;
  animatable(equal_range, "q", 0, 0, 10, 3, 3);
  equal_range.push_back(el(kVAnimate, 0, 0, 0));
  const Case cases[] = {
      {"group ends without starts", {el(kVGroupEnd), el(kVGroupEnd), el(kVPos), name("a"), el(kVGroupEnd)}, 1},
      {"an unknown handle", {el(kVPos), el(kVName, 0, 0, 0, 0x7fffff00)}, 0},
      {"a reference without its mode", {el(kVAnimationReference, 0, 3, 0, halves(0, 9)), name("r", -7)}, 1},
      {"a path index outside", path_outside, 1},
      {"key frame 255 and an open group", {el(kVGroupStart), el(kVPos), name("k"), el(kVAnimate, 4, 0, 255)}, 1},
      {"FIRST = LAST", equal_range, 1},
      {"nothing", {}, 0},
  };
  for (const Case& c : cases) {
    free_gbox_items(&box_);
    use(c.e);
    gbox_index_elements(nullptr, &box_);
    gbox_scan_animations(&box_, 1, -1, nullptr);
    gbox_scan_animations(&box_, 0, 0, nullptr);
    EXPECT_EQ(box_.entry_count, c.entries) << c.what;
  }

  // 100,000 elements with a name every hundred.
  Elements big;
  for (int i = 0; i < 100000; ++i)
    big.push_back(i % 100 == 1 ? name("n" + std::to_string(i)) : el(i % 3 ? kVLine : kVPos, 0, 0, uint8_t(i)));
  use(big);
  gbox_index_elements(nullptr, &box_);
  gbox_scan_animations(&box_, 0, -1, nullptr);
  EXPECT_EQ(box_.entry_count, 1000);
  EXPECT_EQ(gbox_find_name(&box_, "n99901"), box_.entry_count - 1);
}

TEST_F(NameTable, AFailedAllocationKeepsWhatWasBuilt) {
  use({el(kVPos), name("a"), el(kVPos), name("b"), el(kVPos), name("c")});
  for (int after : {0, 1, 2}) {
    SCOPED_TRACE(after);
    free_gbox_items(&box_);
    mem_inject_failures(1, after);
    testing::internal::CaptureStderr();
    gbox_index_elements(nullptr, &box_);
    const std::string printed = testing::internal::GetCapturedStderr();
    mem_inject_failures(0);
    ASSERT_LT(box_.entry_count, 3);
    EXPECT_EQ(printed.rfind("Sarvint9: calloc(size=", 0), 0u) << printed;
    EXPECT_EQ(error_word, kAllocErrorWord);
    for (int32_t i = 0; i < box_.entry_count; ++i)
      EXPECT_EQ(gbox_find_name(&box_, box_.entries[i].name), i);
    error_word = 0;
  }
}

}  // namespace
}  // namespace qe::test
