// Text boxes and shortening with "...", measured in a DeReded face whose
// characters are all 8 pixels wide and 12 high.
#include "server/render/text_boxes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/core/design_colors.h"
#include "server/core/server.h"
#include "server/forms/standin_forms.h"
#include "server/render/shorten_text.h"
#include "server/text/font_cache.h"
#include "server/text/text_output.h"
#include "server/win32/text_metrics.h"
#include "server/win32/windows_fonts.h"
#include "tests/server/render/window_fixture.h"
#include "tests/server/vector/surface_fixture.h"
#include "tests/server/win32/fon_file.h"

namespace qe::test {
namespace {

const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new InstallDir);
const FonFace kFace{"DeReded12", 8, 12, 10, 400};

class TextBoxes : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    clear_font_cache_for_tests();
    server_state().language = 7;
    font_entry* e = create_gdi_font(12, 0, nullptr);
    ASSERT_NE(e, nullptr);
    add_cached_font(e);
    select_font_entry(e, 12, 0);
    ASSERT_EQ(text_width(u"ABCD"), 32);
  }
  void TearDown() override {
    clear_state_flag(101);
    clear_font_cache_for_tests();
    server_state().language = -1;
    WindowTest::TearDown();
  }
  static std::u16string shortened(std::u16string text, int32_t width) {
    EXPECT_EQ(shorten_text(reinterpret_cast<qe_wchar*>(text.data()), width), 0);
    return std::u16string(text.c_str());
  }
  std::set<std::pair<int, int>> lit(int32_t x, int32_t y, int32_t w, int32_t h) {
    std::set<std::pair<int, int>> out;
    for (int32_t j = y; j < y + h; ++j)
      for (int32_t i = x; i < x + w; ++i)
        if (pixel(i, j) != white_) out.insert({i, j});
    return out;
  }
  // Where the face lights `text` with its top-left corner at (x, y).
  static void add_pattern(std::set<std::pair<int, int>>* out, const std::u16string& text, int x, int y) {
    for (size_t i = 0; i < text.size(); ++i)
      for (int row = 0; row < kFace.height; ++row)
        for (int col = 0; col < kFace.width; ++col)
          if (fon_row(kFace, text[i], row) & (0x80 >> col)) out->insert({x + int(i) * 8 + col, y - row});
  }
};

TEST_F(TextBoxes, PathsLoseTheirMiddleFirst) {
  const std::u16string path = u"C:/data/projects/panel/main.rsc";  // 248 pixels
  EXPECT_EQ(shortened(path, 248), path);
  EXPECT_EQ(shortened(path, 240), u"C:/.../projects/panel/main.rsc");
  EXPECT_EQ(shortened(path, 200), u"C:/.../panel/main.rsc");
  EXPECT_EQ(shortened(path, 130), u"C:/.../main.rsc");
  const std::u16string end = shortened(path, 100);  // no middle fits: the end goes
  EXPECT_EQ(end, u"C:/data/p...");
  // The separator stays on both sides of the "...".
  EXPECT_EQ(shortened(u"file.name.ext", 96), u"file.....ext");
}

TEST_F(TextBoxes, TextsThatAreNoPathsLoseTheirEnd) {
  for (const std::u16string text : {u"a/../b/c/d/e", u"a/b/c/\"d\"/e", u"a/b\tc/d/e/f"}) {
    const std::u16string got = shortened(text, 64);
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got.substr(got.size() - 3), u"...") << std::string(got.begin(), got.end());
    EXPECT_EQ(text.compare(0, got.size() - 3, got, 0, got.size() - 3), 0);
  }
  EXPECT_EQ(shortened(u"ABCDE", 32), u"ABCD");  // fewer than three units gone: no "..."
  EXPECT_EQ(shortened(u"ABCD     ", 32), u"ABCD");  // only spaces after the cut
  set_state_flag(101);
  EXPECT_EQ(shortened(u"ABCD     ", 32), u"A...");
  // Far too wide: cut by halves first, the same result.
  std::u16string longer(400, u'W');
  EXPECT_EQ(shortened(longer, 64), u"WWWWW...");
}

