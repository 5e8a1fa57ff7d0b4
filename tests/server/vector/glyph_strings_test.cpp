// Glyph strings of bitmap fonts drawn into software surfaces: placement,
// advances, clipping, slant, grey glyphs and batches of coverage records.
#include "server/vector/glyph_strings.h"

#include <algorithm>
#include <string>

#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/text/font_cache.h"
#include "server/vector/coverage_pixels.h"
#include "tests/server/text/current_font.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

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
      {"an unpaired surrogate is a missing character", u"\xD800-", 0, 0, 0,
       join(block(0, 1, 0, 10), picture(4, 5, {"###"}))},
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
    t.glyphs[3].advance = 2;  // the font's own advance is ignored
    CurrentFont font(t);
    if (c.weight < 0) font.entry.bitmap->type |= kFontBoldEmulated;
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
  font_state().entry = nullptr;
  draw_glyph_string(1, 2, u"A");
  EXPECT_EQ(s.changed_pixels(), 0);
}

// Pixels lit by `text` alone on a fresh surface in `t`.
Pixels drawn(const TestFont& t, const std::u16string& text, int32_t x = 0, int32_t y = 0) {
  CurrentFont font(t);
  TestSurface s(32, 48, 32);
  vector_target = &s.d;
  draw_glyph_string(x, y, text.c_str());
  vector_target = nullptr;
  return lit(s);
}

Pixels minus(Pixels a, const Pixels& b) {
  for (const auto& p : b) a.erase(p);
  return a;
}

Pixels shifted(const Pixels& a, int32_t dx, int32_t dy) {
  Pixels out;
  for (const auto& [x, y] : a) out.insert({x + dx, y + dy});
  return out;
}

// Latin marks: 'M' is 8 wide (advance 9); the marks have no advance.
TestFont marks_font() {
  TestFont t = small_font();
  add_glyphs(t, {
                    picture_glyph('M', 9, 0, 0, {"#......#", "##....##", "#.#..#.#", "#..##..#"}),
                    picture_glyph(0x0102, 7, 0, 0, {"..#..", ".#.#.", "#####", "#...#"}),  // A with breve
                    picture_glyph(0x0300, 0, 0, 0, {"#.", ".#"}),                          // grave
                    picture_glyph(0x0301, 0, 0, 0, {".#", "#."}),                          // acute
                    picture_glyph(0x0302, 0, 0, 0, {".#.", "#.#"}),                        // circumflex
                    picture_glyph(0x0323, 0, 0, 0, {"#"}),                                 // dot below
                });
  return t;
}

TEST_F(GlyphStrings, CombiningMarksArePlacedOnTheGlyphBefore) {
  const TestFont t = marks_font();
  // 'A' at (0, 0): rows 5..8 (baseline row 8), columns 0..4.
  const Pixels acute_over_a = minus(drawn(t, u"A\u0301"), drawn(t, u"A"));
  // Centred on 'A' (5 wide), its bottom row just above the glyph.
  EXPECT_EQ(acute_over_a, picture(1, 3, {".#", "#."}));
  EXPECT_EQ(drawn(t, u"\u0102\u0301"), join(drawn(t, u"\u0102"), shifted(acute_over_a, 1, 1)));

  // Second marks go to the quarter points of 'M' (8 wide): the acute's left edge
  // at column 6, the grave's right edge before column 2; both stacked above the
  // circumflex with a row between.
  const Pixels circumflex = minus(drawn(t, u"M\u0302"), drawn(t, u"M"));
  EXPECT_EQ(circumflex, picture(3, 3, {".#.", "#.#"}));
  EXPECT_EQ(minus(drawn(t, u"M\u0302\u0301"), drawn(t, u"M\u0302")), picture(6, 0, {".#", "#."}));
  EXPECT_EQ(minus(drawn(t, u"M\u0302\u0300"), drawn(t, u"M\u0302")), picture(0, 0, {"#.", ".#"}));

  // A mark below hangs under the baseline; marks never advance.
  EXPECT_EQ(minus(drawn(t, u"M\u0323"), drawn(t, u"M")), picture(4, 9, {"#"}));
  EXPECT_EQ(minus(drawn(t, u"M\u0323-"), drawn(t, u"M\u0323")), picture(10, 5, {"###"}));
}

TEST_F(GlyphStrings, VietnameseLettersAreDrawnAsBaseAndMarks) {
  const TestFont t = marks_font();
  const Pixels composed = drawn(t, u"\u1EA4-");
  EXPECT_EQ(composed, drawn(t, u"A\u0302\u0301-"));
  EXPECT_NE(composed, drawn(t, u"A-"));
}

TEST_F(GlyphStrings, TheFirstMarkOfARunStandsAlone) {
  const TestFont t = marks_font();
  // No glyph before it: drawn in place, and 'A' follows after its width.
  EXPECT_EQ(drawn(t, u"\u0301A"), join(picture(0, 7, {".#", "#."}), picture(2, 5, kA)));
}

