// The .qef reader: both byte orders, glyph header forms, pixel layouts, the widths
// of proportional fonts and files that lie about their sizes.
#include "server/text/qef_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "library/files/files.h"
#include "tests/server/text/qef_writer.h"
#include "tests/support/fixtures.h"

namespace qe {
namespace {

using test::TestFont;
using test::TestGlyph;

struct FontDeleter {
  void operator()(qef_font* f) const { free_qef_font(f); }
};
using FontPtr = std::unique_ptr<qef_font, FontDeleter>;

FontPtr parse(const std::vector<uint8_t>& image, const char* path = "/fonts/Test12.qef") {
  return FontPtr(parse_qef_font(image.data(), image.size(), path));
}

// Every inked position of table entry `index`, as (column, row, ink).
std::vector<std::tuple<int, int, int>> ink_of(const qef_font* f, int index) {
  glyph_metrics m;
  const uint8_t* px = decode_qef_glyph(f, qef_glyph_record(f, index), &m);
  std::vector<std::tuple<int, int, int>> out;
  for (int r = 0; r < m.rows; ++r)
    for (int c = 0; c < m.width; ++c)
      if (int v = qef_pixel(f, m, px, c, r)) out.emplace_back(c, r, v);
  return out;
}

TEST(QefReader, OtherByteOrderLoadsTheSame) {
  TestFont little = test::small_font();
  TestFont big = little;
  big.big_endian = true;
  auto a = parse(test::qef_image(little));
  auto b = parse(test::qef_image(big));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->version, 2);
  EXPECT_EQ(std::memcmp(a.get(), b.get(), offsetof(qef_font, offsets)), 0);
  ASSERT_EQ(a->glyph_count, 5);
  for (int i = 0; i < a->glyph_count; ++i) {
    EXPECT_EQ(a->codes[i], b->codes[i]);
    EXPECT_EQ(a->offsets[i], b->offsets[i]);
  }
  EXPECT_EQ(std::memcmp(a->glyphs, b->glyphs, static_cast<size_t>(a->bitmap_size)), 0);
  EXPECT_EQ(a->line_height, 12);
  EXPECT_EQ(a->ascent, 9);
  EXPECT_EQ(a->descent, 3);
}

TEST(QefReader, ProportionalWidthsComeFromTheGlyphs) {
  auto f = parse(test::qef_image(test::small_font()));
  ASSERT_TRUE(f);
  // Advances 4, 5, 7, 6, 8: largest 8, 30 / 5 - 1 = 5; the header's 6 and 8 are not used.
  EXPECT_EQ(f->max_width, 8);
  EXPECT_EQ(f->char_width, 5);
  TestFont fixed = test::small_font();
  fixed.flags = 0;
  auto g = parse(test::qef_image(fixed));
  EXPECT_EQ(g->char_width, 6);
  EXPECT_EQ(g->max_width, 8);
}

TEST(QefReader, SearchStepAndBaseName) {
  TestFont one;
  one.glyphs = {test::picture_glyph('A', 5, 0, 0, {"#"})};
  auto f = parse(test::qef_image(one), "/usr/share/FONTS/DeReded12.qef");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->search_step, 2);
  EXPECT_STREQ(f->base_name, "DeReded12");
  EXPECT_EQ(f->nominal_height, 12);
  const std::string long_name = "/f/" + std::string(50, 'x') + "16.qef";
  auto g = parse(test::qef_image(one), long_name.c_str());
  EXPECT_EQ(std::strlen(g->base_name), 39u);
  // Without a height in the name the line height decides the header forms.
  auto h = parse(test::qef_image(one), "plain.qef");
  EXPECT_STREQ(h->base_name, "plain");
  EXPECT_EQ(h->nominal_height, 12);
}

