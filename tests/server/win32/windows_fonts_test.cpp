// Windows fonts: requests, the faces they give, fall-back faces by script,
// measuring and writing runs, rotated text, and the font file of the server.
#include "server/win32/windows_fonts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <utility>

#include "server/core/server.h"
#include "server/text/font_cache.h"
#include "server/vector/coverage_pixels.h"
#include "server/vector/glyph_strings.h"
#include "server/win32/text_metrics.h"
#include "tests/server/render/window_fixture.h"
#include "tests/server/vector/surface_fixture.h"
#include "tests/server/win32/fon_file.h"

namespace qe::test {
namespace {

const FonFace kRegular{"DeReded12", 8, 12, 10, 400};
const FonFace kBold{"DeRededB12", 8, 12, 10, 700};

const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new InstallDir);

class WindowsFonts : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    clear_font_cache_for_tests();
    server_state().language = 7;  // ideographs are simplified Chinese
  }
  void TearDown() override {
    clear_font_cache_for_tests();
    clear_state_flag(64);
    server_state().language = -1;
    WindowTest::TearDown();
  }
  // Makes a fresh entry of the type current.
  font_entry* current(int height, int32_t type, const char16_t* face = nullptr) {
    font_entry* e = create_gdi_font(height, type, face);
    if (!e) return nullptr;
    add_cached_font(e);
    select_font_entry(e, height, type);
    return e;
  }
  // Server points of the window that are not white.
  std::set<std::pair<int, int>> lit(int32_t x, int32_t y, int32_t w, int32_t h) {
    std::set<std::pair<int, int>> out;
    for (int32_t j = y; j < y + h; ++j)
      for (int32_t i = x; i < x + w; ++i)
        if (pixel(i, j) != white_) out.insert({i, j});
    return out;
  }
  // Where the pattern face lights "text" with its top-left corner at server
  // (x, y) of the window (rows counting down from y).
  static std::set<std::pair<int, int>> pattern(const FonFace& f, const std::u16string& text, int x, int y) {
    std::set<std::pair<int, int>> out;
    for (size_t i = 0; i < text.size(); ++i)
      for (int row = 0; row < f.height; ++row)
        for (int col = 0; col < f.width; ++col)
          if (fon_row(f, text[i], row) & (0x80 >> col)) out.insert({x + int(i) * f.width + col, y - row});
    return out;
  }
};

TEST_F(WindowsFonts, RequestsNameTheirFacesHeightsAndWeights) {
  platform::FontRequest lf;
  struct Case {
    int32_t type;
    const char* face;
    platform::Pitch pitch;
    int32_t weight;
  } cases[] = {
      {8, "Times New Roman", platform::Pitch::Default, 400},
      {16 | kFontBold, "Arial", platform::Pitch::Default, 700},
      {24, "MS Sans Serif", platform::Pitch::Default, 400},
      {32, "Courier New", platform::Pitch::Fixed, 400},
      {40, "Symbol", platform::Pitch::Default, 400},
      {56, "Times New Roman", platform::Pitch::Default, 400},
      {48, "Arial", platform::Pitch::Default, 400},      // no interface font known
      {13 << 4, "Tahoma", platform::Pitch::Default, 400}, // beyond the face table's rows
  };
  for (const Case& c : cases) {
    build_logfont(&lf, nullptr, 14, c.type);
    EXPECT_EQ(lf.face, c.face) << c.type;
    EXPECT_EQ(lf.pitch, c.pitch) << c.type;
    EXPECT_EQ(lf.weight, c.weight) << c.type;
    EXPECT_EQ(lf.height, -14) << c.type;
  }
  for (auto [height, width] : {std::pair{10, 7}, {12, 8}, {16, 9}, {20, 13}}) {
    build_logfont(&lf, nullptr, height, kFontBold);
    EXPECT_EQ(lf.face, "DeRededB" + std::to_string(height));
    EXPECT_EQ(lf.weight, 700);
    EXPECT_EQ(lf.width, width);
    EXPECT_EQ(lf.height, -height);
  }
  build_logfont(&lf, nullptr, 12, kFontItalic);
  EXPECT_EQ(lf.face, "DeReded12");
  EXPECT_TRUE(lf.italic);
  EXPECT_EQ(lf.pitch, platform::Pitch::Fixed);
  build_logfont(&lf, u"ArialBlack", 12, 0);
  EXPECT_EQ(lf.weight, 900);
  build_logfont(&lf, u"SimSun", 12, 0);
  EXPECT_EQ(lf.charset, platform::kGb2312Charset);
  build_logfont(&lf, u"MS Mincho", 12, 0);
  EXPECT_EQ(lf.charset, platform::kShiftJisCharset);
  build_logfont(&lf, u"DeRededB12", 12, 0);  // an exact face keeps its listing
  EXPECT_EQ(lf.weight, 700);
}

