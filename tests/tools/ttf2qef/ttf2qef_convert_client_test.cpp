// Real conversions of installed fonts, read back through the server's own
// .qef reader: the file's header, records and codes, not its pixels.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fontfile/qef_format.h"
#include "platform/font.h"
#include "server/text/glyphs.h"
#include "server/text/qef_font.h"
#include "tests/support/fixtures.h"
#include "tests/tools/ttf2qef/indic_texts.h"
#include "tools/ttf2qef/converter.h"

namespace {

using qe::ttf2qef::CharsetFilter;
using qe::ttf2qef::ConvertReport;
using qe::ttf2qef::ConvertRequest;

struct FontFree {
  void operator()(qe::qef_font* f) const { qe::free_qef_font(f); }
};
using Font = std::unique_ptr<qe::qef_font, FontFree>;

Font read_back(const std::string& path) {
  const auto bytes = qe::test::read_file(path);
  return Font(qe::parse_qef_font(bytes.data(), bytes.size(), path.c_str()));
}

int index_of(const qe::qef_font& f, uint16_t code) {
  for (int i = 0; i < f.glyph_count; ++i)
    if (f.codes[i] == code) return i;
  return -1;
}

// Bytes from a glyph's record to the next one's (or the area's end).
uint32_t record_size(const qe::qef_font& f, int i) {
  const uint32_t end = i + 1 < f.glyph_count ? f.offsets[i + 1] : static_cast<uint32_t>(f.bitmap_size);
  return end - f.offsets[i];
}

qe::glyph_metrics metrics_of(const qe::qef_font& f, int i) {
  qe::glyph_metrics m{};
  EXPECT_NE(qe::decode_qef_glyph(&f, qe::qef_glyph_record(&f, i), &m), nullptr);
  return m;
}

qe::platform::TextMetrics source_metrics(const char* family, int height) {
  qe::platform::FontRequest q;
  q.face = family;
  q.height = -height;
  q.quality = qe::platform::FontQuality::Mono;
  return qe::platform::Font::create(q)->metrics();
}

ConvertRequest request(const std::string& dir, const char* family, const char* face, int height) {
  ConvertRequest r;
  r.family = family;
  r.face = face;
  r.height = height;
  r.directory = dir;
  return r;
}

std::vector<std::string> written_paths(const ConvertRequest& r, const std::vector<int>& heights, bool bold,
                                       int position, std::vector<std::string>* failed = nullptr) {
  std::vector<std::string> written;
  qe::ttf2qef::RunObserver o;
  o.finished = [&](const ConvertReport& report, bool ok, int) {
    (ok ? written : *failed).push_back(report.path);
  };
  qe::ttf2qef::convert_heights(r, heights, bold, position, o);
  return written;
}

class ConvertedFont : public ::testing::Test {
 protected:
  qe::test::TempDir dir_;
};

TEST_F(ConvertedFont, CutRowsNameTheFileAndShrinkTheCell) {
  ConvertRequest r = request(dir_.path(), "DejaVu Sans", "DejaVuSans", 16);
  r.cut_top = r.cut_bottom = true;
  const auto paths = written_paths(r, {16}, false, 1);
  ASSERT_EQ(paths, std::vector<std::string>{dir_.file("DejaVuSans14.qef")});
  const Font f = read_back(paths[0]);
  ASSERT_TRUE(f);
  const auto tm = source_metrics("DejaVu Sans", 16);
  EXPECT_EQ(f->line_height, tm.height - 2);
  EXPECT_EQ(f->ascent, tm.ascent - 1);
  EXPECT_EQ(f->descent, tm.descent - 1);
  EXPECT_EQ(f->flags, 1);
  EXPECT_EQ(f->nominal_height, 14);
  EXPECT_EQ(f->codes[0], 0x20);
  // The space: a long-form record of width 0 without pixels.
  EXPECT_EQ(record_size(*f, 0), 5u);
  EXPECT_EQ(metrics_of(*f, 0).width, 0);
  EXPECT_GT(metrics_of(*f, 0).advance, 0);
  const int a = index_of(*f, 0x41);
  ASSERT_GE(a, 0);
  const auto m = metrics_of(*f, a);
  EXPECT_GT(m.width * m.rows, 0);
  EXPECT_LE(f->codes[f->glyph_count - 1], 0xFF);
}

TEST_F(ConvertedFont, GreyLevelsStoreAByteAPixel) {
  ConvertRequest r = request(dir_.path(), "DejaVu Sans", "DejaVuSans", 12);
  r.grey = true;
  ASSERT_EQ(written_paths(r, {12}, false, 1).size(), 1u);
  const Font f = read_back(dir_.file("DejaVuSans12.qef"));
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->type & qe::kQefGreyGlyphs);
  ASSERT_GT(f->glyph_count, 150);
  for (int i = 0; i < f->glyph_count; ++i) {
    const auto m = metrics_of(*f, i);
    const uint32_t head = (qe::qef_glyph_record(f.get(), i)[0] & 0x80) ? 3 : 5;
    ASSERT_EQ(record_size(*f, i), head + static_cast<uint32_t>(m.width * m.rows)) << std::hex << f->codes[i];
  }
}

