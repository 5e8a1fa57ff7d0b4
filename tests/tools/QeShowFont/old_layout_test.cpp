// The older .qef layout's import: codes with an advance in ascending order,
// rows turned into the version-2 packing, both byte orders, bad files refused.
#include <gtest/gtest.h>

#include "fontfile/qef_old_layout.h"
#include "tests/tools/QeShowFont/old_layout_fixture.h"
#include "tools/QeShowFont/font_table.h"

namespace {

using qe::test::OldGlyph;

std::vector<OldGlyph> printable_ascii() {
  std::vector<OldGlyph> g;
  for (int c = 126; c >= 32; --c) g.push_back({c, 7, 1, 0, {"#.#", ".#."}});
  g.push_back({20, 7, 0, 0, {"#"}});  // control codes are never glyphs
  return g;
}

// The bits of a version-2 one-bit glyph, top row first.
std::vector<std::string> picture(const qe::qef_glyph& g) {
  std::vector<std::string> rows;
  for (int r = 0; r < g.box.rows; ++r) {
    std::string row;
    for (int c = 0; c < g.box.width; ++c) {
      const size_t k = static_cast<size_t>(r) * g.box.width + c;
      row += (g.pixels[k / 8] >> (k % 8) & 1) ? '#' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

class OldLayoutOrder : public ::testing::TestWithParam<bool> {};

TEST_P(OldLayoutOrder, CodesWithAnAdvanceBecomeAscendingGlyphs) {
  const auto image = qe::test::old_layout_image(1, printable_ascii(), GetParam());
  qe::qef_header h;
  std::vector<qe::qef_glyph> glyphs;
  ASSERT_TRUE(qe::import_qef_old_layout(image.data(), image.size(), &h, &glyphs));
  ASSERT_EQ(glyphs.size(), 95u);
  for (size_t i = 0; i < glyphs.size(); ++i) EXPECT_EQ(glyphs[i].code, 32 + i);
  EXPECT_EQ(h.cell_height, 12);
  EXPECT_EQ(h.descent, 3);
  EXPECT_EQ(glyphs[0].box.advance, 7);
  EXPECT_EQ(picture(glyphs[0]), (std::vector<std::string>{"#.#", ".#."}));
}

TEST_P(OldLayoutOrder, EditorLoadsItAsAVersionTwoTable) {
  const auto image = qe::test::old_layout_image(1, printable_ascii(), GetParam());
  qe::showfont::FontTable font;
  ASSERT_TRUE(font.load(image.data(), image.size(), 12));
  EXPECT_EQ(font.codes.size(), 95u);
  EXPECT_EQ(font.codes.front(), 32);
  EXPECT_EQ(font.codes.back(), 126);
  EXPECT_EQ(font.metrics.ascent, 9);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, OldLayoutOrder, ::testing::Bool());

TEST(OldLayout, WideRowsAreReadMostSignificantBitFirst) {
  // 20 columns: three bytes a row, the last partly used.
  const std::vector<OldGlyph> g{{'A', 22, 2, -3, {"#..................#", ".#######.#.#.#.#...."}}};
  for (bool big : {false, true}) {
    const auto image = qe::test::old_layout_image(0, g, big);
    qe::qef_header h;
    std::vector<qe::qef_glyph> glyphs;
    ASSERT_TRUE(qe::import_qef_old_layout(image.data(), image.size(), &h, &glyphs)) << big;
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(picture(glyphs[0]), g[0].rows);
    EXPECT_EQ(glyphs[0].box.x, 2);
    EXPECT_EQ(glyphs[0].box.y, -3);
    EXPECT_EQ(glyphs[0].box.advance, 22);
  }
}

TEST(OldLayout, VersionTwoFilesAreNotTheOldLayout) {
  auto image = qe::test::old_layout_image(2, {}, false);
  EXPECT_FALSE(qe::is_qef_old_layout(image.data(), image.size()));
  image = qe::test::old_layout_image(2, {}, true);
  EXPECT_FALSE(qe::is_qef_old_layout(image.data(), image.size()));
}

// Every length short of the whole file: the rows of "~" pass the end.
TEST(OldLayout, FileCutAnywhereIsRefused) {
  const auto image = qe::test::old_layout_image(1, {{'A', 8, 0, 0, {"####"}}, {'~', 9, 0, 0, {"#.#.#.#.#", "#########"}}}, false);
  for (size_t size = 0; size < image.size(); ++size) {
    // A block of exactly that size, so a read past it is caught under AddressSanitizer.
    const std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
    qe::showfont::FontTable font;
    EXPECT_FALSE(font.load(cut.data(), cut.size(), 12)) << size;
    EXPECT_TRUE(font.codes.empty());
  }
}

struct BadCase {
  const char* what;
  size_t record_byte;  // byte of 'A''s record to change
  uint8_t value;
  size_t cut;          // bytes cut from the end
};

class OldLayoutBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(OldLayoutBad, IsRefusedWithNothingKept) {
  const BadCase& c = GetParam();
  auto image = qe::test::old_layout_image(1, {{'A', 8, 0, 0, {"####", "#..#", "####"}}}, false);
  if (c.record_byte) image[492 + 12 * 'A' + c.record_byte] = c.value;
  image.resize(image.size() - c.cut);
  qe::qef_header h;
  std::vector<qe::qef_glyph> glyphs{qe::qef_glyph{}};
  EXPECT_FALSE(qe::import_qef_old_layout(image.data(), image.size(), &h, &glyphs)) << c.what;
  EXPECT_TRUE(glyphs.empty());
  qe::showfont::FontTable font;
  EXPECT_FALSE(font.load(image.data(), image.size(), 12));
  EXPECT_TRUE(font.codes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, OldLayoutBad,
    ::testing::Values(BadCase{"rows pass the end", 0, 0, 1}, BadCase{"records cut", 0, 0, 3 + 3000},
                      BadCase{"header cut", 0, 0, 3 + 3072 + 100}, BadCase{"offset beyond the rows", 4, 0xff, 0},
                      BadCase{"offset near 4 GB", 7, 0xff, 0}, BadCase{"too many rows", 3, 20, 0},
                      BadCase{"wider than 32", 2, 33, 0}, BadCase{"negative width", 2, 0xf0, 0},
                      BadCase{"negative height", 3, 0x80, 0}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