TEST_F(WindowsFonts, FamiliesAreMetByThePlatformsFaces) {
  font_entry* times = current(14, 8);
  ASSERT_NE(times, nullptr);
  EXPECT_EQ(font_of(times->windows->handle)->face(), "Liberation Serif");
  EXPECT_EQ(times->windows->flags & kGdiFontSerif, 0);
  font_entry* serif = current(14, 0, u"DejaVu Serif");
  ASSERT_NE(serif, nullptr);
  EXPECT_EQ(serif->windows->flags & kGdiFontSerif, kGdiFontSerif);
  EXPECT_EQ(std::u16string(serif->name), u"DejaVu Serif");
  font_entry* courier = current(14, 32);
  ASSERT_NE(courier, nullptr);
  EXPECT_EQ(font_of(courier->windows->handle)->face(), "Liberation Mono");
  EXPECT_EQ(courier->windows->metrics.pitch_and_family & platform::kPitchVariable, 0);
  // The font state follows the entry made current.
  EXPECT_EQ(font_state().line_height, courier->windows->metrics.height);
  EXPECT_EQ(font_state().char_width, courier->windows->metrics.ave_char_width);
}

TEST_F(WindowsFonts, TheServersFaceFileGivesTheDeRededFaces) {
  font_entry* bold = current(12, kFontBold);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->windows->face, "DeRededB12");
  EXPECT_EQ(font_of(bold->windows->handle)->face(), "DeRededB12");
  EXPECT_EQ(bold->windows->metrics.weight, 700);
  EXPECT_EQ(bitmap_font_count(), 1);
  EXPECT_EQ(std::u16string(bold->name), u"DeRededB12");
}

TEST_F(WindowsFonts, HelloLightsExactlyTheFacesGlyphBits) {
  ASSERT_NE(current(12, 0), nullptr);
  set_text_style(-1, -1, 12, -1);
  const int32_t w = gdi_text_out(10, 100, u"Hello");
  EXPECT_EQ(w, 40);
  const auto got = lit(0, 80, 70, 30);
  EXPECT_EQ(got, pattern(kRegular, u"Hello", 10, 100));
  ASSERT_FALSE(got.empty());
  const int32_t ink = pixel(got.begin()->first, got.begin()->second);
  fill_area(0, 0, 10, 10, 12);
  EXPECT_EQ(ink, pixel(5, 5));  // the text colour itself

  // A Windows face handed to the glyph strings goes the same way.
  fill_area(0, 0, kW, kH, white_);
  draw_glyph_string(10, 100, u"Hello");
  EXPECT_EQ(lit(0, 80, 70, 30), got);
}

TEST_F(WindowsFonts, RotatedTextWithoutRotationLightsTheSamePixels) {
  ASSERT_NE(current(12, 0), nullptr);
  set_text_style(-1, -1, 0x00FF00, -1);
  TestSurface s(32, 80, 30);
  EXPECT_EQ(draw_rotated_text(&s.d, 3, 4, u"Hello"), 40);
  std::set<std::pair<int, int>> got;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x)
      if (s.px32(x, y) & 0xFFFFFF) got.insert({x, -y});
  EXPECT_EQ(got, pattern(kRegular, u"Hello", 3, -4));
  // The glyph strings hand a Windows face to it on a surface.
  TestSurface t(32, 80, 30);
  vector_target = &t.d;
  draw_glyph_string(3, 4, u"Hello");
  vector_target = nullptr;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) EXPECT_EQ(t.px32(x, y), s.px32(x, y)) << x << "," << y;
}