TEST_F(TextBoxes, InlineIconsAndCodesAreNeverCut) {
  const std::u16string icon = {4, 1, 1, 1, 1, 1, 1, 1};
  const std::u16string text = u"AB" + icon + u"CDEFGH";  // 16 + 16 + 48 pixels
  for (int32_t width = 0; width < 80; width += 4) {
    const std::u16string got = shortened(text, width);
    const size_t at = got.find(char16_t(4));
    if (at != std::u16string::npos) {
      EXPECT_EQ(got.substr(at, 8), icon) << width;
    }
    EXPECT_LE(text_width(reinterpret_cast<const qe_wchar*>(got.c_str())), std::max(width, 0)) << width;
  }
  const std::u16string cut = u"ABCDEFGH\xFFFF 1";  // a code reaching past the end ends the text
  EXPECT_EQ(shortened(cut, 64), cut);  // it fits as it is
  EXPECT_EQ(shortened(cut, 56), u"ABCDEFG");
}

TEST_F(TextBoxes, LinesBreakAtEscapesBlanksAndIdeographs) {
  int32_t n = 0, w = 0;
  const qe_wchar* t = u"AB\\nCD";
  ASSERT_EQ(next_text_line(t, &n, 200, &w, 0), t);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(count_newline_escapes(t), 1);
  int32_t widest = 0, total = 0, most = 0, lines = 0;
  measure_text_lines(t, 200, 100, &widest, &total, &most, &lines);
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(widest, 16);
  EXPECT_EQ(total, 24);

  EXPECT_EQ(next_text_line(u"ABCDEFGH", &n, 30, &w, 0) != nullptr, true);
  EXPECT_EQ(n, 8);  // one word: one line that overflows
  next_text_line(u"ABC DEF GHI", &n, 60, &w, 0);
  EXPECT_EQ(n, 4);  // "ABC DEF " with its blank would be 64 wide
  next_text_line(u"ABC DEF GHI", &n, 65, &w, 0);
  EXPECT_EQ(n, 8);
  next_text_line(u"   ABC DEF", &n, 40, &w, 1);
  EXPECT_EQ(n, 6);  // leading blanks count

  const std::u16string japanese = u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3067\u3059";
  const int32_t one = measure_text(reinterpret_cast<const qe_wchar*>(japanese.c_str()), 1, 1);
  ASSERT_GT(one, 0);
  next_text_line(reinterpret_cast<const qe_wchar*>(japanese.c_str()), &n, 3 * one + 1, &w, 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(w, 3 * one);

  EXPECT_EQ(is_blank_text(u"   "), 1);
  EXPECT_EQ(is_blank_text(u" a "), 0);
  set_state_flag(101);
  EXPECT_EQ(is_blank_text(u"   "), 0);
}

TEST_F(TextBoxes, LinesAreDrawnOneBelowTheOther) {
  draw_text_lines(10, 40, 100, 40, 0, 0, u"AB\\nCD", 0, 0, 0, kAlignTop);
  std::set<std::pair<int, int>> want;
  add_pattern(&want, u"AB", 11, 79);
  add_pattern(&want, u"CD", 11, 67);
  EXPECT_EQ(lit(0, 30, 130, 60), want);
}

// Each line is placed by its own width; a last line cut short by its
// shortened width.
TEST_F(TextBoxes, AlignedLinesArePlacedByTheirOwnWidths) {
  const std::u16string cut = shortened(u"IJKLMNOP QRSTUVWX", 100);
  ASSERT_NE(cut, u"IJKLMNOP QRSTUVWX");
  const int32_t cut_x = 108 - text_width(reinterpret_cast<const qe_wchar*>(cut.c_str()));
  struct Case {
    const char16_t* text;
    int32_t h, alignment;
    std::vector<std::pair<std::u16string, int>> lines;  // each line and its left end, top line first
  };
  const Case cases[] = {
      {u"AB\\nCDEF", 40, kAlignRight | kAlignTop, {{u"AB", 92}, {u"CDEF", 76}}},
      {u"AB\\nCDEF", 40, kAlignCentre | kAlignTop, {{u"AB", 51}, {u"CDEF", 43}}},
      {u"ABCDEFGH IJKLMNOP QRSTUVWX", 26, kAlignRight | kAlignTop, {{u"ABCDEFGH ", 36}, {cut, cut_x}}},
  };
  for (const Case& c : cases) {
    fill_area(0, 0, kW, kH, white_);
    draw_text_lines(10, 40, 100, c.h, 0, 0, reinterpret_cast<const qe_wchar*>(c.text), 0, 0, 0, c.alignment);
    std::set<std::pair<int, int>> want;
    int y = 40 + c.h - 1;
    for (const auto& [line, x] : c.lines) {
      add_pattern(&want, line, x, y);
      y -= 12;
    }
    EXPECT_EQ(lit(0, 30, 130, 60), want) << "case " << &c - cases;
  }
}

TEST_F(TextBoxes, AOneLineBoxShowsItsFirstLineShortened) {
  draw_text_lines(10, 40, 60, 14, 0, 0, u"ABC DEF GHI", 0, 0, 0, kAlignTop);
  std::set<std::pair<int, int>> want;
  add_pattern(&want, u"ABC ...", 11, 53);
  EXPECT_EQ(lit(0, 30, 80, 30), want);
}

TEST_F(TextBoxes, AColourSampleIsABoxInTheDigitsColour) {
  const qe_wchar sample[] = {0xFFFF, u'x', u'9', u'x', u' ', u' ', 0};
  fill_area(150, 120, 4, 4, 9);
  fill_area(160, 120, 4, 4, 0);
  const int32_t nine = pixel(151, 121), zero = pixel(161, 121);
  draw_text_lines(10, 10, 60, 30, 0, 0, sample, 0, 0, 0, 0);
  EXPECT_EQ(pixel(16, 14), zero);        // the outline's corner
  EXPECT_EQ(pixel(16 + 47, 14 + 21), zero);
  EXPECT_EQ(pixel(17, 15), nine);         // inside
  EXPECT_EQ(pixel(15, 14), white_);       // 6 in
  EXPECT_EQ(pixel(16, 13), white_);       // 4 up
  EXPECT_EQ(pixel(16 + 48, 14 + 10), white_);  // 12 narrower
}

TEST_F(TextBoxes, RaisedAndSunkenBoxesTakeTheFacesShades) {
  fill_area(150, 120, 4, 4, 79);
  fill_area(160, 120, 4, 4, 35);
  const int32_t highlight = pixel(151, 121), face = pixel(161, 121);
  auto mean = [](int32_t p) { return ((p >> 24 & 0xFF) + (p >> 16 & 0xFF) + (p >> 8 & 0xFF)) / 3; };
  const text_box_frame raised{2, 1, {0, 0}};
  draw_text_box(10, 10, 40, 20, &raised, 35, u"", 0, 0, 0);
  EXPECT_EQ(pixel(20, 29), highlight);  // top row light
  EXPECT_EQ(pixel(30, 20), face);       // inside
  EXPECT_LT(mean(pixel(20, 10)), mean(face));  // bottom row dark
  const text_box_frame sunken{2, 1, {0, 0}};
  draw_text_box(60, 10, 40, 20, &sunken, 35, u"", 5, 0, 0);  // mode 5 swaps the shades
  EXPECT_EQ(pixel(70, 10), highlight);
  EXPECT_LT(mean(pixel(70, 29)), mean(face));
}

TEST_F(TextBoxes, EveryFrameKindStaysInsideItsBox) {
  for (int32_t kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 19, 25}) {
    for (int32_t rings : {0, 1, 3}) {
      fill_area(0, 0, kW, kH, white_);
      const text_box_frame frame{kind, rings, {0, 0}};
      draw_text_box(20, 20, 90, 40, &frame, 35, u"AB\\nCD", 0, 0, 0);
      EXPECT_GT(drawn_in(20, 20, 90, 40), 0) << kind << "/" << rings;
      EXPECT_EQ(drawn_in(0, 0, kW, 20) + drawn_in(0, 60, kW, kH - 60) + drawn_in(0, 20, 20, 40) +
                    drawn_in(110, 20, kW - 110, 40),
                0)
          << kind << "/" << rings;
    }
  }
}

