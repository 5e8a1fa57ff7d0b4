// Cutting glyphs out of hand-made canvas images: the box, the special forms and
// the pixel layout of the file.
#include "tools/ttf2qef/glyph_extract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qe::ttf2qef::DottedCircle;
using qe::ttf2qef::ExtractSettings;
using qe::ttf2qef::ExtractState;
using qe::ttf2qef::GlyphImage;
using qe::ttf2qef::GlyphJob;

// Rows of '#' (ink 0xFFFFFF) and '.' on a canvas of 32 columns.
GlyphImage picture(const std::vector<std::string>& rows, int width = 32) {
  GlyphImage img(width, static_cast<int>(rows.size()));
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < static_cast<int>(rows[static_cast<size_t>(y)].size()); ++x)
      if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#') img.set(x, y, 0xFFFFFF);
  return img;
}

std::vector<std::string> rows_of(const GlyphImage& img) {
  std::vector<std::string> out;
  for (int y = 0; y < img.height; ++y) {
    std::string r;
    for (int x = 0; x < img.width; ++x) r += img.ink(x, y) ? '#' : '.';
    while (!r.empty() && r.back() == '.') r.pop_back();
    out.push_back(r);
  }
  return out;
}

// 10 rows: ascent 8 (rows 0..7), descent 2.
ExtractSettings settings() {
  ExtractSettings s;
  s.cell_height = 10;
  s.descent = 2;
  return s;
}

const std::vector<std::string> kLetter = {
    "", "", "..###", "..#.#", "..###", "..#.#", "..#.#", "..#.#", "", "",
};

TEST(ConverterGlyphExtract, BoxPositionAndPixelsOfALetter) {
  ExtractState st;
  const auto g = extract_glyph(picture(kLetter), GlyphJob{0x41, 7, 0}, settings(), &st);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->code, 0x41);
  EXPECT_EQ(g->box.advance, 7);
  EXPECT_EQ(g->box.x, 2);
  EXPECT_EQ(g->box.width, 3);
  EXPECT_EQ(g->box.rows, 6);
  // The bottom ink row lies on the baseline row: y = 0.
  EXPECT_EQ(g->box.y, 0);
  // 18 bits, least significant first, top row first: ### #.# ### #.# #.# #.#
  EXPECT_EQ(g->pixels, (std::vector<uint8_t>{0xEF, 0xDB, 0x02}));
  EXPECT_EQ(st.touch_top, 0);
  EXPECT_EQ(st.touch_bottom, 0);
}

TEST(ConverterGlyphExtract, GreyPixelsAreTheMeanOfTheColours) {
  GlyphImage img(8, 4);
  img.set(1, 1, 0x306090);  // (0x30 + 0x60 + 0x90) / 3 = 0x60
  img.set(2, 1, 0xFFFFFF);
  ExtractSettings s = settings();
  s.cell_height = 4;
  s.descent = 1;
  s.grey = true;
  ExtractState st;
  const auto g = extract_glyph(img, GlyphJob{0x2D, 4, 0}, s, &st);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->pixels, (std::vector<uint8_t>{0x60, 0xFF}));
  EXPECT_EQ(g->box.y, 1);
}

TEST(ConverterGlyphExtract, SpacesHaveNoBoxAndEmptyImagesNoGlyph) {
  ExtractState st;
  const GlyphImage blank(32, 10);
  for (char16_t space : {u'\u0020', u'\u3000'}) {
    const auto g = extract_glyph(blank, GlyphJob{space, 5, 0}, settings(), &st);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->box.width, 0);
    EXPECT_EQ(g->box.rows, 0);
    EXPECT_EQ(g->box.advance, 5);
    EXPECT_TRUE(g->pixels.empty());
  }
  EXPECT_FALSE(extract_glyph(blank, GlyphJob{0x41, 5, 0}, settings(), &st));
}

