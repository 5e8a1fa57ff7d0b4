// Animation definitions on hand-made element lists: the bytes written for
// every kind, how they read back, numbering, the path and figure searches,
// deleting and the slider ticks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_animation.h"
#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_rows.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_undo.h"
#include "library/vectors/vector.h"
#include "tests/editors/vecedit/vecedit_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;

namespace {

int32_t halves(int high, int low) {
  return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | (static_cast<uint32_t>(low) & 0xffff));
}

class Animations : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_undo(undo_stack());
    send_record() = SendRecord{};
    send_record().on = true;
    animation_rows().clear();
  }
  void TearDown() override {
    clear_undo(undo_stack());
    send_record() = SendRecord{};
    animation_rows().clear();
  }
};

// A filled rectangle, then a three-point path.
std::vector<vector_element> figures() {
  return {el(kPos, 10, 10), el(kFrect, 40, 40), el(kPosPolyline, 0, 0), el(kLine, 50, 0), el(kLine, 50, 50)};
}

// A definition group as the list holds it, the name's text apart.
std::vector<vector_element> definition(int number, int lower, int upper, int p2 = 0x02, int name_p1 = 0) {
  return {el(kAnimationReference, halves(lower, upper), 0, 0, p2, number),
          el(kName, payload_text("A"), name_p1)};
}

struct EncodeCase {
  const char* what;
  int kind;
  int path;  // index before the group goes in
  std::vector<vector_element> expected;  // the NAME's value 1 not compared
};

TEST_F(Animations, EncodingANewDefinitionOfEveryKind) {
  const int32_t range = halves(-10, 100), run = 500 << 16;
  const std::vector<vector_element> rect = {el(kPos, 10, 10), el(kFrect, 40, 40)};
  const std::vector<vector_element> path = {el(kPosPolyline, 0, 0), el(kLine, 50, 0), el(kLine, 50, 50)};
  auto with = [](std::vector<vector_element> head, std::vector<vector_element> a, std::vector<vector_element> b) {
    head.insert(head.end(), a.begin(), a.end());
    head.insert(head.end(), b.begin(), b.end());
    return head;
  };
  auto marked = [](std::vector<vector_element> l, int at, int bits) {
    l[static_cast<size_t>(at)].p2 |= static_cast<uint8_t>(bits);
    l[static_cast<size_t>(at)].p3 = 3;
    return l;
  };
  const EncodeCase cases[] = {
      {"no mode", kNoMode, -1, with({el(kAnimationReference, range, run, 0, 0, 3), el(kName, 0, 0)}, rect, path)},
      {"path", kPathKind, 2,
       with({el(kAnimationReference, range, run, 0, 0x03, 3), el(kName, 0, 5),
             el(kAnimateMode, halves(0, 20), 21 << 16, 1, 0x04, 16)},
            rect, marked(path, 0, 0x06))},
      {"value", kValueKind, -1,
       with({el(kAnimationReference, range, run, 0, 0x02, 3), el(kName, 0, 0),
             el(kAnimateMode, halves(0, 20), 21 << 16, 2)},
            rect, path)},
      {"horizontal", kHorizontalKind, -1,
       with({el(kAnimationReference, range, run, 0, 0x02, 3), el(kName, 0, halves(100, -300)),
             el(kAnimateMode, halves(0, 20), 21 << 16, 3)},
            rect, path)},
      {"vertical", kVerticalKind, -1,
       with({el(kAnimationReference, range, run, 0, 0x02, 3), el(kName, 0, halves(100, -300)),
             el(kAnimateMode, halves(0, 20), 21 << 16, 4)},
            rect, path)},
      {"figure", kFigureKind, 0,
       with({el(kAnimationReference, range, run, 0, 0x03, 3), el(kName, 0, 3),
             el(kAnimateMode, halves(0, 20), 21 << 16, 5)},
            marked(rect, 0, 0x04), path)},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    List l(figures());
    animation_info info{};
    info.kind = c.kind, info.lower = -10, info.upper = 100, info.run_time = 500;
    info.mode_lower = 0, info.mode_upper = 20, info.mode_count = 21;
    info.speed = 16, info.mode_flags = 0x04, info.first_value = 100, info.second_value = -300;
    info.path = c.path;
    EXPECT_EQ(encode_animation(l.s, 3, "Run", -1, info), 0);
    ASSERT_EQ(l.s.count, static_cast<int>(c.expected.size()));
    for (int i = 0; i < l.s.count; ++i) {
      vector_element got = l[i];
      if (i == 1) {
        EXPECT_STREQ(payload_text8(got.value1), "Run");
        got.value1 = 0;
      }
      EXPECT_TRUE(qe::vecedit::test::same(got, c.expected[static_cast<size_t>(i)])) << "element " << i;
    }
    animation_info back{};
    ASSERT_EQ(decode_animation(l.s.elements, l.s.count, &back), 1);
    EXPECT_EQ(back.kind, c.kind);
    EXPECT_STREQ(back.name, "Run");
    EXPECT_EQ(back.lower, -10);
    EXPECT_EQ(back.upper, 100);
    EXPECT_EQ(back.run_time, 500);
  }
}

