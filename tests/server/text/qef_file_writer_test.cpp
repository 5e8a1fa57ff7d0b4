// The .qef writer: glyph headers and whole files byte for byte against hand-made
// fixtures, read back through the server's reader, and the file names.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fontfile/qef_format.h"
#include "server/text/qef_font.h"
#include "tests/support/fixtures.h"

namespace qe {
namespace {

using Bytes = std::vector<uint8_t>;

struct FontDeleter {
  void operator()(qef_font* f) const { free_qef_font(f); }
};
using FontPtr = std::unique_ptr<qef_font, FontDeleter>;

qef_glyph glyph(uint16_t code, qef_box box, uint8_t fill = 0xA5) {
  qef_glyph g{code, box, {}};
  g.pixels.assign(static_cast<size_t>(qef_pixel_bytes(false, box.width, box.rows)), fill);
  return g;
}

struct RecordCase {
  const char* what;
  int32_t nominal_height;
  qef_box box;        // advance, x, y, width, rows
  Bytes header;       // the record's header bytes
};

const RecordCase kRecords[] = {
    {"16 x 16 box below the baseline: short", 12, {10, 0, -15, 16, 16}, {0xC0 + 10, 0x0F, 0xFF}},
    {"largest short box above the baseline", 12, {63, 15, 15, 16, 16}, {0x80 + 63, 0xFF, 0xFF}},
    {"one pixel", 12, {6, 2, 3, 1, 1}, {0x86, 0x23, 0x00}},
    {"17 columns: long", 12, {20, 0, 0, 17, 2}, {20, 0, 0, 17, 2}},
    {"x 16: long", 12, {20, 16, 0, 2, 2}, {20, 16, 0, 2, 2}},
    {"negative x: long", 12, {8, static_cast<int32_t>(-1), 0, 2, 2}, {8, 0xFF, 0, 2, 2}},
    {"y 16: long", 12, {8, 0, 16, 2, 2}, {8, 0, 16, 2, 2}},
    {"y -16: long", 12, {8, 0, -16, 2, 2}, {8, 0, 0xF0, 2, 2}},
    {"advance 64: long", 12, {64, 0, 0, 2, 2}, {64, 0, 0, 2, 2}},
    {"advance 100 keeps bit 7 clear", 12, {100, 0, 0, 2, 2}, {100, 0, 0, 2, 2}},
    {"space: 5 bytes without pixels", 12, {6, 0, 0, 0, 0}, {6, 0, 0, 0, 0}},
    {"130-pixel font: advance 260 stores 4", 130, {260, 0, 0, 200, 2}, {4, 0, 0, 200, 2}},
    {"130-pixel font: small boxes long too", 130, {18, 0, -15, 16, 16}, {18, 0, 0xF1, 16, 16}},
};

std::string font_path(int32_t nominal_height) { return "/FONTS/Case" + std::to_string(nominal_height) + ".qef"; }

TEST(QefWriter, GlyphRecordsByteForByteAndReadBack) {
  for (const RecordCase& c : kRecords) {
    SCOPED_TRACE(c.what);
    const qef_glyph g = glyph(0x41, c.box);
    qef_header h{};
    Bytes image;
    ASSERT_TRUE(build_qef_image(h, {g}, c.nominal_height, &image));
    Bytes record = c.header;
    record.insert(record.end(), g.pixels.begin(), g.pixels.end());
    const size_t area = sizeof(qef_header) + 6;
    ASSERT_EQ(image.size(), area + record.size());
    EXPECT_EQ(Bytes(image.begin() + static_cast<long>(area), image.end()), record);

    FontPtr f(parse_qef_font(image.data(), image.size(), font_path(c.nominal_height).c_str()));
    ASSERT_TRUE(f);
    ASSERT_EQ(f->glyph_count, 1);
    EXPECT_EQ(f->codes[0], 0x41);
    EXPECT_EQ(f->offsets[0], 0u);
    glyph_metrics m;
    const uint8_t* pixels = decode_qef_glyph(f.get(), qef_glyph_record(f.get(), 0), &m);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(m.advance, c.box.advance);
    EXPECT_EQ(m.x, c.box.x);
    EXPECT_EQ(m.y, c.box.y);
    EXPECT_EQ(m.width, c.box.width);
    EXPECT_EQ(m.rows, c.box.rows);
    EXPECT_EQ(Bytes(pixels, pixels + g.pixels.size()), g.pixels);
  }
}

// A whole two-glyph file, every byte after the strings written out by hand.
TEST(QefWriter, WholeFileLayout) {
  qef_header h{};
  std::snprintf(h.face_name, sizeof h.face_name, "Tiny");
  h.cell_height = 12, h.avg_width = 6, h.max_width = 6, h.ascent = 9, h.descent = 3, h.weight = 400;
  h.glyph_count = 99, h.bitmap_size = 99, h.version = 7;  // the writer fills these in
  const std::vector<qef_glyph> glyphs = {glyph(0x20, {6, 0, 0, 0, 0}), glyph(0x2D, {6, 1, 4, 4, 1}, 0x0F)};
  Bytes image;
  ASSERT_TRUE(build_qef_image(h, glyphs, 12, &image));
  ASSERT_EQ(image.size(), 492u + 4 + 8 + 5 + 4);
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), (Bytes{2, 0, 0, 0}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()) + 260), "Tiny");
  const Bytes words = {0, 0, 0, 0,  12, 0, 0, 0, 6, 0, 0, 0, 6, 0, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0,
                       2, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 144, 1, 0, 0, 9, 0, 0, 0};
  EXPECT_EQ(Bytes(image.begin() + 444, image.begin() + 492), words);
  const Bytes tables = {0x20, 0, 0x2D, 0, 0, 0, 0, 0, 5, 0, 0, 0};
  EXPECT_EQ(Bytes(image.begin() + 492, image.begin() + 504), tables);
  const Bytes area = {6, 0, 0, 0, 0, 0x86, 0x14, 0x30, 0x0F};
  EXPECT_EQ(Bytes(image.begin() + 504, image.end()), area);
}