TEST(ConverterGlyphExtract, TouchCountersAndCuts) {
  const std::vector<std::string> tall = {"#", "#", "#", "#", "#", "#", "#", "#", "#", "#"};
  struct Case {
    bool cut_top, cut_bottom;
    int rows, y;
  };
  for (const Case c : {Case{false, false, 10, -2}, Case{true, false, 9, -2}, Case{false, true, 9, -2},
                       Case{true, true, 8, -2}}) {
    SCOPED_TRACE(testing::Message() << c.cut_top << c.cut_bottom);
    ExtractSettings s = settings();
    s.cut_top = c.cut_top;
    s.cut_bottom = c.cut_bottom;
    ExtractState st;
    const auto g = extract_glyph(picture(tall), GlyphJob{0x7C, 3, 0}, s, &st);
    ASSERT_TRUE(g);
    EXPECT_EQ(st.touch_top, 1);
    EXPECT_EQ(st.touch_bottom, 1);
    EXPECT_EQ(g->box.rows, c.rows);
    // The bottom cut starts the box one row higher and takes the row off the descent.
    EXPECT_EQ(g->box.y, c.y);
  }
}

TEST(ConverterGlyphExtract, AdvanceAndPlacementRules) {
  struct Case {
    const char* what;
    char16_t code;
    int advance, trim;
    bool proportional;
    int x, width, new_advance;
  };
  // kLetter's ink: columns 2..4.
  const Case cases[] = {
      {"plain", 0x41, 7, 0, false, 2, 3, 7},
      {"measured width 0 takes the box", 0x41, 0, 0, false, 0, 3, 3},
      {"proportional", 0x41, 7, 0, true, 0, 3, 4},
      {"box past the advance moves left", 0x41, 4, 0, false, 1, 3, 4},
      {"combining mark", 0x0301, 100, 0, false, 0, 3, 3},
      {"full-cell form spans its advance", 0xFF21, 8, 0, false, 0, 8, 8},
      {"box drawing ignores proportional", 0x2500, 6, 0, true, 0, 6, 6},
      {"left trim", 0xE0AF, 7, -3, false, 0, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExtractSettings s = settings();
    s.proportional = c.proportional;
    ExtractState st;
    const auto g = extract_glyph(picture(kLetter), GlyphJob{c.code, c.advance, c.trim}, s, &st);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->box.x, c.x);
    EXPECT_EQ(g->box.width, c.width);
    EXPECT_EQ(g->box.advance, c.new_advance);
    EXPECT_EQ(static_cast<int64_t>(g->pixels.size()), qe::qef_pixel_bytes(false, c.width, 6));
  }
}

TEST(ConverterGlyphExtract, RightTrimEndsAtTheFirstGap) {
  // A half form followed by the trimmed letter: the box ends before the gap.
  const std::vector<std::string> rows = {"", "", "##.###", "##.#.#", "##.###", "", "", "", "", ""};
  ExtractState st;
  const auto g = extract_glyph(picture(rows), GlyphJob{0xE095, 7, 3}, settings(), &st);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->box.width, 2);
  EXPECT_EQ(g->box.advance, 4);
  // Without a gap the box ends where the trimmed width starts.
  const std::vector<std::string> joined = {"", "", "######", "", "", "", "", "", "", ""};
  const auto h = extract_glyph(picture(joined), GlyphJob{0xE095, 6, 2}, settings(), &st);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->box.width, 4);
}

TEST(ConverterGlyphExtract, ThaiMarksAreSearchedOutsideTheBoxOfKoKai) {
  ExtractState st;
  const std::vector<std::string> ko_kai = {"", "", "", "", "###", "#.#", "#.#", "#.#", "", ""};
  ASSERT_TRUE(extract_glyph(picture(ko_kai), GlyphJob{0x0E01, 4, 0}, settings(), &st));
  // The mark image holds a stray part of a base inside KO KAI's rows.
  const std::vector<std::string> above = {"", "##", "", "", "####", "", "", "", "", ""};
  const auto a = extract_glyph(picture(above), GlyphJob{0x0E34, 4, 0}, settings(), &st);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->box.rows, 1);
  EXPECT_EQ(a->box.width, 2);
  EXPECT_EQ(a->box.y, 6);
  const std::vector<std::string> below = {"", "", "", "", "####", "", "", "", "", ".#"};
  const auto b = extract_glyph(picture(below), GlyphJob{0x0E38, 4, 0}, settings(), &st);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->box.rows, 1);
  EXPECT_EQ(b->box.y, -2);
}

