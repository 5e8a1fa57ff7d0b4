// The glyph editor's image and undo, the character names, the font list, the
// file names and the block list.
#include <gtest/gtest.h>

#include "tools/QeShowFont/font_files.h"
#include "tools/QeShowFont/options.h"
#include "tools/QeShowFont/table_image.h"
#include "tests/server/text/qef_writer.h"
#include "tools/QeShowFont/glyph_image.h"
#include "tools/QeShowFont/unicode_blocks.h"
#include "tools/QeShowFont/unicode_names.h"

namespace {

using qe::showfont::EditImage;

qe::qef_glyph one_bit(int advance, int x, int y, int width, int rows, std::vector<uint8_t> pixels) {
  qe::qef_glyph g;
  g.code = 'x';
  g.box = {advance, x, y, width, rows};
  g.pixels = std::move(pixels);
  return g;
}

TEST(GlyphImage, GlyphGoesInAndComesBackAlike) {
  // A 3 x 2 box one column right, one row below the baseline: rows "#.#", ".##".
  const auto g = one_bit(6, 1, -1, 3, 2, {0b110101});
  const EditImage img = qe::showfont::image_of_glyph(&g, false, 6, 12, 3);
  EXPECT_EQ(img.at(1, 3), qe::showfont::kInk);  // top row sits on the baseline row 3
  EXPECT_EQ(img.at(2, 3), qe::showfont::kBackground);
  EXPECT_EQ(img.at(1, 2), qe::showfont::kBackground);
  EXPECT_EQ(img.at(3, 2), qe::showfont::kInk);
  const qe::qef_glyph back = qe::showfont::glyph_of_image(img, false, 3, 'x');
  EXPECT_EQ(back.box.x, 1);
  EXPECT_EQ(back.box.y, -1);
  EXPECT_EQ(back.box.width, 3);
  EXPECT_EQ(back.box.rows, 2);
  EXPECT_EQ(back.box.advance, 6);
  EXPECT_EQ(back.pixels, g.pixels);
}

TEST(GlyphImage, ShiftMovesTheBoxAndDropsWhatFallsOff) {
  const auto g = one_bit(4, 0, 0, 1, 1, {1});
  const EditImage left = qe::showfont::image_of_glyph(&g, false, 4, 8, 2, -1, 0);
  EXPECT_EQ(qe::showfont::glyph_of_image(left, false, 2, 'x').box.width, 0);
  const EditImage up = qe::showfont::image_of_glyph(&g, false, 4, 8, 2, 1, 1);
  const auto moved = qe::showfont::glyph_of_image(up, false, 2, 'x');
  EXPECT_EQ(moved.box.x, 1);
  EXPECT_EQ(moved.box.y, 1);
}

TEST(GlyphImage, ClearedImageIsAnEmptyBoxOfTheImageWidth) {
  const EditImage blank = qe::showfont::image_of_glyph(nullptr, false, 7, 12, 3);
  const auto g = qe::showfont::glyph_of_image(blank, false, 3, 'x');
  EXPECT_EQ(g.box.width, 0);
  EXPECT_EQ(g.box.rows, 0);
  EXPECT_EQ(g.box.advance, 7);
  EXPECT_TRUE(g.pixels.empty());
}

TEST(GlyphImage, GreyLevelsUseTheRampAndInkIsFullCoverage) {
  qe::qef_glyph g = one_bit(3, 0, 0, 2, 1, {200, 0});
  const EditImage img = qe::showfont::image_of_glyph(&g, true, 3, 4, 0);
  EXPECT_EQ(img.at(0, 0), 15 - 200 / 16);
  EXPECT_EQ(img.at(1, 0), qe::showfont::kBackground);
  EditImage drawn = img;
  drawn.at(1, 0) = qe::showfont::kInk;
  const auto back = qe::showfont::glyph_of_image(drawn, true, 0, 'x');
  ASSERT_EQ(back.pixels.size(), 2u);
  EXPECT_EQ(back.pixels[1], 255);
  EXPECT_EQ(back.pixels[0] / 16, 200 / 16);
  EXPECT_EQ(qe::showfont::palette_colour(16), 0xFFFFFFu & 0xFFFFFF);
  EXPECT_EQ(qe::showfont::palette_colour(1), 0x0F0F0Fu);
}

TEST(UndoStack, KeepsFortyNineImagesAndDropsTheOldest) {
  qe::showfont::UndoStack stack;
  EditImage current{1, 1, {0}};
  for (uint8_t i = 1; i <= 50; ++i) {
    stack.push(current);
    current.pixels[0] = i;
  }
  EXPECT_EQ(stack.undo_depth(), 49u);
  int undone = 0;
  while (stack.undo(&current)) ++undone;
  EXPECT_EQ(undone, 49);
  EXPECT_EQ(current.pixels[0], 1);  // image 0 was the 50th push's oldest: gone
  EXPECT_TRUE(stack.redo(&current));
  EXPECT_EQ(current.pixels[0], 2);
  stack.push(current);  // a change empties redo
  EXPECT_EQ(stack.redo_depth(), 0u);
}

TEST(UnicodeNames, AbbreviationsAreExpandedAndTheFirstLetterRaised) {
  qe::showfont::UnicodeNames names;
  names.parse("LL:\"latin \"\r\nCC:\"capital letter\"\n\n0041 LLCC a\r0042LLCC b\n0040 commercial at\n00C0 LLCC a with grave");
  EXPECT_EQ(names.abbreviations(), 2u);
  EXPECT_EQ(names.name(0x41), "Latin capital letter a");
  EXPECT_EQ(names.name(0x42), "Latin capital letter b");
  EXPECT_EQ(names.name(0x40), "");  // out of order: left out
  EXPECT_EQ(names.name(0xC0), "Latin capital letter a with grave");
  EXPECT_EQ(names.name(0x43), "");
}

TEST(UnicodeNames, EntriesAndAbbreviationsBeyondTheLimitsAreIgnored) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += std::string{static_cast<char>('A' + i / 26 % 26), static_cast<char>('a' + i % 26)} + ":\"x\"\n";
  char line[32];
  for (int c = 0; c < 8100; ++c) {
    std::snprintf(line, sizeof line, "%04X n%d\n", c, c);
    text += line;
  }
  qe::showfont::UnicodeNames names;
  names.parse(text);
  EXPECT_EQ(names.abbreviations(), 256u);
  EXPECT_EQ(names.entries(), 8000u);
  EXPECT_EQ(names.name(7999), "N7999");
  EXPECT_EQ(names.name(8000), "");
}