TEST(QefReader, GreyAndOneBitGlyphsTakeTheirSizesAndDrawAlike) {
  TestFont bits;
  bits.glyphs = {test::picture_glyph('A', 5, 0, 0, {"#.#", ".##"})};
  TestFont grey = bits;
  grey.style = 0x100;
  auto a = parse(test::qef_image(bits));
  auto b = parse(test::qef_image(grey));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->bitmap_size, 3 + 1);
  EXPECT_EQ(b->bitmap_size, 3 + 6);
  EXPECT_EQ(b->type & kQefGreyGlyphs, kQefGreyGlyphs);
  const auto ink = ink_of(a.get(), 0);
  EXPECT_EQ(ink, ink_of(b.get(), 0));
  EXPECT_EQ(ink.size(), 4u);
}

TEST(QefReader, GreyLevelsAreTheStoredBytes) {
  TestFont grey;
  grey.style = 0x100;
  TestGlyph g{'A', 3, 0, 0, 2, 1, {17, 200}};
  grey.glyphs = {g};
  auto f = parse(test::qef_image(grey));
  const std::vector<std::tuple<int, int, int>> want = {{0, 0, 17}, {1, 0, 200}};
  EXPECT_EQ(ink_of(f.get(), 0), want);
}

struct HeaderCase {
  int nominal_height;
  std::vector<uint8_t> header;  // the record's header bytes
  glyph_metrics want;
};