TEST(ConverterGlyphExtract, CjkGlyphsOfTallerFontsAreCentredInTheCell) {
  ExtractSettings s = settings();
  s.cell_height = 6;
  s.descent = 1;
  s.taller_fonts = 2;
  // A 4 x 7 box at column 4: past the cell both ways.
  const std::vector<std::string> rows = {"....####", "....####", "....####", "....####",
                                         "....####", "....####", "....####", ""};
  ExtractState st;
  const auto g = extract_glyph(picture(rows), GlyphJob{0x4E00, 9, 0}, s, &st);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->box.x, 1);               // (6 - 4) / 2
  EXPECT_EQ(g->box.y, (6 - 7) / 2 - 1);  // lowest row (6 - 7) / 2, less the descent
}

// An advance of 128 or more would read back as a short-form header below height 128.
TEST(ConverterGlyphExtract, WideAdvancesStayReadableBelowTheLongFormHeight) {
  struct Case {
    int nominal_height, advance, x, width;
    int stored_advance, stored_x;
  };
  const Case cases[] = {{16, 127, 3, 10, 127, 3}, {100, 140, 20, 120, 127, 7}, {100, 200, 0, 127, 127, 0},
                        {130, 260, 20, 200, 260, 20}};
  for (const Case& c : cases) {
    qe::qef_glyph g;
    g.box = {c.advance, c.x, 0, c.width, 1};
    g.pixels.assign(static_cast<size_t>(qe::qef_pixel_bytes(false, c.width, 1)), 0xFF);
    qe::ttf2qef::fit_advance(&g, c.nominal_height);
    EXPECT_EQ(g.box.advance, c.stored_advance);
    EXPECT_EQ(g.box.x, c.stored_x);
    // What the reader decodes is what was stored.
    uint8_t head[5];
    ASSERT_EQ(qe::encode_qef_glyph_header(g.box, c.nominal_height, head), 5);
    qe::qef_box back;
    std::vector<uint8_t> record(head, head + 5);
    record.insert(record.end(), g.pixels.begin(), g.pixels.end());
    ASSERT_EQ(qe::decode_qef_glyph_header(record.data(), static_cast<int64_t>(record.size()), c.nominal_height,
                                          false, &back),
              5);
    EXPECT_EQ(back.advance, c.stored_advance);
  }
}

TEST(ConverterDottedCircle, CleanUpClearsExactlyTheCircleAndShiftsTheSign) {
  // The circle drawn alone, and the sign as a renderer draws it with the circle.
  const GlyphImage circle = picture({"", ".###", ".#.#", ".###", "", "", "", "", "", ""});
  const GlyphImage sign = picture({"", ".###", ".#.#.#", ".###.#", "", "", "", "", "", ""});
  const DottedCircle dc = record_dotted_circle(sign, circle);
  ASSERT_TRUE(dc.present);
  EXPECT_EQ(dc.left, 1);
  EXPECT_EQ(dc.width, 3);
  EXPECT_EQ(dc.height, 3);

  GlyphImage image = sign;
  int advance = 7;
  clean_devanagari_sign(image, 0xE003, dc, &advance);
  EXPECT_EQ(rows_of(image), (std::vector<std::string>{"", "", "#", "#", "", "", "", "", "", ""}));
  EXPECT_EQ(advance, 1);

  // Codes without a circle, and signs of a renderer that draws none, stay as they are.
  GlyphImage other = sign;
  clean_devanagari_sign(other, 0x0915, dc, &advance);
  EXPECT_EQ(rows_of(other), rows_of(sign));
  EXPECT_FALSE(record_dotted_circle(picture({"", "#"}), circle).present);
}

TEST(ConverterDottedCircle, SignsRightOfTheirCircleSearchFromTheAdvance) {
  const GlyphImage circle = picture({"", ".###", ".#.#", ".###", "", "", "", "", "", ""});
  const DottedCircle dc = record_dotted_circle(circle, circle);
  ASSERT_TRUE(dc.present);
  // U+E03F: the sign left, its circle at columns 3..5.
  GlyphImage image = picture({"", ".#.###", ".#.#.#", ".#.###", "", "", "", "", "", ""});
  int advance = 6;
  clean_devanagari_sign(image, 0xE03F, dc, &advance);
  EXPECT_EQ(rows_of(image), (std::vector<std::string>{"", "#", "#", "#", "", "", "", "", "", ""}));
  EXPECT_EQ(advance, 1);
}

}  // namespace