TEST_F(TextBoxes, PlatesAreDrawnOnlyIntoDisplays) {
  set_state_flag(180);
  draw_text_lines(10, 40, 100, 40, 0, 0, u"AB", 0, 0, 0, kAlignTop);
  clear_state_flag(180);
  EXPECT_EQ(drawn_in(0, 30, 130, 60), 0);
  EXPECT_FALSE(test_state_flag(70));
}

TEST_F(TextBoxes, APlateIsDrawnIntoADisplay) {
  TestSurface s(32, 120, 60);
  s.fill32(0xFFFFFFFF);
  cur_shadow_display = &s.d;
  drawing_state().fill_color = packed(255, 0, 0);
  draw_text_plate(20, 30, u"AB");
  cur_shadow_display = nullptr;
  int plate = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) plate += (s.px32(x, y) & 0xFFFFFF) == 0xFF0000;
  EXPECT_GT(plate, 0);
  EXPECT_LE(plate, 28 * 18);  // (16 + 12) x (12 + 6) at most
  EXPECT_FALSE(test_state_flag(70));
}

TEST_F(TextBoxes, APlateHasRoundedCorners) {
  TestSurface s(32, 120, 60);
  s.fill32(0xFFFFFFFF);
  cur_shadow_display = &s.d;
  drawing_state().fill_color = packed(255, 0, 0);
  draw_text_plate(20, 30, u"AB");
  cur_shadow_display = nullptr;
  // The plate: 28 x 18 from (14, 13), the text's 16 pixels and 6 on each side.
  const auto red = [&](int x, int y) { return (s.px32(x, y) & 0xFFFFFF) == 0xFF0000; };
  for (auto [x, y] : {std::pair{14, 13}, {41, 13}, {14, 30}, {41, 30}}) EXPECT_FALSE(red(x, y)) << x << "," << y;
  for (int y = 18; y < 26; ++y) {
    EXPECT_TRUE(red(14, y)) << y;
    EXPECT_TRUE(red(41, y)) << y;
  }
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x)
      if (x < 14 || x > 41 || y < 13 || y > 30) ASSERT_FALSE(red(x, y)) << x << "," << y;
}

