// The text inside a figure on a memory surface in a small bitmap font: where the
// anchor codes put a line, how lines stack, break and end in "...", turned and
// mirrored lines, measuring, and texts larger than the working copy.
#include "server/vector/figure_text.h"

#include <string>
#include <vector>

#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/vector/coverage_pixels.h"
#include "server/vector/glyph_strings.h"
#include "server/vector/stroke/end_stamps.h"
#include "tests/server/text/current_font.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

inline constexpr int32_t U = 256;
// Line height of the font.
inline constexpr int32_t kLine = 12;

// The small font with a full stop of one pixel on the baseline (advance 2).
TestFont font_with_stop() {
  TestFont f = small_font();
  // Glyphs are kept in code order: the stop follows the hyphen.
  f.glyphs.insert(f.glyphs.begin() + 2, picture_glyph('.', 2, 0, 0, {"#"}));
  return f;
}

Pixels picture(int32_t x, int32_t y, const std::vector<std::string>& rows) {
  Pixels p;
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (rows[r][c] == '#') p.insert({x + int32_t(c), y + int32_t(r)});
  return p;
}

// The pixels of a line of the font with its cell's top-left corner at (x, y).
Pixels laid(int32_t x, int32_t y, const std::u16string& text) {
  Pixels p;
  for (char16_t c : text) {
    Pixels g;
    switch (c) {
      case u'A': g = picture(x, y + 5, {"..#..", ".#.#.", "#####", "#...#"}), x += 7; break;
      case u'a': g = picture(x, y + 6, {"###", "#.#", "###"}), x += 6; break;
      case u'-': g = picture(x + 1, y + 5, {"###"}), x += 5; break;
      case u'.': g = picture(x, y + 8, {"#"}), x += 2; break;
      default: x += 4;
    }
    p.insert(g.begin(), g.end());
  }
  return p;
}

Pixels join(Pixels a, const Pixels& b) {
  a.insert(b.begin(), b.end());
  return a;
}

std::vector<path_point> box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return {path_point{x0 * U, y0 * U}, path_point{x1 * U, y0 * U}, path_point{x1 * U, y1 * U},
          path_point{x0 * U, y1 * U}};
}

figure_style text_style(const char16_t* text, int32_t anchor) {
  figure_style s{};
  s.flags = kStyleTextInside;
  s.text.index = int32_t(kInk);
  s.text_chars = text;
  s.text_align = anchor;
  return s;
}

class FigureText : public RasterTest {
 protected:
  void TearDown() override {
    vector_target = nullptr;
    text_origin = nullptr;
    clear_state_flag(kFlagAntiAliasing);
    RasterTest::TearDown();
  }
  CurrentFont font{font_with_stop()};
};