TEST_F(GlyphStrings, SaraAmIsDrawnAsNikhahitAndSaraAa) {
  TestFont t = small_font();
  add_glyphs(t, {
                    picture_glyph(0x0E01, 6, 0, 0, {"####", "#..#", "#..#"}),  // KO KAI
                    picture_glyph(0x0E32, 4, 0, 0, {"##", ".#", ".#"}),        // SARA AA
                    picture_glyph(0x0E49, 0, 0, 0, {"#.#"}),                   // MAI THO
                    picture_glyph(0x0E4D, 0, 0, 0, {"#"}),                     // NIKHAHIT
                });
  const Pixels sara_am = drawn(t, u"\u0E01\u0E33");
  EXPECT_EQ(sara_am, drawn(t, u"\u0E01\u0E4D\u0E32"));
  EXPECT_NE(sara_am, drawn(t, u"\u0E01\u0E32"));
  const Pixels with_tone = drawn(t, u"\u0E01\u0E49\u0E33");
  EXPECT_EQ(with_tone, drawn(t, u"\u0E01\u0E4D\u0E49\u0E32"));
  // The tone mark stands above the NIKHAHIT, which stands above the consonant.
  EXPECT_EQ(minus(with_tone, drawn(t, u"\u0E01\u0E4D\u0E32")), picture(3, 3, {"#.#"}));
}

TEST_F(GlyphStrings, PrivateUseMarkFormsMeetTheInkOfTheirBase) {
  TestFont t = small_font();
  add_glyphs(t, {
                    picture_glyph(0x0915, 6, 0, 0, {"#####", "...#.", "...#."}),  // last row's ink ends at 3
                    picture_glyph(0xE001, 0, 0, 5, {".##", "##."}),             // last row's ink starts at 0
                    picture_glyph(0xE615, 6, 0, 0, {"#####", "#....", "#...."}),  // a form of 0x0915
                });
  // The mark's lower-left ink goes under the base's lower-right ink; the form
  // of the base is measured as its plain letter.
  const Pixels mark = picture(3, 2, {".##", "##."});
  EXPECT_EQ(drawn(t, u"\u0915\uE001"), join(drawn(t, u"\u0915"), mark));
  EXPECT_EQ(drawn(t, u"\uE615\uE001"), join(drawn(t, u"\uE615"), mark));
}