TEST_F(Animations, RewritingKeepsTheValueUnlessNewAndDropsTheModeForKindZero) {
  List l(figures());
  animation_info info{};
  info.kind = kValueKind, info.upper = 100, info.mode_upper = 100, info.mode_count = 101;
  ASSERT_EQ(encode_animation(l.s, 0, "A", -1, info), 0);
  ASSERT_EQ(l.s.count, 8);
  info.kind = kNoMode;
  EXPECT_EQ(encode_animation(l.s, 0, "B", 0, info), 0);
  ASSERT_EQ(l.s.count, 7);
  EXPECT_EQ(l[0].code, kAnimationReference);
  EXPECT_EQ(l[1].code, kName);
  EXPECT_STREQ(payload_text8(l[1].value1), "B");
  EXPECT_EQ(l[2].code, kPos);
  EXPECT_EQ(l[3].code, kFrect);
}

TEST_F(Animations, WritingClearsTheMarksOfOtherPaths) {
  std::vector<vector_element> v = figures();
  v[2].p2 = 0x06 | 0x10;
  List l(v);
  animation_info info{};
  info.kind = kValueKind;
  encode_animation(l.s, 1, "A", -1, info);
  EXPECT_EQ(l[5].p2, 0x10);
}

TEST_F(Animations, TheGroupGoesBehindTheDefinitionsAndMovesTheRowsBehindIt) {
  std::vector<vector_element> v = definition(0, 0, 10);
  const std::vector<vector_element> f = figures();
  v.insert(v.end(), f.begin(), f.end());
  List l(v);
  animation_rows().push_back({0, 0, 0, 0, 0, /*definition*/ 0, 0, 0, 0});
  animation_rows().push_back({0, 0, 0, 0, 0, /*definition*/ 4, 0, 0, 0});
  animation_info info{};
  info.kind = kValueKind;
  EXPECT_EQ(encode_animation(l.s, 1, "B", -1, info), 2);
  EXPECT_EQ(animation_rows()[0].definition, 0);
  EXPECT_EQ(animation_rows()[1].definition, 7);
}

TEST_F(Animations, ReadingAModeWithoutAKind) {
  struct Case {
    int name_p1;
    bool mode;
    int kind, path;
  } cases[] = {{5, true, kPathKind, 5}, {0, true, kValueKind, 0}, {-3, true, kValueKind, -3}, {5, false, kNoMode, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name_p1);
    std::vector<vector_element> v = definition(2, 0, 100, 0x03, c.name_p1);
    if (c.mode) v.push_back(el(kAnimateMode, halves(0, 100), 101 << 16, 0));
    List l(v);
    animation_info info{};
    ASSERT_EQ(decode_animation(l.s.elements, l.s.count, &info), 1);
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.path, c.path);
    EXPECT_EQ(info.count, 101);
    EXPECT_EQ(info.mode_count, 101);
  }
}

