// Glyph strings of bitmap fonts drawn into software surfaces: placement,
// advances, clipping, slant, grey glyphs and batches of coverage records.
#include "server/vector/glyph_strings.h"

#include <string>

#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/text/font_cache.h"
#include "tests/server/text/qef_writer.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

constexpr uint32_t kInk = 0xC8640000;  // rgb(200, 100, 0)

// A font entry over a parsed test font, made current with the text colour kInk.
struct CurrentFont {
  explicit CurrentFont(const TestFont& t, int32_t type = 0) {
    const auto image = qef_image(t);
    const std::string path = "/FONTS/Test" + std::to_string(t.nominal_height) + ".qef";
    entry.bitmap = parse_qef_font(image.data(), image.size(), path.c_str());
    saved = font_state();
    font_state().entry = &entry;
    font_state().type = type;
    font_state().text_colour = int32_t(kInk);
  }
  ~CurrentFont() {
    font_state() = saved;
    free_qef_font(entry.bitmap);
  }
  CurrentFont(const CurrentFont&) = delete;
  CurrentFont& operator=(const CurrentFont&) = delete;
  font_entry entry{};
  FontState saved;
};

class GlyphStrings : public RasterTest {
 protected:
  void TearDown() override {
    vector_target = nullptr;
    cur_shadow_display = nullptr;
    override_text_colour = 0;
    RasterTest::TearDown();
  }
};

// Pixels of `rows` ('#' lit) with their top-left corner at (x, y).
Pixels picture(int32_t x, int32_t y, const std::vector<std::string>& rows) {
  Pixels p;
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (rows[r][c] == '#') p.insert({x + int32_t(c), y + int32_t(r)});
  return p;
}

