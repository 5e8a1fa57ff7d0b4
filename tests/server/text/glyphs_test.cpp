// Glyph search, the glyph a character is drawn with and the ink scans.
#include "server/text/glyphs.h"

#include <gtest/gtest.h>

#include <memory>

#include "server/text/font_cache.h"
#include "tests/server/text/qef_writer.h"
#include "tests/server/text/unit_text.h"

namespace qe {
namespace {

using test::picture_glyph;
using test::TestFont;

// A font entry over a parsed test font.
struct LoadedFont {
  explicit LoadedFont(const TestFont& t, const char* path = "/FONTS/Test12.qef") {
    const auto image = test::qef_image(t);
    entry.bitmap = parse_qef_font(image.data(), image.size(), path);
  }
  ~LoadedFont() { free_qef_font(entry.bitmap); }
  LoadedFont(const LoadedFont&) = delete;
  LoadedFont& operator=(const LoadedFont&) = delete;
  const qef_font* font() const { return entry.bitmap; }
  // The code of the glyph record `r` (0 for none).
  uint16_t code_of(const uint8_t* r) const {
    for (int i = 0; i < font()->glyph_count; ++i)
      if (r && qef_glyph_record(font(), i) == r) return font()->codes[i];
    return 0;
  }
  font_entry entry{};
};

TEST(GlyphSearch, FindsEveryCodeOfFontsOfAnySize) {
  for (int n : {1, 2, 3, 4, 5, 8, 9, 31, 64, 100}) {
    TestFont t;
    for (int i = 0; i < n; ++i) t.glyphs.push_back(picture_glyph(static_cast<uint16_t>(0x30 + 3 * i), 4, 0, 0, {"#"}));
    LoadedFont f(t);
    ASSERT_TRUE(f.font());
    for (int i = 0; i < n; ++i) {
      const qe_wchar c = static_cast<qe_wchar>(0x30 + 3 * i);
      EXPECT_EQ(f.code_of(font_search_code(f.font(), c)), c) << n << " glyphs, code " << int(c);
      EXPECT_EQ(font_search_code(f.font(), static_cast<qe_wchar>(c + 1)), nullptr);
    }
    EXPECT_EQ(font_search_code(f.font(), 0x2F), nullptr);
    EXPECT_EQ(font_search_code(f.font(), 0xFFFF), nullptr);
  }
}

TEST(GlyphSearch, EuroAndHyphenSubstitutes) {
  LoadedFont f(test::small_font());
  EXPECT_EQ(f.code_of(font_search_code(f.font(), 0x80)), 0x20AC);
  EXPECT_EQ(f.code_of(font_search_code(f.font(), 0x2010)), u'-');
  EXPECT_EQ(font_search_code(nullptr, u'A'), nullptr);
}

TEST(GlyphLookup, DenseFontsAndQuotationMarks) {
  TestFont t;
  for (uint16_t c = 33; c < 127; ++c) t.glyphs.push_back(picture_glyph(c, 4, 0, 0, {"#"}));
  LoadedFont f(t);
  font_entry* used = nullptr;
  struct Case {
    qe_wchar code;
    bool fallback;
    qe_wchar want;
  };
  const Case cases[] = {
      {u'A', false, u'A'},  {u'~', false, u'~'},   {u' ', true, 0},       {0x1F, true, 0},
      {0x201C, true, u'"'}, {0x201F, true, u'"'},  {0x275E, true, u'"'},  {0x301F, true, u'"'},
      {0x2018, true, u'`'}, {0x2019, true, u'\''}, {0x201C, false, 0},    {0xA0, true, 0},
      {0x3000, true, 0},    {0x303F, true, 0},     {0x2010, false, u'-'},
  };
  for (const auto& c : cases) {
    const qe_wchar text[] = {u'x', c.code, 0};
    EXPECT_EQ(f.code_of(font_lookup_glyph(&f.entry, text, 1, &used, c.fallback)), c.want) << std::hex << int(c.code);
  }
  const qe_wchar text[] = {u'A', 0};
  font_entry empty{};
  EXPECT_EQ(font_lookup_glyph(&empty, text, 0, &used, true), nullptr);
  EXPECT_EQ(font_lookup_glyph(nullptr, text, 0, &used, true), nullptr);
}

TEST(GlyphOrFallback, VietnameseLettersDecompose) {
  LoadedFont f(test::small_font());
  qe_wchar buffer[16] = {u'x', 0};
  glyph_metrics m;
  font_entry* used = nullptr;
  const qe_wchar text[] = {0x1EA4, 0};
  ASSERT_NE(font_glyph_or_fallback(&f.entry, text, 0, &used, &m, buffer, 16), nullptr);
  EXPECT_EQ(m.advance, 7);  // the 'A'
  EXPECT_EQ(m.width, 5);
  EXPECT_EQ(std::u16string(buffer), (std::u16string{u'x', u'A', 0x0302, 0x0301}))
      << test::hex(std::u16string(buffer));
  // One mark; and a full buffer is left alone.
  const qe_wchar dot_below[] = {0x1EA1, 0};
  qe_wchar small[4] = {u'y', u'z', 0};
  ASSERT_NE(font_glyph_or_fallback(&f.entry, dot_below, 0, &used, &m, small, 4), nullptr);
  EXPECT_EQ(std::u16string(small), u"yz");
  qe_wchar parts[3];
  ASSERT_TRUE(vietnamese_decomposition(0x1EF9, parts));
  EXPECT_EQ(std::u16string(parts, 3), (std::u16string{u'y', 0x0303, 0}));
  EXPECT_FALSE(vietnamese_decomposition(0x1E9F, parts));
  EXPECT_FALSE(vietnamese_decomposition(0x1EFA, parts));
}

TEST(GlyphOrFallback, ArabicFormsUseTheirLetter) {
  TestFont t;
  t.glyphs = {picture_glyph(0x0628, 9, 0, 0, {"###"})};  // beh
  LoadedFont f(t);
  glyph_metrics m;
  font_entry* used = nullptr;
  const qe_wchar text[] = {0xFE91, 0};  // initial beh
  ASSERT_NE(font_glyph_or_fallback(&f.entry, text, 0, &used, &m), nullptr);
  EXPECT_EQ(m.advance, 9);
  EXPECT_EQ(m.complex, 1);
  const qe_wchar missing[] = {0x0629, 0};
  m.advance = 5;
  EXPECT_EQ(font_glyph_or_fallback(&f.entry, missing, 0, &used, &m), nullptr);
  EXPECT_EQ(m.advance, 0);
}

TEST(GlyphOrFallback, ShapedFormsAdvances) {
  TestFont t;
  const std::vector<std::string> shape = {"#....", "#..##", "###.#"};  // bottom run: 3 left, 1 right
  for (uint16_t c : {0xE001, 0xE03F, 0xE040, 0xE0D7, 0xE100})
    t.glyphs.push_back(picture_glyph(c, 6, 2, 0, c == 0xE0D7 ? std::vector<std::string>{"..", ".."} : shape));
  LoadedFont f(t);
  struct Case {
    qe_wchar code;
    int advance, x;
  };
  const Case cases[] = {{0xE001, 0, 2}, {0xE03F, 3, 2}, {0xE040, 1, 1 - 5}, {0xE0D7, 0, -2}, {0xE100, 6, 2}};
  for (const auto& c : cases) {
    glyph_metrics m;
    font_entry* used = nullptr;
    const qe_wchar text[] = {c.code, 0};
    ASSERT_NE(font_glyph_or_fallback(&f.entry, text, 0, &used, &m), nullptr) << std::hex << int(c.code);
    EXPECT_EQ(m.advance, c.advance) << std::hex << int(c.code);
    EXPECT_EQ(m.x, c.x) << std::hex << int(c.code);
    EXPECT_EQ(m.complex, 1);
  }
}

TEST(GlyphOrFallback, ComplexScriptFlag) {
  const qe_wchar codes[] = {0x058F, 0x0590, 0x109F, 0x10A0, 0xDFFF, 0xE000, 0xF000, 0xF001, 0xFB00, 0xFB01};
  const int want[] = {0, 1, 1, 0, 0, 1, 1, 0, 0, 1};
  TestFont t;
  for (qe_wchar c : codes) t.glyphs.push_back(picture_glyph(c, 3, 0, 0, {"#"}));
  LoadedFont f(t);
  for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
    glyph_metrics m;
    font_entry* used = nullptr;
    const qe_wchar text[] = {codes[i], 0};
    ASSERT_NE(font_glyph_or_fallback(&f.entry, text, 0, &used, &m), nullptr);
    EXPECT_EQ(m.complex, want[i]) << std::hex << int(codes[i]);
  }
}

TEST(GlyphFirstColumn, Scans) {
  TestFont t;
  t.glyphs = {picture_glyph(u'A', 6, 3, 0, {"..#.", "#...", "..##", "...."})};
  LoadedFont f(t);
  glyph_metrics m;
  const uint8_t* px = decode_qef_glyph(f.font(), qef_glyph_record(f.font(), 0), &m);
  ASSERT_NE(px, nullptr);
  struct Case {
    int mode, want;
  };
  const Case cases[] = {
      {0, 4},          // column 0: row 1 -> bit 4
      {0x40, 4},       // from the bottom: same pixel
      {1, 11},         // last column: row 2 -> bit 11
      {0x41, 11},
      {2, 2 + 3},      // row 0 from the left: column 2 + x
      {0x12, 2 + 3},   // from the right: column 2, its left neighbour is empty
      {4, 0},          // last row has no ink
      {3, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(glyph_first_column(f.font(), m, px, c.mode), c.want) << c.mode;
  // From the right over a run: the column before the hit.
  TestFont r;
  r.glyphs = {picture_glyph(u'A', 6, 1, 0, {"###."})};
  LoadedFont g(r);
  px = decode_qef_glyph(g.font(), qef_glyph_record(g.font(), 0), &m);
  EXPECT_EQ(glyph_first_column(g.font(), m, px, 0x12), 1 + 1);
  EXPECT_EQ(glyph_first_column(g.font(), m, px, 2), 0 + 1);
}

}  // namespace
}  // namespace qe