TEST_F(WindowsFonts, RotatedTextTurnsAboutTheTextOrigin) {
  ASSERT_NE(current(12, 0), nullptr);
  set_text_style(-1, -1, 0x00FF00, -1);
  auto lit_box = [](TestSurface& s, int* n) {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    *n = 0;
    for (int y = 0; y < s.d.height; ++y)
      for (int x = 0; x < s.d.width; ++x)
        if (s.px32(x, y) & 0xFFFFFF) ++*n, x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    return std::pair{x1 - x0 + 1, y1 - y0 + 1};
  };
  TestSurface flat(32, 100, 100);
  draw_rotated_text(&flat.d, 40, 40, u"Hello");
  int flat_count = 0;
  const auto flat_box = lit_box(flat, &flat_count);
  TestSurface turned(32, 100, 100);
  const rotation_record quarter{90000, 50 * 256, 50 * 256};
  text_origin = &quarter;
  EXPECT_EQ(draw_rotated_text(&turned.d, 40, 40, u"Hello"), 40);
  text_origin = nullptr;
  int turned_count = 0;
  const auto turned_box = lit_box(turned, &turned_count);
  EXPECT_EQ(turned_count, flat_count);
  EXPECT_EQ(turned_box.first, flat_box.second);
  EXPECT_EQ(turned_box.second, flat_box.first);
}

TEST_F(WindowsFonts, XorTextTakesTheInverseTextValue) {
  ASSERT_NE(current(12, 0), nullptr);
  fill_area(150, 120, 4, 4, 12 ^ 0xF0);
  const int32_t inverse = pixel(151, 121);
  fill_area(150, 120, 4, 4, white_);
  set_text_style(-1, -1, 12, -1);
  const int32_t saved = xor_colour;
  xor_colour = 0xF0;
  set_state_flag(64);
  gdi_text_out(10, 100, u"H");
  clear_state_flag(64);
  xor_colour = saved;
  const auto got = lit(0, 80, 30, 30);
  ASSERT_FALSE(got.empty());
  for (const auto& [x, y] : got) EXPECT_EQ(pixel(x, y), inverse);
  EXPECT_EQ(font_state().text_colour, 12);  // the text colour comes back
}

TEST_F(WindowsFonts, InlineCodesAndQuotesMeasureAsTheirText) {
  ASSERT_NE(current(16, 16), nullptr);
  const int32_t plain = text_width(u"ab");
  EXPECT_GT(plain, 0);
  const qe_wchar coded[] = {u'a', 0xFFFF, u' ', u'x', 1, u'b', 0};  // keeps the font
  EXPECT_EQ(text_width(coded), plain);
  EXPECT_EQ(gdi_text_out(10, 100, coded), plain);
  EXPECT_EQ(text_width(u"\u201Ca\u201D"), text_width(u"\"a\""));
  const qe_wchar cut[] = {u'a', u'b', 0xFFFF, u' ', 0};  // a code cut off by the end
  EXPECT_EQ(text_width(cut), plain);
  EXPECT_EQ(gdi_text_out(10, 100, cut), plain);
  EXPECT_EQ(text_width(nullptr), 0);
  EXPECT_EQ(gdi_text_out(10, 100, nullptr), 0);
}

TEST_F(WindowsFonts, LatinAndIdeographsGoInTwoRunsOnOneBaseline) {
  font_entry* arial = current(16, 16);
  ASSERT_NE(arial, nullptr);
  const std::u16string mixed = u"ab\u4E2D";
  font_entry* cjk = find_fallback_font(arial, 16, 0, u"\u4E2D");
  ASSERT_NE(cjk, nullptr);
  ASSERT_NE(cjk, arial);
  EXPECT_EQ(font_of(cjk->windows->handle)->face(), "WenQuanYi Micro Hei");
  EXPECT_EQ(find_fallback_font(arial, 16, 0, u"a"), arial);

  int32_t latin = 0, ideograph = 0;
  measure_run(arial, u"ab", 2, &latin);
  measure_run(cjk, u"\u4E2D", 1, &ideograph);
  EXPECT_EQ(text_width(reinterpret_cast<const qe_wchar*>(mixed.c_str())), latin + ideograph);
  EXPECT_EQ(gdi_text_out(10, 100, reinterpret_cast<const qe_wchar*>(mixed.c_str())), latin + ideograph);
  const auto together = lit(0, 60, 80, 60);

  // The same runs written one by one, the ideograph's baseline on the Latin one.
  fill_area(0, 0, kW, kH, white_);
  select_font_entry(arial, 16, 16);
  gdi_text_out(10, 100, u"ab");
  const int32_t shift = arial->windows->metrics.ascent - cjk->windows->metrics.ascent;
  select_font_entry(cjk, 16, 0);
  gdi_text_out(10 + latin, 100 - shift, u"\u4E2D");
  EXPECT_EQ(lit(0, 60, 80, 60), together);
  EXPECT_FALSE(together.empty());
}