TEST_F(FigureText, AnchorCodesPlaceTheLineInARectangle) {
  // The box (10, 10)-(50, 40); "A" is 7 wide, a line 12 high.
  struct Case {
    const char* name;
    int32_t anchor;
    int32_t x, y;
  } cases[] = {
      {"0x20000000 starts at P0", kAnchorBottomLeft, 10, 10},
      {"0x8000000 ends at P2 less a line", kAnchorTopRight, 43, 28},
      {"0x200 ends at P1", kAnchorBottomRight, 43, 10},
      {"0x1000000 at P3 less a line", kAnchorTopLeft, 10, 28},
      {"0x10000000 centred along P0-P1", kAnchorBottomCentre, 26, 10},
      {"0 centred between P0 and P3", 0, 10, 19},
      {"an unknown code centred between P0 and P3", 0x4, 10, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSurface t(32, 64, 48);
    figure_style s = text_style(u"A", c.anchor);
    const std::vector<path_point> p = box(10, 10, 50, 40);
    draw_figure_text(&t.d, p.data(), 4, &s);
    EXPECT_EQ(lit(t), laid(c.x, c.y, u"A"));
    EXPECT_TRUE(t.guard_intact());
  }
}

TEST_F(FigureText, ThreeLinesAtP1MoveByTwoLinesOneAndNone) {
  TestSurface t(32, 64, 64);
  figure_style s = text_style(u"A\\na\\n-", kAnchorBottomRight);
  const std::vector<path_point> p = box(10, 10, 50, 50);
  draw_figure_text(&t.d, p.data(), 4, &s);
  // Each line ends at P1.x; the first lies two lines below P1, the last at P1.
  EXPECT_EQ(lit(t), join(join(laid(43, 10 + 2 * kLine, u"A"), laid(44, 10 + kLine, u"a")), laid(45, 10, u"-")));
}

TEST_F(FigureText, LinesBreakBlanksAndEllipsis) {
  struct Case {
    const char* name;
    std::u16string text;
    int32_t bottom;  // of the box (10, 10)-(50, bottom)
    Pixels expected;
  } cases[] = {
      // Two lines fit: the second is the last and the text goes on.
      {"a text that needs more lines ends the last one with ...", u"AAAA AAAA AAAA", 34,
       join(laid(10, 10 + kLine, u"AAAA "), laid(10, 10, u"AAAA ..."))},
      {"without an explicit break a line's leading blanks are skipped", u"AAAA   AAAA", 50,
       join(laid(10, 10 + kLine, u"AAAA "), laid(10, 10, u"AAAA"))},
      {"after an explicit break they are drawn", u"AAAA\\n  AAAA", 50,
       join(laid(10, 10 + kLine, u"AAAA"), laid(10, 10, u"  AAAA"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSurface t(32, 64, 64);
    figure_style s = text_style(c.text.c_str(), kAnchorBottomLeft);
    const std::vector<path_point> p = box(10, 10, 50, c.bottom);
    draw_figure_text(&t.d, p.data(), 4, &s);
    EXPECT_EQ(lit(t), c.expected);
  }
}

// Where the lit pixels of a surface lie.
struct Extent {
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
};
Extent extent(TestSurface& t) {
  Extent e;
  for (const auto& [x, y] : lit(t))
    e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x), e.y0 = std::min(e.y0, y), e.y1 = std::max(e.y1, y);
  return e;
}

TEST_F(FigureText, AFigureMirroredInXOnlyTurnsItsTextOver) {
  struct Case {
    const char* name;
    int32_t mirror[4];
    bool turned;
  } cases[] = {
      {"mirrored in x", {-1, 1, 1, 1}, true},
      {"mirrored in both", {-1, 1, 1, -1}, false},
      {"not mirrored", {1, 1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSurface t(32, 64, 64);
    figure_style s = text_style(u"AA", kAnchorBottomLeft);
    s.flags |= kStyleGroup;
    std::copy_n(c.mirror, 4, s.mirror);
    const std::vector<path_point> p = box(20, 20, 60, 50);
    draw_figure_text(&t.d, p.data(), 4, &s);
    const Extent e = extent(t);
    ASSERT_LE(e.x0, e.x1);
    if (c.turned) {
      // Turned about the start, which moved by the line's width: left of and above it.
      EXPECT_GE(e.x0, 20);
      EXPECT_LE(e.x1, 20 + 14);
      EXPECT_LT(e.y1, 21);
    } else {
      EXPECT_EQ(lit(t), laid(20, 20, u"AA"));
    }
    EXPECT_EQ(text_origin, nullptr);
  }
}

TEST_F(FigureText, ATurnedLineIsPlacedThroughTheTextOriginOnlyWhileDrawn) {
  TestSurface t(32, 64, 64);
  figure_style s = text_style(u"AAAA", kAnchorBottomLeft);
  // P0 to P1 runs down: the line is turned by 90 degrees.
  const std::vector<path_point> p = {path_point{40 * U, 10 * U}, path_point{40 * U, 60 * U},
                                     path_point{20 * U, 60 * U}, path_point{20 * U, 10 * U}};
  draw_figure_text(&t.d, p.data(), 4, &s);
  const Extent e = extent(t);
  ASSERT_LE(e.x0, e.x1);
  EXPECT_GT(e.y1 - e.y0, 20);  // four glyphs down the column
  EXPECT_LT(e.x1 - e.x0, 8);
  EXPECT_EQ(text_origin, nullptr);
}

TEST_F(FigureText, MeasuringGrowsTheCollectorByTheCellsAndDrawsNothing) {
  TestSurface t(32, 64, 48);
  bounding_box collector{1000, -1000, 1000, -1000};
  t.d.changed_box = &collector;
  figure_style s = text_style(u"AA", kAnchorBottomLeft);
  s.draw_flags = kDrawKeepCollector;
  const std::vector<path_point> p = box(10, 10, 50, 40);
  draw_figure_text(&t.d, p.data(), 4, &s);
  EXPECT_EQ(lit(t), Pixels{});
  EXPECT_EQ(collector.x0, 10);
  EXPECT_EQ(collector.y0, 10);
  EXPECT_GE(collector.x1, 23);
  EXPECT_GE(collector.y1, 21);
  EXPECT_EQ(test_state_flag(kFlagNoCoverageText), 0);
  EXPECT_EQ(test_state_flag(kFlagFigureText), 0);
}

TEST_F(FigureText, AGlowInSlotTwoDrawsNoText) {
  TestSurface t(32, 64, 48);
  figure_style s = text_style(u"AA", kAnchorBottomLeft);
  s.effects[1].kind = 4;
  const std::vector<path_point> p = box(10, 10, 50, 40);
  draw_figure_text(&t.d, p.data(), 4, &s);
  EXPECT_EQ(lit(t), Pixels{});
}

TEST_F(FigureText, DrawingIntoTheShadowRasterStampsPointsByTheBlur) {
  // Effect rasters are 8-bit coverage.
  TestSurface plain(8, 64, 48), stamped(8, 64, 48);
  figure_style s = text_style(u"AA", kAnchorBottomLeft);
  s.text.index = 255;
  s.effects[0].blur = 5;
  const std::vector<path_point> p = box(10, 10, 50, 40);
  draw_figure_text(&plain.d, p.data(), 4, &s);
  s.draw_flags = kDrawIntoSlot1;
  draw_figure_text(&stamped.d, p.data(), 4, &s);
  // The stamp widens every glyph pixel, and is off again afterwards.
  EXPECT_FALSE(plain.changed_pixels() == 0);
  EXPECT_GT(stamped.changed_pixels(), plain.changed_pixels());
  EXPECT_EQ(point_stamp, 0);
}

TEST_F(FigureText, TextsBeyondTheWorkingCopyAndAFailedCopy) {
  // A word far longer than the working copy in the last of two lines.
  std::u16string text = u"A " + std::u16string(40000, u'A') + u" A";
  {
    TestSurface t(32, 64, 48);
    figure_style s = text_style(text.c_str(), kAnchorBottomLeft);
    const std::vector<path_point> p = box(10, 10, 50, 34);
    draw_figure_text(&t.d, p.data(), 4, &s);
    EXPECT_TRUE(lit(t).count({12, 10 + kLine + 5}));  // the first line's "A"
    EXPECT_TRUE(t.guard_intact());
  }
  // Without memory for the copy the last line is left out and the first drawn.
  TestSurface t(32, 64, 48);
  figure_style s = text_style(u"AAAA AAAA AAAA", kAnchorBottomLeft);
  const std::vector<path_point> p = box(10, 10, 50, 34);
  mem_inject_failures(1);
  draw_figure_text(&t.d, p.data(), 4, &s);
  mem_inject_failures(0);
  EXPECT_EQ(lit(t), laid(10, 10 + kLine, u"AAAA "));
  EXPECT_EQ(error_word, kAllocErrorWord);
}

}  // namespace
}  // namespace qe::test