TEST_F(Animations, DecodingStopsAtTheEndOfWhatIsGiven) {
  List l(definition(2, 0, 100));
  animation_info info{};
  EXPECT_EQ(decode_animation(l.s.elements, 1, &info), 1);
  EXPECT_STREQ(info.name, "");
  EXPECT_EQ(decode_animation(l.s.elements + 1, 1, &info), 0);
  EXPECT_EQ(decode_animation(l.s.elements, 0, &info), 0);
  EXPECT_EQ(decode_animation(nullptr, 3, &info), 0);
}

TEST_F(Animations, NumbersAndNames) {
  std::vector<vector_element> v;
  for (int n = 0; n < 128; ++n) {
    const std::vector<vector_element> d = definition(n, 0, 10);
    v.insert(v.end(), d.begin(), d.end());
  }
  {
    List l(v);
    EXPECT_EQ(next_animation_number(l.s), 128);
    EXPECT_EQ(find_animation_element(l.s, 5), 10);
    EXPECT_EQ(animation_number_in_use(l.s, 5, 10), 0);
    EXPECT_EQ(animation_number_in_use(l.s, 5, 0), 1);
    EXPECT_EQ(collect_animations(l.s).size(), 128u);
    EXPECT_EQ(collect_animations(l.s)[127].number, 127);
  }
  List l({el(kAnimationReference, 0, 0, 0, 0, 0), el(kName, payload_text("Move")),
          el(kAnimationReference, 0, 0, 0, 0, 2), el(kName, payload_text("Turn"))});
  EXPECT_EQ(next_animation_number(l.s), 1);
  EXPECT_EQ(animation_name_in_use(l.s, "Move", -1), 1);
  EXPECT_EQ(animation_name_in_use(l.s, "Move", 1), 0);
  EXPECT_EQ(animation_name_in_use(l.s, "Mov", -1), 0);
}

TEST_F(Animations, PathAndFigureSearches) {
  // 0 POS, 1 FRECT, 2 POS_POLYLINE, 3 LINE, 4 POS_POLYGON, 5 LINE, 6 POS_POLYLINE (last)
  List l({el(kPos), el(kFrect), el(kPosPolyline), el(kLine), el(kPosPolygon), el(kLine), el(kPosPolyline)});
  struct Case {
    const char* what;
    int (*f)(const vecedit_state&, int);
    int from, expected;
  } cases[] = {
      {"next path from -1", next_path, -1, 2},       {"next path never the last", next_path, 2, 2},
      {"previous path from -1", previous_path, -1, 6}, {"previous path", previous_path, 6, 2},
      {"no previous path", previous_path, 2, 2},     {"next figure from -1", next_figure, -1, 0},
      {"next figure", next_figure, 0, 4},            {"no next figure", next_figure, 4, 4},
      {"previous figure from -1", previous_figure, -1, 4}, {"previous figure", previous_figure, 4, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.f(l.s, c.from), c.expected) << c.what;
  List single({el(kPosPolyline)});
  EXPECT_EQ(next_path(single.s, -1), -1);
}

TEST_F(Animations, CopyingADefinition) {
  std::vector<vector_element> v = definition(1, 0, 10);
  v.push_back(el(kAnimateMode, 0, 0, 2));
  const std::vector<vector_element> d = definition(2, 0, 10);
  v.insert(v.end(), d.begin(), d.end());
  v.push_back(el(kAnimationReference, 0, 0, 0, 0, 3));  // cut off at the end
  List l(v);
  std::vector<vector_element> out;
  EXPECT_EQ(copy_animation_definition(l.s, 0, &out), 3);
  EXPECT_EQ(copy_animation_definition(l.s, 3, &out), 2);
  EXPECT_EQ(copy_animation_definition(l.s, 1, &out), 0);
  EXPECT_EQ(copy_animation_definition(l.s, 5, &out), 1);
  EXPECT_EQ(copy_animation_definition(l.s, 99, &out), 0);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[3].p3, 2);
}