TEST(QefReader, GlyphHeadersDecode) {
  const HeaderCase cases[] = {
      // 130-pixel font: long form only, wrapped advances restored.
      {130, {44, 0, 0, 200, 1}, {300, 0, 0, 200, 1, 0}},
      {130, {180, 0, 0, 200, 1}, {200, 0, 0, 200, 1, 0}},
      {130, {210, 0, 0, 200, 1}, {210, 0, 0, 200, 1, 0}},
      {130, {4, 0, 0, 200, 1}, {260, 0, 0, 200, 1, 0}},
      {130, {0x90, 2, 0xfe, 3, 1}, {0x90, -2, 2, 3, 1, 0}},  // bit 7 is advance in a big font
      // 12-pixel font: short form, sign of y in bit 6.
      {12, {0xC0 + 9, 0x0F, 0xFF}, {9, -15, 0, 16, 16, 0}},
      {12, {0x80 + 3, 0x25, 0x12}, {3, 5, 2, 2, 3, 0}},
      {12, {100, 0xff, 0xfd, 2, 2}, {100, -3, -1, 2, 2, 0}},
      {12, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    TestFont f;
    f.nominal_height = c.nominal_height;
    std::vector<uint8_t> image = test::qef_image(f);
    std::vector<uint8_t> rec = c.header;
    const glyph_metrics& w = c.want;
    rec.resize(rec.size() + static_cast<size_t>((w.width * w.rows + 7) / 8), 0xff);
    // One glyph at offset 0.
    image[468] = 1;
    image[488] = static_cast<uint8_t>(rec.size());
    image.insert(image.end(), {'A', 0, 0, 0, 0, 0});
    image.insert(image.end(), rec.begin(), rec.end());
    const std::string path = "/f/Big" + std::to_string(c.nominal_height) + ".qef";
    auto font = parse(image, path.c_str());
    ASSERT_TRUE(font);
    glyph_metrics m;
    ASSERT_NE(decode_qef_glyph(font.get(), qef_glyph_record(font.get(), 0), &m), nullptr);
    EXPECT_EQ(std::memcmp(&m, &w, sizeof m), 0)
        << c.nominal_height << " byte0 " << int(c.header[0]) << ": " << m.advance << " " << m.y << " " << m.x << " "
        << m.width << " " << m.rows;
  }
}

TEST(QefReader, WriterUsesTheShortFormWhereItFits) {
  TestFont f;
  TestGlyph g{'A', 7, 0, -15, 16, 16, {}};
  EXPECT_EQ(test::glyph_header(f, g), (std::vector<uint8_t>{0xC7, 0x0F, 0xFF}));
  g.width = 17;
  EXPECT_EQ(test::glyph_header(f, g).size(), 5u);
}

// Files that lie about their sizes or order.
TEST(QefReader, BadFilesGiveNoFont) {
  const std::vector<uint8_t> good = test::qef_image(test::small_font());
  const size_t n = 5;
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
  };
  std::vector<Case> cases;
  cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 491)});
  cases.push_back({"short codes", std::vector<uint8_t>(good.begin(), good.begin() + 492 + 2 * n - 1)});
  cases.push_back({"short glyph area", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  auto patched = [&](size_t at, uint32_t v) {
    auto img = good;
    test::put32(img, at, v, false);
    return img;
  };
  cases.push_back({"huge count", patched(468, 0x7fffffff)});
  cases.push_back({"negative count", patched(468, 0xffffffff)});
  cases.push_back({"negative glyph area", patched(488, 0x80000000)});
  auto disorder = good;
  std::swap(disorder[492 + 2], disorder[492 + 4]);  // '-' after 'A'
  cases.push_back({"codes out of order", disorder});
  auto twice = good;
  twice[492 + 4] = twice[492 + 2];
  twice[492 + 5] = twice[492 + 3];
  cases.push_back({"code twice", twice});
  cases.push_back({"empty", {}});
  for (const auto& c : cases) EXPECT_FALSE(parse(c.image)) << c.what;
  EXPECT_EQ(parse_qef_font(nullptr, 100, "x"), nullptr);
}

TEST(QefReader, GlyphsOutsideTheAreaAreMissing) {
  TestFont t = test::small_font();
  auto image = test::qef_image(t);
  const size_t offsets_at = 492 + 2 * t.glyphs.size();
  const uint32_t area = static_cast<uint32_t>(image.size() - offsets_at - 4 * t.glyphs.size());
  test::put32(image, offsets_at + 4 * 1, area, false);      // '-' just past the area
  test::put32(image, offsets_at + 4 * 4, area - 3, false);  // euro: header fits, pixels do not
  auto f = parse(image);
  ASSERT_TRUE(f);
  EXPECT_EQ(qef_glyph_record(f.get(), 1), nullptr);
  glyph_metrics m{1, 1, 1, 1, 1, 1};
  EXPECT_EQ(decode_qef_glyph(f.get(), qef_glyph_record(f.get(), 4), &m), nullptr);
  EXPECT_EQ(m.width, 0);
  EXPECT_EQ(m.advance, 0);
  EXPECT_EQ(qef_glyph_record(f.get(), -1), nullptr);
  EXPECT_EQ(qef_glyph_record(f.get(), 5), nullptr);
  EXPECT_NE(decode_qef_glyph(f.get(), qef_glyph_record(f.get(), 2), &m), nullptr);
}

TEST(QefReader, ReadsFromAnOpenFile) {
  test::TempDir dir;
  const std::string path = dir.file("Test12.qef");
  auto image = test::qef_image(test::small_font());
  ASSERT_TRUE(test::write_file(path, image));
  int id = qe_openA(path.c_str(), QE_FILE_READ);
  ASSERT_GE(id, 0);
  FontPtr f(read_qef_font(id, path.c_str()));
  qe_close(id);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->glyph_count, 5);
  EXPECT_STREQ(f->base_name, "Test12");

  // A count that promises more than the file holds is refused before any allocation.
  test::put32(image, 468, 0x7fffffff, false);
  ASSERT_TRUE(test::write_file(path, image));
  id = qe_openA(path.c_str(), QE_FILE_READ);
  EXPECT_EQ(read_qef_font(id, path.c_str()), nullptr);
  qe_close(id);
  image.resize(400);
  ASSERT_TRUE(test::write_file(path, image));
  id = qe_openA(path.c_str(), QE_FILE_READ);
  EXPECT_EQ(read_qef_font(id, path.c_str()), nullptr);
  qe_close(id);
}

}  // namespace
}  // namespace qe
