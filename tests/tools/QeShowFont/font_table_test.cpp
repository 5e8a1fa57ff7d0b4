// The font editor's table in memory: saving, default characters, bold,
// shared records, reduction, merging and bad files.
#include <gtest/gtest.h>

#include "fontfile/qef_format.h"
#include "tests/server/text/qef_writer.h"
#include "tests/support/fixtures.h"
#include "tools/QeShowFont/font_files.h"
#include "tools/QeShowFont/font_table.h"

namespace {

using qe::showfont::FontTable;
using qe::test::picture_glyph;
using qe::test::TestFont;

FontTable load(const TestFont& f) {
  const auto image = qe::test::qef_image(f);
  FontTable t;
  EXPECT_TRUE(t.load(image.data(), image.size(), f.nominal_height));
  return t;
}

TestFont fixed_font() {
  TestFont f = qe::test::small_font();
  f.flags = 0;
  f.avg_width = 6;
  f.max_width = 8;
  return f;
}

qe::showfont::SaveNames names_of(const TestFont& f) {
  return {"Test", "Test-" + std::to_string(f.nominal_height), ""};
}

TEST(FontSave, LongFormRecordsAreSavedShortWhereTheyFit) {
  const TestFont f = fixed_font();
  FontTable t = load(f);
  // Stored again by the editor: every record of its own in the long form.
  for (size_t i = 0; i < t.codes.size(); ++i) {
    qe::qef_glyph g;
    ASSERT_TRUE(t.decode(i, &g));
    t.set_glyph(g);
  }
  ASSERT_EQ(t.refs[1].size, 5u + 1u);
  std::vector<uint8_t> saved;
  ASSERT_TRUE(qe::showfont::build_save_image(t, names_of(f), &saved));
  TestFont expected = f;
  expected.max_width = expected.avg_width;  // fixed pitch: never wider than the cell
  EXPECT_EQ(saved, qe::test::qef_image(expected));
  qe::qef_tables back;
  ASSERT_TRUE(qe::parse_qef_tables(saved.data(), saved.size(), &back));
  // The space has no box: a 5-byte record; the other four are 3 bytes and their pixels.
  EXPECT_EQ(back.header.bitmap_size, 5 + (3 + 1) + (3 + 3) + (3 + 2) + (3 + 2));
  EXPECT_EQ(back.header.max_width, 6);
}

TEST(FontSave, ProportionalFontsKeepTheirWidestAdvance) {
  const TestFont f = qe::test::small_font();
  FontTable t = load(f);
  EXPECT_EQ(t.metrics.max_width, 8);
  EXPECT_EQ(t.metrics.avg_width, (4 + 5 + 7 + 6 + 8) / 5 - 1);
  std::vector<uint8_t> saved;
  ASSERT_TRUE(qe::showfont::build_save_image(t, names_of(f), &saved));
  FontTable back;
  ASSERT_TRUE(back.load(saved.data(), saved.size(), 12));
  EXPECT_EQ(back.codes, t.codes);
  EXPECT_EQ(back.header.max_width, 8);
  for (size_t i = 0; i < t.codes.size(); ++i) {
    qe::qef_glyph a, b;
    ASSERT_TRUE(t.decode(i, &a));
    ASSERT_TRUE(back.decode(i, &b));
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.box.advance, b.box.advance);
  }
}

TEST(FontSave, HeaderTakesTheNamesAndTheStyle) {
  FontTable t = load(qe::test::small_font());
  t.metrics.style |= qe::kQefStyleBold;
  std::vector<uint8_t> saved;
  const std::string long_face(40, 'F');
  ASSERT_TRUE(qe::showfont::build_save_image(t, {long_face, "Full", "(c) us"}, &saved));
  qe::qef_tables back;
  ASSERT_TRUE(qe::parse_qef_tables(saved.data(), saved.size(), &back));
  EXPECT_EQ(std::string(back.header.face_name), std::string(31, 'F'));
  EXPECT_STREQ(back.header.full_name, "Full");
  EXPECT_STREQ(back.header.notice, "(c) us");
  EXPECT_EQ(back.header.weight, 700);
  EXPECT_EQ(back.header.style & 0x6, qe::kQefStyleBold);
}

TEST(FontSave, FileThatCannotBeMadeIsNamedInTheFailure) {
  const FontTable t = load(qe::test::small_font());
  qe::test::TempDir dir;
  const std::string missing = dir.file("no/such/Test12.qef");
  const std::string failure = qe::showfont::save_font(t, {"Test", "", ""}, missing);
  EXPECT_NE(failure.find(missing), std::string::npos) << failure;
  const std::string path = dir.file("Test12.qef");
  EXPECT_EQ(qe::showfont::save_font(t, {"Test", "", ""}, path), "");
  EXPECT_EQ(qe::test::read_file(path).size(), 492u + 6 * 5 + 5 + (3 + 1) + (3 + 3) + (3 + 2) + (3 + 2));
}