Pixels join(Pixels a, const Pixels& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// Small font: ascent 9, so the baseline row of a line at y is y + 8. 'A' is 5 x
// 4 on the baseline (advance 7), 'a' 3 x 3 (advance 6), '-' 3 x 1 three rows
// above the baseline one column in (advance 5), space advance 4.
const std::vector<std::string> kA = {"..#..", ".#.#.", "#####", "#...#"};
const std::vector<std::string> ka = {"###", "#.#", "###"};

TEST_F(GlyphStrings, PlacesGlyphsOneAfterAnother) {
  struct Case {
    const char* name;
    std::u16string text;
    int32_t x, y;
    int32_t type;  // font type bits (4 = slanted)
    Pixels expected;
  } cases[] = {
      {"one glyph sits on the baseline", u"A", 1, 2, 0, picture(1, 7, kA)},
      {"proportional advance", u"aA", 0, 0, 0, join(picture(0, 6, ka), picture(6, 5, kA))},
      {"offsets move the box up and right", u"-", 0, 0, 0, picture(1, 5, {"###"})},
      {"a space advances without ink", u" -", 0, 0, 0, picture(5, 5, {"###"})},
      {"a missing character is a box of a quarter cell", u"Z-", 0, 0, 0,
       join(block(0, 1, 0, 10), picture(4, 5, {"###"}))},
      {"slant shifts rows by a third of their height", u"A", 1, 2, 4,
       picture(1, 7, {"...#.", ".#.#.", "#####", "#...#"})},
      {"slant leaves glyphs under four rows upright", u"a", 0, 0, 4, picture(0, 6, ka)},
      {"ideographic space in a proportional font takes the cell height", u"\u3000-", 0, 0, 0, picture(13, 5, {"###"})},
      {"half ideographic space", u"\u303F-", 0, 0, 0, picture(7, 5, {"###"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentFont font(small_font(), c.type);
    TestSurface s(32, 24, 16);
    vector_target = &s.d;
    draw_glyph_string(c.x, c.y, c.text.c_str());
    EXPECT_EQ(lit(s), c.expected);
    const auto [px, py] = *c.expected.begin();
    EXPECT_EQ(s.px32(px, py), bgra(200, 100, 0, 255));
    EXPECT_TRUE(s.guard_intact());
  }
}

TEST_F(GlyphStrings, FixedWidthFontsAdvanceByTheAverage) {
  struct Case {
    const char* name;
    int weight;
    std::u16string text;
    int32_t second_x;  // where the second glyph's box starts
  } cases[] = {
      {"average width", 400, u"aa", 6},
      {"emboldened fonts take one more column", -400, u"aa", 7},
      {"ideographic space twice the average", 400, u"\u3000a", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFont t = small_font();
    t.flags = 0;
    t.spacing = 0;
    t.weight = c.weight;
    t.glyphs[3].advance = 2;  // the font's own advance is ignored
    CurrentFont font(t);
    TestSurface s(32, 24, 16);
    vector_target = &s.d;
    draw_glyph_string(0, 0, c.text.c_str());
    // The middle row of 'a' is "#.#": its left column starts the glyph.
    const Pixels p = lit(s);
    EXPECT_TRUE(p.count({c.second_x, 7}));
    EXPECT_FALSE(p.count({c.second_x - 1, 7}));
  }
}

TEST_F(GlyphStrings, ClipsToTheSurfaceClip) {
  struct Case {
    const char* name;
    int32_t clip_on, x0, y0, x1, y1;
    int32_t x;
    Pixels expected;
  } cases[] = {
      {"inside", 1, 0, 0, 23, 15, 1, picture(1, 7, kA)},
      {"left and bottom cut", 1, 3, 0, 23, 8, 1, picture(3, 7, {"#..", ".#."})},
      {"top and right cut", 1, 0, 9, 2, 15, 1, picture(1, 9, {"##", "#."})},
      {"wholly right of the clip", 1, 0, 0, 5, 15, 6, {}},
      {"wholly left of the surface", 0, 0, 0, 0, 0, -5, {}},
      {"partly off the surface", 0, 0, 0, 0, 0, 21, picture(21, 7, {"..#", ".#.", "###", "#.."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentFont font(small_font());
    TestSurface s(32, 24, 16);
    s.d.clip_on = c.clip_on;
    s.d.clip_x0 = c.x0, s.d.clip_y0 = c.y0, s.d.clip_x1 = c.x1, s.d.clip_y1 = c.y1;
    vector_target = &s.d;
    draw_glyph_string(c.x, 2, u"A");
    EXPECT_EQ(lit(s), c.expected);
    EXPECT_TRUE(s.guard_intact());
  }
}

TEST_F(GlyphStrings, MissingCharactersDrawAnEmptyBoxOfTheirCell) {
  struct Case {
    const char* name;
    int flag;  // state flag set during the call, 0 for none
    Pixels expected;
  } cases[] = {
      {"outline of the cell", 0,
       join(join(block(2, 5, 1, 1), block(2, 5, 19, 19)), join(block(2, 2, 2, 18), block(5, 5, 2, 18)))},
      {"measure only draws nothing but still advances", 258, {}},
      {"texts inside figures draw no box", 67, picture(8, 12, {"###"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFont t = small_font();
    t.cell_height = 20;  // quarter cell 5: a box 4 wide, 19 high
    t.ascent = 15;
    CurrentFont font(t);
    TestSurface s(32, 24, 24);
    vector_target = &s.d;
    if (c.flag) set_state_flag(c.flag);
    draw_glyph_string(2, 1, c.flag == 67 ? u"Z-" : u"Z");
    if (c.flag) clear_state_flag(c.flag);
    EXPECT_EQ(lit(s), c.expected);
  }
}

TEST_F(GlyphStrings, OverrideColourReplacesTheTextColourUnlessKept) {
  struct Case {
    const char* name;
    bool override_on, keep;
    uint32_t expected;
  } cases[] = {
      {"text colour", false, false, bgra(200, 100, 0, 255)},
      {"override colour", true, false, bgra(0, 50, 250, 255)},
      {"text colour kept", true, true, bgra(200, 100, 0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentFont font(small_font());
    override_text_colour = int32_t(rgb(0, 50, 250));
    TestSurface s(32, 8, 12);
    vector_target = &s.d;
    if (c.override_on) set_state_flag(21);
    if (c.keep) set_state_flag(159);
    draw_glyph_string(0, 0, u"-");
    clear_state_flag(21);
    clear_state_flag(159);
    EXPECT_EQ(s.px32(1, 5), c.expected);
  }
}

TEST_F(GlyphStrings, GreyGlyphsCarryTheirCoverage) {
  TestFont t = small_font();
  t.style = kQefGreyGlyphs;
  t.glyphs[1].ink = {255, 128, 0};  // '-'
  CurrentFont font(t);
  TestSurface s(32, 8, 12);
  vector_target = &s.d;
  draw_glyph_string(0, 0, u"-");
  EXPECT_EQ(lit(s), picture(1, 5, {"##"}));
  EXPECT_EQ(s.px32(1, 5), bgra(200, 100, 0, 255));
  EXPECT_EQ(s.px32(2, 5), bgra(200, 100, 0, 128));
}

TEST_F(GlyphStrings, LargeGlyphsAreWrittenInBatchesWithoutLoss) {
  TestFont t = small_font(128);  // long glyph headers throughout
  t.glyphs.insert(t.glyphs.begin() + 3, {'B', 210, 0, 0, 200, 100, std::vector<uint8_t>(20000, 255)});
  t.ascent = 100;
  CurrentFont font(t);
  ASSERT_NE(font.entry.bitmap, nullptr);
  TestSurface s(32, 210, 110);
  vector_target = &s.d;
  draw_glyph_string(0, 0, u"B");
  EXPECT_EQ(lit(s), block(0, 199, 0, 99));
}

TEST_F(GlyphStrings, DrawsIntoTheShadowDisplayWithoutAVectorTarget) {
  CurrentFont font(small_font());
  TestSurface s(32, 24, 16);
  cur_shadow_display = &s.d;
  draw_glyph_string(1, 2, u"A");
  EXPECT_EQ(lit(s), picture(1, 7, kA));
}

TEST_F(GlyphStrings, DrawsNothingWithoutFontTextOrSurface) {
  TestSurface s(32, 24, 16);
  {
    CurrentFont font(small_font());
    draw_glyph_string(1, 2, u"A");  // no surface
    vector_target = &s.d;
    draw_glyph_string(1, 2, nullptr);
    draw_glyph_string(1, 2, u"");
    qef_font* kept = font.entry.bitmap;
    font.entry.bitmap = nullptr;  // a font whose glyphs failed to load
    draw_glyph_string(1, 2, u"A");
    font.entry.bitmap = kept;
  }
  {
    CurrentFont font(small_font());
    int platform_font = 0;  // a Windows font goes to the display layer, not to the glyphs
    font.entry.windows = reinterpret_cast<gdi_font*>(&platform_font);
    draw_glyph_string(1, 2, u"A");
  }
  font_state().entry = nullptr;
  draw_glyph_string(1, 2, u"A");
  EXPECT_EQ(s.changed_pixels(), 0);
}

}  // namespace
}  // namespace qe::test