TEST_F(WindowsFonts, MetricsOfWindowsFonts) {
  int32_t width = 0, line = 0;
  font_metrics m{};
  ASSERT_EQ(get_font_metrics(14, 32, &width, &line, &m), 0);
  ASSERT_NE(font_state().entry->windows, nullptr);
  const platform::TextMetrics& tm = font_state().entry->windows->metrics;
  EXPECT_EQ(width, tm.ave_char_width);
  EXPECT_EQ(line, tm.height);
  EXPECT_EQ(m.height, tm.height);
  EXPECT_EQ(m.widths[0], 0);
  EXPECT_EQ(m.widths['W'], tm.ave_char_width);  // fixed pitch
  EXPECT_EQ(m.style & 0x80, 0);
  EXPECT_EQ(m.last, 255);
  // Heights beyond every face meet nothing.
  EXPECT_EQ(get_font_metrics(100000, 16, &width, &line, nullptr), -1);
}

TEST_F(WindowsFonts, LongTextsAndLongRuns) {
  ASSERT_NE(current(12, 0), nullptr);
  std::u16string text(1500, u'A');
  for (size_t i = 100; i + 4 < text.size(); i += 300) text.replace(i, 4, u"\xFFFF x\x0001");
  const int32_t w = text_width(reinterpret_cast<const qe_wchar*>(text.c_str()));
  EXPECT_EQ(w, 8 * int32_t(1500 - 4 * 5));
  EXPECT_EQ(gdi_text_out(-5000, 100, reinterpret_cast<const qe_wchar*>(text.c_str())), w);
}

TEST_F(WindowsFonts, AMissingFaceFileIsReportedAndTextStillDraws) {
  remove_bitmap_font_file();
  const std::string away = InstallDir::fon() + ".away";
  ASSERT_EQ(std::rename(InstallDir::fon().c_str(), away.c_str()), 0);
  testing::internal::CaptureStderr();
  font_entry* e = current(12, 0);
  const std::string said = testing::internal::GetCapturedStderr();
  std::rename(away.c_str(), InstallDir::fon().c_str());
  remove_bitmap_font_file();
  EXPECT_NE(said.find("Sarvint9: AddFontResource(" + InstallDir::fon() + ") failed"), std::string::npos) << said;
  ASSERT_NE(e, nullptr);
  EXPECT_GT(gdi_text_out(10, 100, u"Hello"), 0);
  EXPECT_FALSE(lit(0, 80, 70, 30).empty());
}

TEST_F(WindowsFonts, ClosingTheDisplayRemovesTheFileAndTheFonts) {
  ASSERT_NE(current(12, 0), nullptr);
  auto listed = [] {
    for (const auto& f : platform::font_families())
      if (f.name == "DeReded12") return true;
    return false;
  };
  EXPECT_TRUE(listed());
  EXPECT_EQ(close_display(), 1);
  EXPECT_EQ(bitmap_font_count(), 0);
  EXPECT_FALSE(listed());
  EXPECT_EQ(font_cache_count(), 0);
  EXPECT_EQ(font_state().entry, nullptr);
}

}  // namespace
}  // namespace qe::test

namespace qe::test {
namespace {

// The installation's face file as the build makes it.
TEST(SarvintFon, TheBuiltFileHoldsEveryDeRededFace) {
  const std::string path = std::string(QE_BINARY_DIR) + "/FONTS/Sarvint9.fon";
  ASSERT_GT(platform::font_add_file(path), 0);
  struct Case {
    int height;
    bool bold;
    int width;
  } cases[] = {{8, false, 5},  {10, false, 6}, {12, false, 6}, {14, false, 7}, {16, false, 8}, {20, false, 10},
               {8, true, 6},   {10, true, 7},  {12, true, 8},  {14, true, 7},  {16, true, 9},  {20, true, 13}};
  for (const Case& c : cases) {
    platform::FontRequest lf;
    build_logfont(&lf, nullptr, c.height, c.bold ? kFontBold : 0);
    const auto font = platform::Font::create(lf);
    ASSERT_NE(font, nullptr) << lf.face;
    EXPECT_EQ(font->face(), lf.face);
    EXPECT_EQ(font->metrics().height, c.height) << lf.face;
    EXPECT_EQ(font->metrics().ave_char_width, c.width) << lf.face;
    EXPECT_EQ(font->metrics().weight, c.bold ? 700 : 400) << lf.face;
    EXPECT_NE(font->coverage_mask(u"H").alpha, nullptr) << lf.face;
    EXPECT_EQ(font->text_extent(u"Hello").w, 5 * c.width) << lf.face;
  }
  EXPECT_TRUE(platform::font_remove_file(path));
}

}  // namespace
}  // namespace qe::test