TEST(FontSave, ClearedGlyphIsAFiveByteRecordWithItsAdvance) {
  FontTable t = load(qe::test::small_font());
  qe::qef_glyph cleared;
  cleared.code = 'A';
  cleared.box.advance = 9;
  t.set_glyph(cleared);
  qe::qef_glyph g;
  ASSERT_TRUE(t.glyph('A', &g));
  EXPECT_EQ(g.box.width, 0);
  EXPECT_EQ(g.box.rows, 0);
  EXPECT_EQ(g.box.advance, 9);
}

// Six records alike go, five stay: the box fills the cell of every code.
class DefaultCharacters : public ::testing::TestWithParam<int> {};

TEST_P(DefaultCharacters, GoOnlyWithFiveCopies) {
  const int boxes = GetParam();
  TestFont f = qe::test::small_font();
  for (int i = 0; i < boxes; ++i)
    qe::test::add_glyphs(f, {picture_glyph(static_cast<uint16_t>(0x400 + i), 6, 0, 0, {"####", "#..#", "####"})});
  qe::test::add_glyphs(f, {picture_glyph(0x500, 6, 0, 0, {"####", "#..#", "###."})});
  FontTable t = load(f);
  const size_t before = t.codes.size();
  t.remove_defaults();
  if (boxes >= 6) {
    EXPECT_EQ(t.codes.size(), before - static_cast<size_t>(boxes));
    EXPECT_EQ(t.find(0x400), -1);
  } else {
    EXPECT_EQ(t.codes.size(), before);
  }
  EXPECT_GE(t.find(0x500), 0);
  EXPECT_GE(t.find('A'), 0);
}

INSTANTIATE_TEST_SUITE_P(Boxes, DefaultCharacters, ::testing::Values(5, 6, 7));

TEST(FontEdits, MakeBoldWidensEveryGlyphByOne) {
  TestFont f = qe::test::small_font();
  f.flags = 0;
  FontTable t = load(f);
  t.vietnamese_copies();
  t.make_bold();
  EXPECT_EQ(t.metrics.style & qe::kQefStyleBold, qe::kQefStyleBold);
  EXPECT_EQ(t.metrics.max_width, 9);
  EXPECT_EQ(t.metrics.avg_width, 7);
  qe::qef_glyph minus, space;
  ASSERT_TRUE(t.glyph('-', &minus));
  EXPECT_EQ(minus.box.width, 4);
  EXPECT_EQ(minus.box.advance, 6);
  EXPECT_EQ(minus.pixels[0] & 0x0f, 0x0f);
  qe::qef_glyph a;
  ASSERT_TRUE(t.glyph('A', &a));
  // "..#.." becomes "..##.." : bits 2 and 3 of the first row of six.
  EXPECT_EQ(a.pixels[0] & 0x3f, 0x0c);
  ASSERT_TRUE(t.glyph(0x20, &space));
  EXPECT_EQ(space.box.width, 0);
  EXPECT_EQ(space.box.advance, 5);
}

TEST(FontEdits, VietnameseCopiesShareTheRecord) {
  TestFont f = qe::test::small_font();
  qe::test::add_glyphs(f, {picture_glyph('O', 6, 0, 0, {"###", "#.#", "###"}),
                           picture_glyph('u', 6, 0, 0, {"#.#", "###"})});
  FontTable t = load(f);
  t.vietnamese_copies();
  ASSERT_GE(t.find(0x01A0), 0);
  EXPECT_TRUE(t.refs[static_cast<size_t>(t.find(0x01A0))].same_record(t.refs[static_cast<size_t>(t.find('O'))]));
  EXPECT_TRUE(t.refs[static_cast<size_t>(t.find(0x01B0))].same_record(t.refs[static_cast<size_t>(t.find('u'))]));
  EXPECT_EQ(t.find(0x01A1), -1);  // no "o"
  // Bold keeps them shared, and deleting "O" leaves U+01A0 its glyph.
  t.make_bold();
  EXPECT_TRUE(t.refs[static_cast<size_t>(t.find(0x01A0))].same_record(t.refs[static_cast<size_t>(t.find('O'))]));
  t.remove('O');
  qe::qef_glyph g;
  ASSERT_TRUE(t.glyph(0x01A0, &g));
  EXPECT_EQ(g.box.width, 4);
}

