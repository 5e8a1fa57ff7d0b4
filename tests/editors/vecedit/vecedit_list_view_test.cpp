// The element list's lines, built and rebuilt without a server.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "editors/vecedit/vecedit_animation.h"
#include "editors/vecedit/vecedit_chart.h"
#include "editors/vecedit/vecedit_list_view.h"
#include "editors/vecedit/vecedit_payload.h"
#include "library/objects/texts.h"
#include "tests/editors/vecedit/vecedit_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;

namespace {

std::u16string ascii(const std::string& s) { return widen(s.c_str()); }

std::u16string lit() {
  qe_wchar b[8] = {};
  const int n = qe_make_text_ctrlW(b, 2, 0, 0, 0);
  return std::u16string(reinterpret_cast<const char16_t*>(b), static_cast<size_t>(n));
}

std::u16string plain(int depth, int icon_number, bool highlighted, const std::string& text) {
  return std::u16string(static_cast<size_t>(depth), u'\x10') + icon(-3, icon_number) + (highlighted ? lit() : u"") +
         u" " + ascii(text);
}

std::string fields(const vector_element& e) {
  char b[160];
  std::snprintf(b, sizeof b, "%s (p0=%d, p1=%d, color=%d, a0=%d, a1=%d)", kind_name(kind_of(e)), e.value1, e.value2,
                e.p1, e.p2, e.p3);
  return b;
}

// An animation "Move" with two rotation points on a named, selected ellipse
// behind a group.
struct Fixture {
  List list{{el(kGroupStart, 0, 0), el(kPos, 1, 1), el(kRect, 5, 5), el(kGroupEnd, 5, 5), el(kPos, 10, 10),
             el(kName, payload_text("Lamp")), el(kAnimate, 0, 0, 9), el(kAnimate, 90000, 100, 9),
             el(kFellipse | kMarked, 20, 20, 3), el(kLineAttr, 3, static_cast<int32_t>(0x80000002u), 1)}};
  Fixture() {
    animation_info info{};
    info.lower = 0, info.upper = 100;
    EXPECT_EQ(encode_animation(list.s, 0, "Move", -1, info), 0);
    reset_list_view();
  }
};

TEST(VecEditListView, LinesOfAFixtureEqualHandMadeLines) {
  Fixture f;
  vecedit_state& s = f.list.s;
  ASSERT_EQ(s.count, 12);
  ListViewCache c;
  update_list_lines(s, c);
  ASSERT_EQ(c.raw.size(), 12u);
  char b[200];
  std::snprintf(b, sizeof b, "ANIMATION_REFERENCE p0=0x%08x, p1=%08x, a0=%d, a1=%d", static_cast<unsigned>(s.elements[0].value1),
                static_cast<unsigned>(s.elements[0].value2), static_cast<int8_t>(s.elements[0].p2),
                static_cast<int8_t>(s.elements[0].p3));
  const std::u16string expected[] = {
      plain(0, 65, false, b),
      u"",  // the name of the animation, below
      plain(0, 58, false, fields(s.elements[2])),
      plain(1, 47, false, fields(s.elements[3])),
      plain(2, 51, false, fields(s.elements[4])),
      plain(1, 59, false, fields(s.elements[5])),
      plain(0, 47, true, fields(s.elements[6])),
      u"",  // "Lamp", below
      plain(1, 65, true, "Rotation by \"Move\": from 0 (0.0") + u"\u00b0)",
      plain(1, 65, true, "Rotation by \"Move\": from 0 to 100 (0.0") + u"\u00b0 to 90.0\u00b0)",
      plain(1, 52, true, fields(s.elements[10])),
      plain(1, 57, true, "LINEATTR (p0=0x00000003, p1=0x80000002, color=1, a0=0x00, a1=0x00)"),
  };
  for (size_t i = 0; i < 12; ++i)
    if (!expected[i].empty()) EXPECT_EQ(c.raw[i], expected[i]) << "line " << i;
  std::snprintf(b, sizeof b, "\"Move\", ID=0, (p0=0x%08x, p1=%08x, color=0, a0=0, a1=0)",
                static_cast<unsigned>(s.elements[1].value1), static_cast<unsigned>(s.elements[1].value2));
  EXPECT_EQ(c.raw[1], plain(1, 60, false, b));
  std::snprintf(b, sizeof b, "\"Lamp\", (p0=0x%08x, p1=%08x, color=0, a0=0, a1=0)",
                static_cast<unsigned>(s.elements[7].value1), 0u);
  EXPECT_EQ(c.raw[7], plain(1, 60, true, b));
  // The sent lines carry the tree codes in place of the depth codes.
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(c.lines[i].size(), c.raw[i].size()) << i;
  EXPECT_NE(c.lines[4][0], u'\x10');
}

TEST(VecEditListView, OnlyChangedLinesAreRebuiltAndSurplusLinesGo) {
  std::vector<vector_element> many;
  for (int i = 0; i < 1000; ++i) many.push_back(i % 2 ? el(kLine, i, i) : el(kPos, i, i));
  List l(many);
  ListViewCache c;
  EXPECT_EQ(update_list_lines(l.s, c).size(), 1000u);
  EXPECT_TRUE(update_list_lines(l.s, c).empty());
  l[501].value1 = -7;
  EXPECT_EQ(update_list_lines(l.s, c), std::vector<int>{501});
  l.s.count = 990;
  EXPECT_TRUE(update_list_lines(l.s, c).empty());
  EXPECT_EQ(c.lines.size(), 990u);
  // A figure under construction at the end is not listed.
  l.s.construction_count = 2;
  update_list_lines(l.s, c);
  EXPECT_EQ(c.lines.size(), 988u);
  // Selecting a figure relights every line of it, not only its changed element.
  l.s.construction_count = 0;
  l[11].code |= kMarked;
  const std::vector<int> relit = update_list_lines(l.s, c);
  EXPECT_EQ(relit, (std::vector<int>{10, 11, 988, 989}));
}

TEST(VecEditListView, LineNumbersComeInBlocksOfAThousand) {
  std::vector<vector_element> many(1000, el(kPos));
  List l(many);
  reset_list_view();
  show_element_list(l.s);
  EXPECT_EQ(list_view_cache().numbers, 2000);
  l.s.count = 10;
  show_element_list(l.s);
  EXPECT_EQ(list_view_cache().numbers, 2000);
  EXPECT_EQ(list_view_cache().lines.size(), 10u);
  reset_list_view();
}

TEST(VecEditListView, StatusNamesTheSelectedFigure) {
  List l({el(kPos), el(kLine), el(kPos), el(kRect), el(kPos), el(kRect), el(kPos), el(kRect), el(kPos), el(kRect),
          el(kPos), el(kRect), el(kPos | kMarked, 1, 1), el(kName, payload_text("Lamp")), el(kFellipse, 9, 9)});
  load_kind_texts();  // without a server the texts stay empty
  EXPECT_EQ(status_line(l.s, nullptr), u"12: ID=\"Lamp\", " + (kind_text(kFellipse).empty() ? u"" : kind_text(kFellipse) + u", "));
  l[12].code = kPos;
  EXPECT_EQ(status_line(l.s, nullptr), u"");
  l.s.current = 2;
  int selected = -1;
  EXPECT_EQ(status_line(l.s, &selected).substr(0, 3), u"2: ");
  EXPECT_EQ(selected, 2);
}

TEST(VecEditListView, OddElementsGetTheChosenTexts) {
  List l({el(kAnimationReference, 0, 0, 0, 0, 5), el(kName), el(kPos), el(63, 1, 2),
          el(kAnimate, 4, 7, 60, 0, 5), el(kAnimate, 4, 7, 9, 0, 99), el(kScale), el(kName)});
  ListViewCache c;
  update_list_lines(l.s, c);
  ASSERT_EQ(c.raw.size(), 8u);
  EXPECT_NE(c.raw[1].find(u"\"\", ID=5"), std::u16string::npos);
  EXPECT_NE(c.raw[3].find(u"opcode 63 (p0=1, p1=2"), std::u16string::npos);
  EXPECT_NE(c.raw[5].find(u" "), std::u16string::npos);
  EXPECT_EQ(c.raw[5].back(), u' ');  // an unknown animation: no description
  EXPECT_NE(c.raw[7].find(u"\"\", (p0="), std::u16string::npos);
}

}  // namespace

namespace {

TEST(VecEditListView, UnknownPropertyKindsOfAKnownAnimation) {
  List l({el(kPos), el(kAnimate, 4, 7, 60), el(kAnimate, 5, 9, 51), el(kRect, 1, 1)});
  animation_info info{};
  info.lower = 0, info.upper = 10;
  ASSERT_EQ(encode_animation(l.s, 0, "Blink", -1, info), 0);
  ListViewCache c;
  update_list_lines(l.s, c);
  ASSERT_EQ(c.raw.size(), 6u);
  EXPECT_NE(c.raw[3].find(u"kind 60 by \"Blink\": from 7 (4 to 4)"), std::u16string::npos);
  // Kind 51 takes the caption of its selector from the pool, or its number
  // without one; the rest of the line is built as for any point.
  EXPECT_NE(c.raw[4].find(u" by \"Blink\": from 7 to 9 (4 to 5)"), std::u16string::npos);
}

}  // namespace