TEST_F(GlyphStrings, AdvancesOfFixedWidthFonts) {
  TestFont t = small_font();
  t.flags = 0;  // fixed: every advance is the average 6
  add_glyphs(t, {
                    picture_glyph(0x05D0, 9, 0, 0, {"#"}),  // complex script: its own advance
                    picture_glyph(0x4E00, 3, 0, 0, {"#"}),  // wide CJK: two cells
                });
  struct Case {
    const char* name;
    std::u16string text;
    int32_t dash_x;  // where '-' starts (its box is one column in)
  } cases[] = {
      {"plain glyph", u"a-", 7},
      {"own advance of a complex-script glyph", u"\u05D0-", 10},
      {"wide CJK character takes two cells", u"\u4E00-", 13},
      {"missing character a quarter cell", u"Z-", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixels p = drawn(t, c.text);
    EXPECT_TRUE(p.count({c.dash_x, 5}));
    EXPECT_FALSE(p.count({c.dash_x - 1, 5}));
  }
}

TEST_F(GlyphStrings, EmulatedBoldWidensEveryAdvanceAndEveryGlyph) {
  TestFont t = small_font();
  CurrentFont font(t);
  font.entry.bitmap->type |= kFontBoldEmulated;
  TestSurface s(32, 48, 32);
  vector_target = &s.d;
  draw_glyph_string(0, 0, u"a-");
  // 'a' 3 wide drawn twice one column apart; '-' at 6 + 1 + 1.
  EXPECT_EQ(lit(s), join(picture(0, 6, {"####", "####", "####"}), picture(8, 5, {"####"})));
}

TEST_F(GlyphStrings, OneBitAndGreyGlyphsGiveTheirCoverage) {
  struct Case {
    const char* name;
    int32_t style;
    std::vector<uint8_t> ink;  // 3 x 2 box
    std::vector<uint8_t> alpha;
  } cases[] = {
      {"one bit per pixel", 0, {1, 0, 1, 0, 1, 1}, {255, 0, 255, 0, 255, 255}},
      {"one byte per pixel", kQefGreyGlyphs, {255, 0, 64, 0, 200, 20}, {255, 0, 64, 0, 200, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFont t = small_font();
    t.style = c.style;
    add_glyphs(t, {{'b', 4, 0, 0, 3, 2, c.ink}});
    CurrentFont font(t);
    TestSurface s(32, 24, 16);
    vector_target = &s.d;
    draw_glyph_string(10, 5, u"b");
    for (int k = 0; k < 6; ++k) {
      const uint32_t px = s.px32(10 + k % 3, 12 + k / 3);  // box rows 12 and 13
      EXPECT_EQ(px >> 24, c.alpha[k] == 255 ? 255u : c.alpha[k] & 0xFEu) << k;
    }
    EXPECT_EQ(s.changed_pixels(), 4);
  }
}

TEST_F(GlyphStrings, ColoursFollowXorDrawingAndTextTransparency) {
  CurrentFont font(small_font());
  TestSurface s(32, 8, 12);
  vector_target = &s.d;
  set_state_flag(64);
  xor_colour = int32_t(rgb(200, 0, 0));
  draw_glyph_string(0, 0, u"-");
  clear_state_flag(64);
  xor_colour = 255;
  EXPECT_EQ(s.px32(1, 5), bgra(0, 100, 0, 255));

  TestSurface t(32, 8, 12);
  vector_target = &t.d;
  font_state().transparency = 155;
  font_state().draw_mode = kModeAlpha;
  draw_glyph_string(0, 0, u"-");
  font_state().transparency = 0;
  font_state().draw_mode = 0;
  EXPECT_EQ(t.px32(1, 5) >> 24, 100u);
  EXPECT_EQ(t.d.draw_mode, kModeCopy);
  EXPECT_EQ(t.d.alpha, 0);
}

TEST_F(GlyphStrings, TheTextOriginTurnsTheRunAndItsBounds) {
  CurrentFont font(small_font());
  TestSurface s(32, 24, 24);
  bounding_box box{1000, -1000, 1000, -1000};
  s.d.changed_box = &box;
  vector_target = &s.d;
  // '-' covers (1..3, 5) of a line at (0, 0); a quarter turn about (8, 8).
  const rotation_record quarter{90000, 8 * 256, 8 * 256};
  text_origin = &quarter;
  draw_glyph_string(0, 0, u"-");
  text_origin = nullptr;
  EXPECT_EQ(lit(s), block(11, 11, 1, 3));
  // The cell (0, 0)..(5, 12) turned the same way.
  EXPECT_EQ(box.x0, 4);
  EXPECT_EQ(box.x1, 16);
  EXPECT_EQ(box.y0, 0);
  EXPECT_EQ(box.y1, 5);
}

TEST_F(GlyphStrings, TheBoundsCollectorGrowsByEachCell) {
  CurrentFont font(small_font());
  TestSurface s(32, 24, 24);
  bounding_box box{1000, -1000, 1000, -1000};
  s.d.changed_box = &box;
  vector_target = &s.d;
  set_state_flag(258);  // measure only: nothing drawn, the bounds still grow
  draw_glyph_string(2, 3, u"aA");
  clear_state_flag(258);
  EXPECT_EQ(s.changed_pixels(), 0);
  EXPECT_EQ(box.x0, 2);
  EXPECT_EQ(box.x1, 15);
  EXPECT_EQ(box.y0, 3);
  EXPECT_EQ(box.y1, 15);
}

TEST_F(GlyphStrings, ALineAscentBelowTheFontsWidensTheRowClip) {
  for (int32_t line_ascent : {9, 7}) {
    SCOPED_TRACE(line_ascent);
    CurrentFont font(small_font());
    font_state().ascent = line_ascent;
    TestSurface s(32, 24, 16);
    s.d.clip_on = 1;
    s.d.clip_x0 = 0, s.d.clip_y0 = 9, s.d.clip_x1 = 23, s.d.clip_y1 = 15;
    vector_target = &s.d;
    draw_glyph_string(1, 2, u"A");
    // 'A' covers rows 7..10; the clip starts at row 9.
    EXPECT_EQ(lit(s), line_ascent == 9 ? picture(1, 9, {"#####", "#...#"}) : picture(1, 7, kA));
    EXPECT_EQ(s.d.clip_y0, 9);
  }
}

TEST_F(GlyphStrings, BatchesEqualTheGlyphsDrawnOneByOne) {
  TestFont t = small_font(128);
  std::vector<uint8_t> ink(20000);
  for (size_t k = 0; k < ink.size(); ++k) ink[k] = (k * 7 + k / 200) % 3 ? 255 : 0;
  add_glyphs(t, {{'B', 210, 0, 0, 200, 100, ink}});
  t.ascent = 100;
  CurrentFont font(t);
  TestSurface both(32, 430, 110), single(32, 430, 110);
  vector_target = &both.d;
  draw_glyph_string(0, 0, u"BB");
  vector_target = &single.d;
  draw_glyph_string(0, 0, u"B");
  draw_glyph_string(210, 0, u"B");
  EXPECT_EQ(lit(both), lit(single));
  EXPECT_EQ(both.changed_pixels(), 2 * int(std::count(ink.begin(), ink.end(), 255)));
}

}  // namespace
}  // namespace qe::test
