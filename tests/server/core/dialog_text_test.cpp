// Dialogue text sections and the order of message box buttons, as tables.
#include "server/core/dialog_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qe {
namespace {

std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

std::string section(std::u16string_view text, int32_t n) {
  DialogSection s;
  if (!find_dialog_section(text, n, &s)) return "<none>";
  return narrow(dialog_section_text(text, s));
}

TEST(DialogText, SectionsEndAtTheNextMarker) {
  const std::u16string text = u"#1#\r\nFirst line\r\nsecond\r\n#2#\nTwo #tag here\n#10#\nTen\r\n\r\n";
  struct Case {
    int32_t number;
    const char* expected;
  } cases[] = {
      {1, "First line\r\nsecond"}, {2, "Two #tag here"}, {10, "Ten"}, {0, "<none>"}, {3, "<none>"}, {100, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(section(text, c.number), c.expected);
  }
  // The last section runs to the end of the text; one without a line end too.
  EXPECT_EQ(section(u"#1#\nA\n#2#\nB and more", 2), "B and more");
  EXPECT_EQ(section(u"#7#", 7), "");
}

TEST(DialogText, CopiesKeepTheTerminatorInside) {
  const std::u16string text = u"#1#\nHello world\n#2#\nx";
  char16_t buf[8];
  std::fill(std::begin(buf), std::end(buf), u'?');
  EXPECT_EQ(copy_dialog_section(text, 1, nullptr, 0, 0), 11);
  EXPECT_EQ(copy_dialog_section(text, 1, buf, 6, 0), 11);
  EXPECT_EQ(std::u16string(buf), u"Hello");
  EXPECT_EQ(buf[6], u'?');
  // A later start gives the units copied.
  EXPECT_EQ(copy_dialog_section(text, 1, buf, 8, 6), 5);
  EXPECT_EQ(std::u16string(buf), u"world");
  EXPECT_EQ(copy_dialog_section(text, 1, buf, 8, 40), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(copy_dialog_section(text, 1, buf, 0, 0), 0);
  EXPECT_EQ(copy_dialog_section(text, 3, buf, 8, 0), -1);
}

TEST(DialogText, SettingSectionsReplacesOrAppends) {
  struct Case {
    const char16_t* text;
    int32_t number;
    const char16_t* body;
    const char16_t* expected;
  } cases[] = {
      {u"#1#\nOne\n#2#\nTwo", 5, u"Five", u"#1#\nOne\n#2#\nTwo\n#5#\nFive"},
      {u"", 5, u"Five", u"\n#5#\nFive"},
      {u"#1#\nOne\n#2#\nTwo", 1, u"New", u"#1#\nNew\n#2#\nTwo"},
      {u"#1#\nOne\n#2#\nTwo", 2, u"Last", u"#1#\nOne\n#2#\nLast"},
      {u"#1#\nOne\n#10#\nTen", 1, u"N", u"#1#\nN\n#10#\nTen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.expected));
    const std::u16string out = with_dialog_section(c.text, c.number, c.body);
    EXPECT_EQ(out, c.expected);
    // What was set reads back as it was given.
    EXPECT_EQ(section(out, c.number), narrow(c.body));
  }
}

TEST(DialogButtons, KnownPairsTakeTheirOrder) {
  constexpr int32_t C = kButtonCancel, O = kButtonOk, K = kButtonContinue, Y = kButtonYes, N = kButtonNo;
  struct Case {
    std::vector<int32_t> given, expected;
    int32_t count;
  } cases[] = {
      {{Y, N, -1}, {N, Y, -1}, 2},  {{O, C, -1}, {C, O, -1}, 2},  {{K, C, -1}, {C, K, -1}, 2},
      {{Y, K, N}, {N, K, Y}, 3},    {{C, Y, N}, {N, C, Y}, 3},    {{-1, Y, N}, {N, Y, -1}, 2},
      {{-1, -1, O}, {O, -1, -1}, 1}, {{O, -1, -1}, {O, -1, -1}, 1}, {{-1, -1, -1}, {-1, -1, -1}, 0},
      {{O, Y, -1}, {O, Y, -1}, 2},  {{Y, N, O}, {Y, N, O}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.given));
    int32_t b[3] = {c.given[0], c.given[1], c.given[2]};
    EXPECT_EQ(normalize_dialog_buttons(&b[0], &b[1], &b[2]), c.count);
    EXPECT_EQ(std::vector<int32_t>(b, b + 3), c.expected);
  }
}

}  // namespace
}  // namespace qe

namespace qe {
namespace {

struct Layout {
  int32_t w[kDialogLayoutWords];
};
Layout layout(const DialogMetrics& d) {
  Layout l{};
  layout_dialog(d, l.w);
  return l;
}
DialogMetrics box(int32_t sw, int32_t sh, int32_t buttons, int32_t lines) {
  DialogMetrics d;
  d.sw = sw, d.sh = sh;
  d.button_width = 200, d.button_height = 30;
  d.buttons = buttons, d.lines = lines, d.widest = 120;
  return d;
}

TEST(DialogLayout, SmallScreensGetSmallButtons) {
  struct Case {
    int32_t sw, bw, width, height;
  } cases[] = {{479, 200, 150, 20}, {479, 100, 100, 20}, {799, 200, 200, 30}, {799, 90, 90, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sw);
    DialogMetrics d = box(c.sw, 479, 2, 2);
    d.button_width = c.bw;
    const Layout l = layout(d);
    EXPECT_EQ(l.w[17], c.width);
    EXPECT_EQ(l.w[18], c.height);
    // Fixed words and a box no wider than the usable screen.
    EXPECT_EQ(l.w[25], -1);
    EXPECT_LE(l.w[2], c.sw - 16);
    EXPECT_EQ(l.w[3], -l.w[1]);
  }
}

TEST(DialogLayout, ButtonsSpreadOrAlignRight) {
  DialogMetrics d = box(1023, 767, 2, 3);
  d.button_width = 80;
  d.placement = 0x2;
  Layout l = layout(d);
  const int32_t gap = l.w[13];
  EXPECT_GT(gap, 0);
  EXPECT_EQ(l.w[14], l.w[13] + 80 + gap);
  EXPECT_NEAR(l.w[2] - (l.w[14] + 80), gap, 2);
  EXPECT_EQ(l.w[15], 0);
  d.placement = 0;
  l = layout(d);
  EXPECT_EQ(l.w[14] + 80 + d.margin, l.w[2]);
  EXPECT_EQ(l.w[14] - l.w[13], 80 + d.margin);
  // One button is always centred.
  d.buttons = 1;
  l = layout(d);
  EXPECT_EQ(l.w[13], (l.w[2] - 80) / 2);
}

TEST(DialogLayout, LinesAreCappedByCountAndScreen) {
  struct Case {
    int32_t sh, lines, shown;
  } cases[] = {{767, 3, 3}, {767, 25, 20}, {767, 20, 20}, {199, 25, 3}, {479, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const Layout l = layout(box(1023, c.sh, 2, c.lines));
    EXPECT_EQ(l.w[21], c.shown);
  }
  // With an icon it sits left of the text.
  DialogMetrics d = box(1023, 767, 1, 2);
  d.icon = true;
  const Layout l = layout(d);
  EXPECT_EQ(l.w[6], 48);
  EXPECT_GE(l.w[19], l.w[4] + 48);
  EXPECT_EQ(layout(box(1023, 767, 1, 2)).w[6], -1);
}

}  // namespace
}  // namespace qe