TEST(FontEdits, MergeKeepsExistingGlyphsUnlessReplacing) {
  TestFont mine = qe::test::small_font();
  TestFont other;
  other.flags = 1;
  for (uint16_t c = 0x40; c <= 0x5B; ++c) other.glyphs.push_back(picture_glyph(c, 9, 0, 0, {"#########"}));
  for (bool replace : {false, true}) {
    FontTable t = load(mine);
    const FontTable o = load(other);
    t.merge(o, 0x41, 0x5A, replace);
    qe::qef_glyph a, b;
    ASSERT_TRUE(t.glyph('A', &a));
    EXPECT_EQ(a.box.width, replace ? 9 : 5);
    ASSERT_TRUE(t.glyph('B', &b));
    EXPECT_EQ(b.box.width, 9);
    EXPECT_EQ(t.find(0x40), -1);
    EXPECT_EQ(t.find(0x5B), -1);
    EXPECT_EQ(t.codes.size(), mine.glyphs.size() + 25);
  }
}

TestFont mixed_scripts() {
  TestFont f;
  f.flags = 1;
  for (uint16_t c : {0x31, 0x41, 0xE9, 0x0391, 0x0410, 0x0451, 0x0491, 0x0627, 0x20AC, 0x3042, 0x4E00, 0xAC00})
    f.glyphs.push_back(picture_glyph(c, 5, 0, 0, {"#"}));
  return f;
}

struct Reduction {
  int position;
  std::vector<uint16_t> kept;
};

class ReduceToCharset : public ::testing::TestWithParam<Reduction> {};

TEST_P(ReduceToCharset, KeepsOnlyTheSet) {
  FontTable t = load(mixed_scripts());
  qe::showfont::reduce_to_charset(&t, GetParam().position, QE_BINARY_DIR "/Codetables");
  EXPECT_EQ(t.codes, GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, ReduceToCharset,
    ::testing::Values(Reduction{5, {0x0410, 0x0451, 0x0491}}, Reduction{7, {0x0391}},
                      Reduction{6, {0x31, 0x41, 0xE9, 0x20AC}}, Reduction{2, {0x0627}},
                      // Code tables: codes below 256 always map, as the library's lookup answers.
                      Reduction{3, {0x31, 0x41, 0xE9, 0x0391, 0x0410, 0x0451, 0x3042, 0x4E00}},
                      Reduction{9, {0x31, 0x41, 0xE9, 0x0391, 0x0410, 0x0451, 0x20AC, 0x3042, 0x4E00, 0xAC00}},
                      Reduction{0, {0x31, 0x41, 0xE9, 0x0391, 0x0410, 0x0451, 0x0491, 0x0627, 0x20AC, 0x3042,
                                    0x4E00, 0xAC00}}),
    [](const auto& info) { return "Position" + std::to_string(info.param.position); });

TEST(ReduceToCharset, MissingCodeTableDeletesNothing) {
  FontTable t = load(mixed_scripts());
  EXPECT_EQ(qe::showfont::reduce_to_charset(&t, 4, "/nonexistent"), 0);
  EXPECT_EQ(t.codes.size(), 12u);
}

// Version-2 files cut anywhere or with lying counts and offsets.
TEST(FontLoad, BadFilesLeaveTheTableEmpty) {
  const auto good = qe::test::qef_image(qe::test::small_font());
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    FontTable t;
    EXPECT_FALSE(t.load(good.data(), cut, 12)) << cut;
    EXPECT_TRUE(t.codes.empty());
  }
  auto lying = good;
  lying[468] = 200;  // glyph count
  FontTable t;
  EXPECT_FALSE(t.load(lying.data(), lying.size(), 12));
  // An offset past the area loses that glyph only.
  auto offset = good;
  offset[492 + 2 * 5 + 4 * 2 + 3] = 0x7f;
  ASSERT_TRUE(t.load(offset.data(), offset.size(), 12));
  EXPECT_EQ(t.codes.size(), 4u);
  EXPECT_EQ(t.find('A'), -1);
}

TEST(FontLoad, OtherByteOrderLoadsAlike) {
  TestFont f = qe::test::small_font();
  const FontTable little = load(f);
  f.big_endian = true;
  const FontTable big = load(f);
  EXPECT_EQ(little.codes, big.codes);
  EXPECT_EQ(little.metrics.cell_height, big.metrics.cell_height);
  qe::qef_glyph a, b;
  ASSERT_TRUE(little.glyph('A', &a));
  ASSERT_TRUE(big.glyph('A', &b));
  EXPECT_EQ(a.pixels, b.pixels);
}

}  // namespace