TEST(QefWriter, RefusesWhatNoReaderCouldSearch) {
  qef_header h{};
  Bytes image{1, 2, 3};
  EXPECT_FALSE(build_qef_image(h, {glyph(0x42, {6, 0, 0, 1, 1}), glyph(0x41, {6, 0, 0, 1, 1})}, 12, &image));
  EXPECT_TRUE(image.empty());
  EXPECT_FALSE(build_qef_image(h, {glyph(0x41, {6, 0, 0, 1, 1}), glyph(0x41, {6, 0, 0, 1, 1})}, 12, &image));
  qef_glyph short_pixels = glyph(0x41, {6, 0, 0, 4, 4});
  short_pixels.pixels.pop_back();
  EXPECT_FALSE(build_qef_image(h, {short_pixels}, 12, &image));
}

TEST(QefWriter, FileIsCreatedAnew) {
  test::TempDir dir;
  const std::string path = dir.path() + "/Tiny12.qef";
  const Bytes old(5000, 0xEE);
  ASSERT_TRUE(write_qef_file(path, old));
  qef_header h{};
  Bytes image;
  ASSERT_TRUE(build_qef_image(h, {glyph(0x41, {6, 0, 0, 2, 2})}, 12, &image));
  ASSERT_TRUE(write_qef_file(path, image));
  EXPECT_EQ(test::read_file(path), image);
  EXPECT_FALSE(write_qef_file(dir.path() + "/missing/Tiny12.qef", image));
}

TEST(QefWriter, FileNames) {
  const struct {
    const char* face;
    int32_t style;
    int height;
    const char* name;
  } kNames[] = {
      {"Arial", kQefStyleBold | kQefStyleItalic, 9, "ArialBI09.qef"},
      {"Arial", 0, 12, "Arial12.qef"},
      {"Arial", kQefStyleBold, 12, "ArialB12.qef"},
      {"Times New Roman", kQefStyleItalic, 130, "TimesNewRomanI130.qef"},
      {"DeReded", kQefGreyGlyphs, 8, "DeReded08.qef"},
  };
  for (const auto& n : kNames) EXPECT_EQ(qef_file_name(n.face, n.style, n.height), n.name) << n.face;
}

}  // namespace
}  // namespace qe