TEST(FontList, FilesOfOneFaceAndStyleFormOneEntry) {
  const auto families = qe::showfont::font_families(
      {"Arial16.qef", "ArialB12.qef", "Arial12.qef", "x1.qef", "Mono.qef", "TimesBI130.qef", "Big300.qef"});
  ASSERT_EQ(families.size(), 3u);
  EXPECT_EQ(families[0].label(), "Arial");
  EXPECT_EQ(families[0].heights, (std::vector<int>{12, 16}));
  EXPECT_EQ(families[1].label(), "Arial Bold");
  EXPECT_EQ(families[1].heights, (std::vector<int>{12}));
  EXPECT_EQ(families[2].label(), "Times Bold Italic");
  EXPECT_EQ(families[2].heights, (std::vector<int>{130}));
  EXPECT_EQ(qe::showfont::preselect_height(families[0], 14), 12);
  EXPECT_EQ(qe::showfont::preselect_height(families[0], 20), 16);
  EXPECT_EQ(qe::showfont::preselect_height(families[0], 8), 12);
}

struct PathCase {
  const char* name;
  int height, style;
  const char* open, *save;
};

class FontPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(FontPaths, FollowTheNameRules) {
  const PathCase& c = GetParam();
  EXPECT_EQ(qe::showfont::font_path("/i", c.name, c.height, c.style), c.open);
  EXPECT_EQ(qe::showfont::save_path("/i", c.name), c.save);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FontPaths,
    ::testing::Values(PathCase{"Arial", 12, 0, "/i/FONTS/Arial12.qef", "/i/FONTS/Arial.qef"},
                      PathCase{"Arial", 8, 6, "/i/FONTS/ArialBI08.qef", "/i/FONTS/Arial.qef"},
                      PathCase{"a\\b\\Arial14.QEF", 12, 0, "a/b/Arial14.QEF", "a/b/Arial14.QEF"},
                      PathCase{"/t/My.font.bin", 16, 0, "/t/My.font.bin16.qef", "/t/My.font.bin"},
                      PathCase{"/t.d/Face", 16, 2, "/t.d/FaceB16.qef", "/t.d/Face.qef"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(FontPaths, NominalHeightIsTheNamesTrailingDigits) {
  EXPECT_EQ(qe::showfont::path_height("/x/Arial130.qef"), 130);
  EXPECT_EQ(qe::showfont::path_height("/x/Mono.qef"), 0);
}

TEST(UnicodeBlocks, EightyTwoSortedByNameAndFoundByCode) {
  EXPECT_EQ(qe::showfont::unicode_blocks().size(), 82u);
  const auto sorted = qe::showfont::blocks_by_name();
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_LT(std::string(sorted[i - 1].name), sorted[i].name);
  const int i = qe::showfont::block_of(sorted, 0x3E0);
  ASSERT_GE(i, 0);
  EXPECT_STREQ(sorted[static_cast<size_t>(i)].name, "Greek");
  EXPECT_EQ(qe::showfont::block_of(sorted, 0xFFF0), -1);
}

}  // namespace

namespace {

struct OptionCase {
  std::vector<std::string> args;
  bool usage, rmdef;
  std::string font;
  long select, first;
};

class ShowFontOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ShowFontOptions, AreRead) {
  const OptionCase& c = GetParam();
  const auto o = qe::showfont::parse_options(c.args);
  EXPECT_EQ(o.usage, c.usage);
  EXPECT_EQ(o.remove_defaults, c.rmdef);
  EXPECT_EQ(o.font, c.font);
  EXPECT_EQ(o.select, c.select);
  EXPECT_EQ(o.first_code, c.first);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ShowFontOptions,
    ::testing::Values(OptionCase{{"-select=5", "-offset=1000"}, false, false, "", 5, 0x3E0},
                      OptionCase{{"Arial", "-rmdef", "Other"}, false, true, "Arial", 0, 0},
                      OptionCase{{"-offset=-4", "-?"}, true, false, "", 0, 0},
                      OptionCase{{"-offset=99999"}, false, false, "", 0, 0xFFF0}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace

namespace {

// One glyph "-" (3 x 1, two rows above the baseline) on a 12-pixel font with descent 3.
TEST(TableImage, GlyphSitsCentredOnItsBaselineInItsCell) {
  qe::test::TestFont f = qe::test::small_font();
  f.glyphs = {qe::test::picture_glyph('-', 5, 1, 2, {"###"})};
  const auto image = qe::test::qef_image(f);
  qe::showfont::FontTable font;
  ASSERT_TRUE(font.load(image.data(), image.size(), 12));
  const auto layout = qe::showfont::table_layout(font, 16);
  EXPECT_EQ(layout.cell_width, 17);
  EXPECT_EQ(layout.cell_height, 15);
  const EditImage img = qe::showfont::table_image(font, layout, 0x20);
  // Cell of 0x2D: column 13, row 0. Left edge + (17 - 5) / 2 + 1 + x 1.
  const int x = 13 * 17 + 6 + 1 + 1;
  // 16 cells of 17 and 15 less the outer grid lines.
  EXPECT_EQ(img.width, 16 * 17 - 1);
  EXPECT_EQ(img.height, 16 * 15 - 1);
  // The grid line below row 0 is at 14; baseline 2 + descent 3 above it; y 2 higher.
  const int top_row = 14 - 2 - 3 - 2;
  const int row = img.height - 1 - top_row;
  for (int c = 0; c < 3; ++c) EXPECT_EQ(img.at(x + c, row), qe::showfont::kInk) << c;
  EXPECT_EQ(img.at(x - 1, row), qe::showfont::kBackground);
  EXPECT_EQ(img.at(x + 3, row), qe::showfont::kBackground);
  EXPECT_EQ(img.at(x, row + 1), qe::showfont::kBackground);
  EXPECT_EQ(img.at(13 * 17 - 1, row), qe::showfont::kGridColour);
  EXPECT_EQ(img.at(13 * 17 + 3, img.height - 1 - 14), qe::showfont::kGridColour);
  EXPECT_EQ(qe::showfont::code_at(layout, 0x20, 13 * 17 + 3, 4), 0x2D);
  EXPECT_EQ(qe::showfont::code_at(layout, 0x20, 5, 15 * 16 + 1), -1);
}

TEST(TableImage, BitmapFilesCarryThePaletteIndicesBothWays) {
  EditImage img{5, 3, {}};
  for (int i = 0; i < 15; ++i) img.pixels.push_back(static_cast<uint8_t>(i));
  const auto bmp = qe::showfont::to_bmp(img);
  EditImage back;
  ASSERT_TRUE(qe::showfont::from_bmp(bmp.data(), bmp.size(), &back));
  EXPECT_EQ(back, img);
  for (size_t cut : {size_t{10}, size_t{60}, bmp.size() - 1}) EXPECT_FALSE(qe::showfont::from_bmp(bmp.data(), cut, &back)) << cut;
}

}  // namespace