TEST_F(ConvertedFont, ACombiningAccentKeepsItsInkWidthAsAdvance) {
  ASSERT_EQ(written_paths(request(dir_.path(), "DejaVu Sans", "DejaVuSans", 16), {16}, false, 14).size(), 1u);
  const Font f = read_back(dir_.file("DejaVuSans16.qef"));
  ASSERT_TRUE(f);
  const int i = index_of(*f, 0x0301);
  ASSERT_GE(i, 0);
  const auto m = metrics_of(*f, i);
  EXPECT_EQ(m.x, 0);
  EXPECT_GT(m.width, 0);
  EXPECT_EQ(m.advance, m.width);
}

TEST_F(ConvertedFont, AllStandardHeightsWriteNineFilesPerStyle) {
  const ConvertRequest r = request(dir_.path(), "DejaVu Sans", "DejaVuSans", 99);
  const std::vector<int> heights(std::begin(qe::ttf2qef::kStandardHeights), std::end(qe::ttf2qef::kStandardHeights));
  const auto paths = written_paths(r, heights, true, 13);
  std::vector<std::string> expected;
  for (const char* h : {"08", "10", "12", "14", "16", "18", "20", "24", "32"})
    for (const char* style : {"", "B"}) expected.push_back(dir_.file(std::string("DejaVuSans") + style + h + ".qef"));
  EXPECT_EQ(paths, expected);
  const auto bytes = qe::test::read_file(dir_.file("DejaVuSansB12.qef"));
  ASSERT_GE(bytes.size(), sizeof(qe::qef_header));
  qe::qef_header h;
  std::memcpy(&h, bytes.data(), sizeof h);
  EXPECT_EQ(h.style, qe::kQefStyleBold);
  EXPECT_GT(h.glyph_count, 80);  // U+1EA0..U+1EF9 and the space
}

// A file that cannot be made is reported with its path; the next height goes on.
TEST_F(ConvertedFont, AnUnwritableFileIsReportedAndTheRunGoesOn) {
  ASSERT_EQ(mkdir(dir_.file("DejaVuSans10.qef").c_str(), 0700), 0);  // a directory where the file would go
  std::vector<std::string> failed;
  const auto paths = written_paths(request(dir_.path(), "DejaVu Sans", "DejaVuSans", 0), {8, 10, 12}, false, 13,
                                   &failed);
  EXPECT_EQ(failed, std::vector<std::string>{dir_.file("DejaVuSans10.qef")});
  EXPECT_EQ(paths, (std::vector<std::string>{dir_.file("DejaVuSans08.qef"), dir_.file("DejaVuSans12.qef")}));

  // A directory that is a file: nothing written, every file reported.
  ASSERT_TRUE(qe::test::write_file(dir_.file("plain"), std::string("x")));
  failed.clear();
  EXPECT_TRUE(written_paths(request(dir_.file("plain"), "DejaVu Sans", "DejaVuSans", 0), {8, 10}, false, 13, &failed)
                  .empty());
  EXPECT_EQ(failed.size(), 2u);
}

// The shaped forms of positions 10 and 11 hold every code the shaper gives for
// the fixture texts, and the server's glyph search finds each of them.
TEST_F(ConvertedFont, ShapedFormsCoverWhatTheShaperGives) {
  struct Case {
    const char* family;
    const char* face;
    int position;
    std::u16string text;
  };
  for (const Case& c : {Case{"Lohit Bengali", "LohitBengali", 10, qe::test::kBengaliText},
                        Case{"Lohit Devanagari", "LohitDevanagari", 11, qe::test::kDevanagariText}}) {
    SCOPED_TRACE(c.family);
    ASSERT_EQ(written_paths(request(dir_.path(), c.family, c.face, 20), {20}, false, c.position).size(), 1u);
    const Font f = read_back(dir_.file(std::string(c.face) + "20.qef"));
    ASSERT_TRUE(f);
    for (char16_t code : qe::test::shaped_codes(c.text))
      EXPECT_NE(qe::font_search_code(f.get(), code), nullptr) << std::hex << int{code};
    for (char16_t code : c.text)
      if (code > 0x0900 && code < 0x0A00) EXPECT_NE(qe::font_search_code(f.get(), code), nullptr) << std::hex << int{code};
  }
}

// A face without the script: its missing-glyph shapes make no glyphs, alone or in forms.
TEST_F(ConvertedFont, AFaceWithoutTheScriptGivesNoForms) {
  ASSERT_EQ(written_paths(request(dir_.path(), "DejaVu Sans", "DejaVuSans", 16), {16}, false, 11).size(), 1u);
  const Font f = read_back(dir_.file("DejaVuSans16.qef"));
  ASSERT_TRUE(f);
  for (int i = 0; i < f->glyph_count; ++i) EXPECT_LT(f->codes[i], 0x0900) << std::hex << f->codes[i];
}

TEST(RightsNoticeOfAFamily, ComesFromItsFontFile) {
  EXPECT_NE(qe::ttf2qef::family_rights_notice("DejaVu Sans").find("Bitstream"), std::string::npos);
}

}  // namespace
