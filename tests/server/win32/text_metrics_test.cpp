// Widths of runs and of texts with inline codes in bitmap fonts.
#include "server/win32/text_metrics.h"

#include <gtest/gtest.h>

#include <string>

#include "server/text/text_output.h"
#include "tests/server/text/current_font.h"

namespace qe::test {
namespace {

// small_font: proportional, cell 12, average width 5; ' ' 4, '-' 5, 'A' 7, 'a' 6.
TestFont measured_font() {
  TestFont t = small_font();
  add_glyphs(t, {
                    picture_glyph(0x0301, 0, 0, 0, {"####"}),  // a mark wider than nothing
                    picture_glyph(0x0E32, 4, 0, 0, {"#"}),     // SARA AA
                });
  return t;
}

TEST(MeasureRun, BitmapFontsAddTheGlyphAdvances) {
  struct Case {
    const char* name;
    std::u16string text;
    int32_t length;
    int32_t width;
  } cases[] = {
      {"glyph advances", u"aA", -1, 13},
      {"length counts units", u"aA", 1, 6},
      {"space", u"a a", -1, 16},
      {"ideographic space: the cell; half of it", u"\u3000\u303F", -1, 18},
      {"missing glyph: a quarter cell", u"Z", -1, 3},
      {"tree code: at least 16", u"\u0011", -1, 16},
      {"marks do not advance", u"a\u0301", -1, 6},
      {"a run is as wide as its widest mark", u"\u0301", -1, 4},
      {"SARA AM advances as SARA AA", u"\u0E33", -1, 4},
  };
  CurrentFont font(measured_font());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t w = -1;
    EXPECT_EQ(measure_run(&font.entry, c.text.c_str(), c.length < 0 ? int32_t(c.text.size()) : c.length, &w), 1);
    EXPECT_EQ(w, c.width);
  }
}

TEST(MeasureRun, FixedWidthFontsCountCells) {
  TestFont t = small_font();
  t.flags = 0;  // average 6 per cell
  add_glyphs(t, {picture_glyph(0x4E00, 3, 0, 0, {"#"})});
  CurrentFont font(t);
  int32_t w = 0;
  measure_run(&font.entry, u"aA\u4E00\u3000", 4, &w);
  EXPECT_EQ(w, 6 + 6 + 12 + 12);
}

TEST(MeasureRun, NothingWithoutABitmapFont) {
  font_entry none{};
  int32_t w = 5;
  EXPECT_EQ(measure_run(&none, u"a", 1, &w), 0);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(measure_run(nullptr, u"a", 1, &w), 0);
}

TEST(TextWidth, InlineCodesHaveTheirOwnWidths) {
  struct Case {
    const char* name;
    std::u16string text;
    int32_t width;
  } cases[] = {
      {"plain", u"aA", 13},
      {"an escape has no width", u"a\uFFFF///A", 13},
      {"an inline icon takes at least 16", u"a\u0004/\u00ff    1", 22},
      {"line art: the character width and one", u"\u000c\u009c", 12},
      {"codes below 9 have none", u"\u0001a\u0002", 6},
      {"a cut-off escape has none", u"a\uFFFF//", 6},
      {"a cut-off icon has none", u"a\u0004//   ", 6},
      {"null", std::u16string(), 0},
  };
  CurrentFont font(small_font());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_width(c.text.empty() ? nullptr : c.text.c_str()), c.width);
    EXPECT_EQ(font_state().entry, &font.entry);
  }
}

TEST(MeasureText, TabsEscapesAndCounts) {
  CurrentFont font(small_font());
  const int32_t tab = 5 * text_tab_factor;
  struct Case {
    const char* name;
    std::u16string text;
    int32_t count, escapes;
    int32_t width;
  } cases[] = {
      {"whole text", u"aA", -1, 1, 13},
      {"count beyond the end", u"aA", 10, 1, 13},
      {"first unit", u"aA", 1, 1, 6},
      {"an escape counts four units", u"\uFFFF///aA", 5, 1, 6},
      {"or none", u"\uFFFF///aA", 1, 0, 6},
      {"a tab after text goes to the next stop", u"a\tA", -1, 1, tab + 7},
      {"a tab alone at 0 too", u"\tA", -1, 1, tab + 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(measure_text(c.text.c_str(), c.count, c.escapes), c.width);
  }
}

}  // namespace
}  // namespace qe::test