TEST_F(Animations, UnmarkingAPath) {
  List l({el(kPosPolyline, 0, 0, 0, 0x06, 4), el(kPosPolyline, 0, 0, 0, 0x16, 4), el(kPos, 0, 0, 0, 0x04, 4)});
  for (int i = -1; i <= 3; ++i) unmark_path(l.s, i);
  EXPECT_EQ(l[0].p2, 0x06);  // the list's first element is never a path
  EXPECT_EQ(l[1].p2, 0x12);
  EXPECT_EQ(l[1].p3, 0);
  EXPECT_EQ(l[2].p2, 0x04);
}

// A kind-1 definition on the path at `path`, by number.
std::vector<vector_element> path_definition(int number, int path) {
  std::vector<vector_element> v = definition(number, 0, 10, 0x03, path);
  v.push_back(el(kAnimateMode, halves(0, 10), 11 << 16, 1, 0, 16));
  return v;
}

TEST_F(Animations, DeletingTakesThePathNoOtherAnimationUses) {
  std::vector<vector_element> v = path_definition(1, 3);
  v.insert(v.end(), {el(kPosPolyline, 0, 0, 0, 0x04, 1), el(kLine, 9, 9), el(kPos), el(kFrect, 5, 5)});
  List l(v);
  ASSERT_EQ(delete_animation(l.s, 0), 1);
  ASSERT_EQ(l.s.count, 2);
  EXPECT_EQ(l[0].code, kPos);
  EXPECT_EQ(l[1].code, kFrect);
  EXPECT_EQ(undo_stack().count, 1);
  ASSERT_FALSE(send_record().flags.empty());
  EXPECT_EQ(send_record().flags.back(), 0x100);
}

TEST_F(Animations, DeletingKeepsAPathAnotherAnimationUses) {
  std::vector<vector_element> v = path_definition(1, 6);
  const std::vector<vector_element> other = path_definition(2, 6);
  v.insert(v.end(), other.begin(), other.end());
  v.insert(v.end(), {el(kPosPolyline, 0, 0, 0, 0x04, 1), el(kLine, 9, 9)});
  List l(v);
  ASSERT_EQ(delete_animation(l.s, 0), 1);
  ASSERT_EQ(l.s.count, 5);
  EXPECT_EQ(l[0].p3, 2);
  EXPECT_EQ(l[3].code, kPosPolyline);
  EXPECT_EQ(l[1].value2, 3);  // the remaining definition follows its path
  EXPECT_EQ(delete_animation(l.s, 1), 0);
}

TEST_F(Animations, PreviewKeepsTheValueInTheDefinition) {
  std::vector<vector_element> v = definition(4, 0, 100);
  v[0].value2 = halves(700, 12);
  List l(v);
  EXPECT_EQ(preview_animation(l.s, 4, 55), 55);
  EXPECT_EQ(l[0].value2, halves(700, 55));
  EXPECT_EQ(preview_animation(l.s, 9, 55), -1);
}

// Clipboard data holding the elements, as a copy makes it.
std::string clip_of(const std::vector<vector_element>& list) {
  vector_object* o = new_object_header(0, 0);
  o->lists[0].elements = vecedit_alloc_elements(static_cast<int>(list.size()));
  std::memcpy(o->lists[0].elements, list.data(), list.size() * sizeof(vector_element));
  o->lists[0].count = static_cast<int>(list.size());
  const long size = qe_vector_object_saveW(nullptr, o, 0);
  std::string data(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) qe_vector_object_saveW(reinterpret_cast<const qe_wchar*>(data.data()), o, QE_VO_SAVE_MEMORY);
  // The texts stay ours, as a copy leaves them.
  free_elements(o->lists[0].elements, o->lists[0].count);
  o->lists[0].elements = nullptr;
  o->lists[0].count = 0;
  qe_vector_object_free(o);
  return data;
}