TEST_F(TextBoxes, FramedBoxesDrawTheirTextInside) {
  const text_box_frame frame{0, 1, {0, 0}};
  draw_text_box(10, 10, 80, 30, &frame, 15, u"AB", 0, 0, 0);
  const auto plain = lit(0, 0, 100, 50);
  // With the focus the lines get a dotted marking: pixels of their own, never
  // two side by side.
  fill_area(0, 0, kW, kH, white_);
  const int32_t focus_width = design_state().settings.focus_style;
  design_state().settings.focus_style = 1;
  draw_text_box(10, 10, 80, 30, &frame, 15, u"AB", 0, 0x600, 0);
  design_state().settings.focus_style = focus_width;
  std::set<std::pair<int, int>> dots;
  for (const auto& p : lit(0, 0, 100, 50))
    if (!plain.count(p)) dots.insert(p);
  EXPECT_GT(dots.size(), 4u);
  for (const auto& [x, y] : dots) EXPECT_FALSE(dots.count({x + 1, y})) << x << "," << y;
  // A design without focus width, and the states that draw no marking: none.
  for (int32_t flag : {-1, 158, 286}) {
    SCOPED_TRACE(flag);
    fill_area(0, 0, kW, kH, white_);
    if (flag > 0) set_state_flag(flag);
    design_state().settings.focus_style = flag > 0 ? 1 : 0;
    draw_text_box(10, 10, 80, 30, &frame, 15, u"AB", 0, 0x600, 0);
    if (flag > 0) clear_state_flag(flag);
    EXPECT_EQ(lit(0, 0, 100, 50), plain);
  }
  design_state().settings.focus_style = focus_width;
  fill_area(0, 0, kW, kH, white_);
  draw_text_box(10, 10, 80, 30, &frame, 15, u"AB", 0, 0x600, 0);
  EXPECT_NE(pixel(10, 10), white_);  // the ring
  EXPECT_GT(drawn_in(12, 12, 70, 26), 0);
  const text_box_frame none{0, 0, {0, 0}};
  fill_area(0, 0, kW, kH, white_);
  draw_text_box(10, 10, 80, 30, &none, -2, u"", 0, 0, 0);  // see-through, no frame, no text
  EXPECT_EQ(drawn_in(0, 0, 100, 50), 0);
}

}  // namespace
}  // namespace qe::test
