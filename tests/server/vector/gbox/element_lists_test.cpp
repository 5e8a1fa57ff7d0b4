// Figures and groups of an element array, and the joining of line runs.
#include <gtest/gtest.h>

#include <vector>

#include "server/vector/gbox/element_lists.h"
#include "tests/server/vector/gbox/gbox_fixture.h"

namespace qe::test {
namespace {

using Elements = std::vector<vector_element>;

TEST(ElementLists, LineRunsJoinOnlyWhenUnbrokenAndOfOneColour) {
  struct Case {
    const char* what;
    Elements e;
    bool joined;
  };
  const vector_element font = el(kVFont), text = el(kVText);
  const Case cases[] = {
      {"two of one colour", {el(kVPos), el(kVLine, 5), el(kVLine, 5)}, true},
      {"two colours", {el(kVPos), el(kVLine, 5), el(kVLine, 6)}, false},
      {"attribute before the run", {el(kVPos), font, el(kVLine, 5), el(kVLine, 5)}, true},
      {"attribute inside the run", {el(kVPos), el(kVLine, 5), font, el(kVLine, 5)}, false},
      {"text after the run", {el(kVPos), el(kVLine, 5), el(kVLine, 5), text}, false},
      {"colour 255", {el(kVPos), el(kVLine, 255), el(kVLine, 255)}, false},
      {"a lone line", {el(kVPos), el(kVLine, 5)}, false},
  };
  for (const Case& c : cases) {
    Elements e = c.e;
    EXPECT_EQ(join_line_runs(e.data(), static_cast<int32_t>(e.size())), c.joined ? 1 : 0) << c.what;
    EXPECT_EQ(e[0].code, c.joined ? kVPosPolyline : kVPos) << c.what;
    if (c.joined) {
      EXPECT_EQ(e[0].p1, 5) << c.what;
    }
  }
}

TEST(ElementLists, TheScanResumesWhereARunEnded) {
  Elements e = {el(kVPos), el(kVLine, 3), el(kVLine, 3), el(kVPos), el(kVLine, 4), el(kVLine, 4)};
  EXPECT_EQ(join_line_runs(e.data(), 6), 2);
  EXPECT_EQ(e[0].p1, 3);
  EXPECT_EQ(e[3].code, kVPosPolyline);
  EXPECT_EQ(e[3].p1, 4);
}

TEST(ElementLists, GroupsNestAndUnmatchedOnesRunToTheEnd) {
  // 0 group, 1 pos, 2 rect, 3 group, 4 pos, 5 line, 6 end, 7 end, 8 pos, 9 line
  const Elements e = {el(kVGroupStart), el(kVPos), el(kVRect), el(kVGroupStart), el(kVPos),
                      el(kVLine),       el(kVGroupEnd), el(kVGroupEnd), el(kVPos), el(kVLine)};
  const int32_t n = static_cast<int32_t>(e.size());
  EXPECT_EQ(g_group_end(e.data(), n), 7);
  EXPECT_EQ(g_group_end(e.data() + 3, n - 3), 3);
  EXPECT_EQ(g_element_span(e.data(), n), 8);
  EXPECT_EQ(g_element_span(e.data() + 1, n - 1), 2);  // up to the nested group
  EXPECT_EQ(g_element_span(e.data() + 4, n - 4), 2);  // up to the group end
  EXPECT_EQ(g_element_span(e.data() + 8, n - 8), 2);  // runs to the end
  struct Start {
    int32_t index, start;
  };
  for (const Start s : {Start{7, 0}, Start{6, 3}, Start{5, 4}, Start{2, 1}, Start{0, 0}, Start{9, 8}})
    EXPECT_EQ(g_group_start(e.data(), s.index), s.start) << s.index;
  EXPECT_EQ(next_drawn_element(e.data(), n), e.data() + 7);
  EXPECT_EQ(next_drawn_element(e.data() + 1, n - 1), e.data() + 2);
  EXPECT_EQ(count_polyline_lines(e.data() + 4, n - 4), 2);

  // Unmatched: an open group spans the rest, a lone end finds no start.
  const Elements open = {el(kVGroupStart), el(kVPos), el(kVLine), el(kVGroupStart), el(kVGroupEnd)};
  EXPECT_EQ(g_group_end(open.data(), 5), -1);
  EXPECT_EQ(g_element_span(open.data(), 5), 5);
  EXPECT_EQ(next_drawn_element(open.data(), 5), nullptr);
  const Elements stray = {el(kVLine), el(kVGroupEnd), el(kVGroupEnd)};
  EXPECT_EQ(g_group_start(stray.data(), 2), 0);
  EXPECT_EQ(g_element_span(stray.data(), 3), 1);
  EXPECT_EQ(next_drawn_element(stray.data() + 1, 2), nullptr);
}

TEST(ElementLists, AnimationElementsAreRecognisedOnTheWholeByte) {
  Elements e = {el(kVPos), el(kVAnimationReference | 0x40)};
  EXPECT_FALSE(has_animation_elements(e.data(), 2));
  e[1].code = kVAnimateMode;
  EXPECT_TRUE(has_animation_elements(e.data(), 2));
  // The mode counts for kinds 1..5, or for others with byte 2 bits 0..1 of the reference.
  Elements triple = {el(kVAnimationReference), el(kVName), el(kVAnimateMode, 6)};
  EXPECT_FALSE(has_animate_mode(triple.data()));
  triple[0].p2 = 2;
  EXPECT_TRUE(has_animate_mode(triple.data()));
  triple[0].p2 = 0, triple[2].p1 = 5;
  EXPECT_TRUE(has_animate_mode(triple.data()));
}

}  // namespace
}  // namespace qe::test