std::vector<std::string> definition_names(const vecedit_state& s) {
  std::vector<std::string> names;
  for (const animation_info& a : collect_animations(s)) names.push_back(a.name);
  return names;
}

TEST_F(Animations, PastedDefinitionsAreSharedWhenAlikeAndRenamedWhenNot) {
  List l({el(kAnimationReference, halves(0, 100), 0, 0, 0x02, 0), el(kName, payload_text("Move")),
          el(kPos, 0, 0), el(kAnimate, 1, 0, 4, 0, 0), el(kRect, 5, 5)});
  const std::string same = clip_of({el(kAnimationReference, halves(0, 100), 0, 0, 0x02, 5), el(kName, payload_text("Move")),
                                    el(kPos, 0, 0), el(kAnimate, 1, 0, 4, 0, 5), el(kAnimate, 3, 100, 4, 0, 5),
                                    el(kRect, 5, 5)});
  ASSERT_FALSE(same.empty());
  ASSERT_EQ(vecedit_paste_data(l.s, same.data(), static_cast<long>(same.size()), 0, 0), 1);
  EXPECT_EQ(definition_names(l.s), (std::vector<std::string>{"Move"}));
  int shared = 0;
  for (int i = 0; i < l.s.count; ++i) shared += kind_of(l[i]) == kAnimate && l[i].p3 == 0;
  EXPECT_EQ(shared, 3) << "both pasted points use the one definition";

  const std::string other = clip_of({el(kAnimationReference, halves(0, 200), 0, 0, 0x02, 5), el(kName, payload_text("Move")),
                                     el(kPos, 0, 0), el(kAnimate, 1, 0, 4, 0, 5), el(kRect, 5, 5)});
  ASSERT_EQ(vecedit_paste_data(l.s, other.data(), static_cast<long>(other.size()), 0, 0), 1);
  ASSERT_EQ(vecedit_paste_data(l.s, other.data(), static_cast<long>(other.size()), 0, 0), 1);
  EXPECT_EQ(definition_names(l.s), (std::vector<std::string>{"Move", "Move001", "Move002"}));
}

TEST(SliderTicks, AboutTenEvenIntervals) {
  const struct {
    int count, ticks;
  } cases[] = {{101, 11}, {15, 8}, {11, 11}, {2, 2}, {1, 1}, {12, 12}, {13, 13}, {201, 11}, {61, 11}, {25, 13}};
  for (const auto& c : cases) EXPECT_EQ(slider_tick_count(c.count), c.ticks) << c.count;
}

TEST_F(Animations, BadDefinitionsAreReadWithoutHarm) {
  std::string long_name(99, 'n');
  List l({el(kAnimationReference, halves(0, 10), 0, 0, 0, static_cast<uint8_t>(-5)), el(kName, 0, 7),
          el(kAnimateMode, 0, 0, 9),
          el(kAnimationReference, halves(0, 10), 0, 0, 0, 200), el(kName, payload_text(long_name.c_str())),
          el(kAnimate, 5, 5, 4, 0, 77), el(kAnimationReference)});
  const std::vector<animation_info> all = collect_animations(l.s);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].number, -5);
  EXPECT_STREQ(all[0].name, "");
  EXPECT_EQ(all[1].number, -56);
  EXPECT_EQ(std::string(all[1].name), long_name);
  EXPECT_EQ(next_animation_number(l.s), 1);  // the last definition, cut off, is 0
  EXPECT_EQ(animation_has_points(l.s, 77), 1);
  EXPECT_EQ(animation_has_points(l.s, -56), 0);
  // A name too long for the property record is kept, not sent cut.
  EXPECT_EQ(preview_animation(l.s, -56, 3), 3);
  EXPECT_EQ(count_animations_on_path(l.s, 7), 1);
}

}  // namespace
