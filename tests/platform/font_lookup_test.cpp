// Finding faces: substitution through the shipped rules, metrics, the golden
// metrics table, character sets, the family list and bad requests.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/font.h"
#include "platform/gfx.h"
#include "tests/platform/font_files.h"
#include "tests/support/fixtures.h"

using namespace qe::platform;
using qe::test::use_test_font_config;

namespace {

class FontLookup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(use_test_font_config()); }
};

std::unique_ptr<Font> font(const std::string& face, int32_t height, Pitch pitch = Pitch::Default,
                           uint8_t charset = kDefaultCharset) {
  FontRequest r;
  r.face = face;
  r.height = height;
  r.pitch = pitch;
  r.charset = charset;
  return Font::create(r);
}

TEST_F(FontLookup, WindowsFacesBecomeTheirSubstitutes) {
  struct Case {
    const char* face;
    const char* used;
    bool fixed;
  } cases[] = {
      {"Arial", "Liberation Sans", false},        {"MS Sans Serif", "Liberation Sans", false},
      {"Tahoma", "Liberation Sans", false},       {"Times New Roman", "Liberation Serif", false},
      {"Courier New", "Liberation Mono", true},   {"sans-serif", "DejaVu Sans", false},
      {"No Such Face 42", "DejaVu Sans", false},  {"", "DejaVu Sans", false},
      {"liberation serif", "Liberation Serif", false},  // installed faces match regardless of case
      {"DejaVu Sans Mono", "DejaVu Sans Mono", true},
  };
  for (const auto& c : cases) {
    auto f = font(c.face, -16);
    ASSERT_TRUE(f) << c.face;
    EXPECT_EQ(f->face(), c.used) << c.face;
    EXPECT_EQ((f->metrics().pitch_and_family & kPitchVariable) == 0, c.fixed) << c.face;
  }
}

TEST_F(FontLookup, FixedPitchRequestForAnUnknownFaceGetsAMonospacedFace) {
  auto f = font("No Such Face 42", -16, Pitch::Fixed);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->face(), "DejaVu Sans Mono");
}

TEST_F(FontLookup, CharacterHeightIsTheEmAndCellHeightTheWholeCell) {
  for (int32_t h : {8, 12, 16, 20, 33, 64}) {
    auto f = font("Arial", -h);
    ASSERT_TRUE(f);
    const TextMetrics& m = f->metrics();
    EXPECT_EQ(m.height, m.ascent + m.descent) << h;
    EXPECT_EQ(m.internal_leading, m.height - h) << h;

    auto cell = font("Arial", m.height);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->metrics().height, m.height) << h;
  }
}

TEST_F(FontLookup, BoldAndItalicPickTheirFaces) {
  FontRequest r;
  r.face = "Arial";
  r.height = -16;
  r.weight = 700;
  r.italic = true;
  auto f = Font::create(r);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->face(), "Liberation Sans");
  EXPECT_NE(f->file().find("BoldItalic"), std::string::npos) << f->file();
  EXPECT_EQ(f->metrics().weight, 700);
  EXPECT_TRUE(f->metrics().italic);
}

// The table below is reviewed by eye: metrics as the code documents them, for
// the faces the panels use most. Regenerate with QE_FONT_GOLDEN_OUT=<file>.
TEST_F(FontLookup, MetricsTableEqualsTheGoldenFile) {
  const char* faces[] = {"Arial", "Times New Roman", "Courier New", "Tahoma", "DejaVu Sans"};
  const int32_t heights[] = {-8, -12, -16, -20, -32, 13, 24};
  std::ostringstream table;
  table << "# face, height: height ascent descent internal external ave max weight "
           "first last default break pitch charset | extent of \"Hello, World\"\n";
  for (const char* face : faces)
    for (int32_t h : heights) {
      auto f = font(face, h);
      ASSERT_TRUE(f) << face << h;
      const TextMetrics& m = f->metrics();
      const Size e = f->text_extent(u"Hello, World");
      char line[256];
      std::snprintf(line, sizeof line, "%s, %d: %d %d %d %d %d %d %d %d %04x %04x %04x %04x %02x %d | %dx%d\n",
                    face, int(h), int(m.height), int(m.ascent), int(m.descent), int(m.internal_leading),
                    int(m.external_leading), int(m.ave_char_width), int(m.max_char_width), int(m.weight),
                    unsigned(m.first_char), unsigned(m.last_char), unsigned(m.default_char),
                    unsigned(m.break_char), unsigned(m.pitch_and_family), int(m.charset), int(e.w), int(e.h));
      table << line;
    }
  if (const char* out = std::getenv("QE_FONT_GOLDEN_OUT")) qe::test::write_file(out, table.str());
  const auto golden = qe::test::read_file(qe::test::fixture("platform/font_metrics.golden"));
  EXPECT_EQ(table.str(), std::string(golden.begin(), golden.end()));
}

TEST_F(FontLookup, CellAndWidthFollowTheFaceTables) {
  // The test TrueType font: em 1000, win ascent 800, descent 200, line gap 90,
  // average width 600.
  qe::test::TempDir dir;
  const std::string path = dir.file("rect.ttf");
  ASSERT_TRUE(qe::test::write_file(path, qe::test::as_file(qe::test::make_ttf("QeRectTest", 'a', false))));
  ASSERT_EQ(font_add_file(path), 1);
  struct Case {
    int32_t height, width;
    int32_t ascent, descent, internal, external, ave;
  } cases[] = {
      {-20, 0, 16, 4, 0, 2, 12},   // em 20: the cell is the em
      {-10, 0, 8, 2, 0, 1, 6},
      {30, 0, 24, 6, 0, 3, 18},    // cell 30 is em 30
      {-20, 24, 16, 4, 0, 2, 24},  // twice the face's own width
  };
  for (const auto& c : cases) {
    FontRequest r;
    r.face = "QeRectTest";
    r.height = c.height;
    r.width = c.width;
    auto f = Font::create(r);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->face(), "QeRectTest");
    const TextMetrics& m = f->metrics();
    EXPECT_EQ(m.ascent, c.ascent) << c.height;
    EXPECT_EQ(m.descent, c.descent) << c.height;
    EXPECT_EQ(m.internal_leading, c.internal) << c.height;
    EXPECT_EQ(m.external_leading, c.external) << c.height;
    EXPECT_EQ(m.ave_char_width, c.ave) << c.height;
    EXPECT_EQ(m.first_char, u'a');
    EXPECT_EQ(m.default_char, 0x1f);
    EXPECT_EQ(m.pitch_and_family, kPitchVariable | kPitchVector | kPitchTrueType);
  }
  EXPECT_TRUE(font_remove_file(path));
}

TEST_F(FontLookup, AbsurdHeightsGiveAUsableFontOrNone) {
  for (int32_t h : {0, 1, -1, kMaxFontHeight, -kMaxFontHeight, kMaxFontHeight + 1, 100000, -100000,
                    INT32_MAX, INT32_MIN}) {
    auto f = font("Arial", h);
    if (!f) {
      EXPECT_GT(std::abs(int64_t{h}), kMaxFontHeight) << h;
      continue;
    }
    const TextMetrics& m = f->metrics();
    EXPECT_GT(m.height, 0) << h;
    EXPECT_LE(m.height, 2 * kMaxFontHeight) << h;
    const Size e = f->text_extent(u"Ag");
    EXPECT_GT(e.w, 0) << h;
  }
  FontRequest wide;
  wide.face = "Arial";
  wide.width = INT32_MIN;
  EXPECT_FALSE(Font::create(wide));
}

TEST_F(FontLookup, FamiliesListTheInstalledFaces) {
  const auto list = font_families();
  auto find = [&](const std::string& name) -> const FontFamily* {
    for (const auto& f : list)
      if (f.name == name) return &f;
    return nullptr;
  };
  for (const char* name : {"DejaVu Sans", "DejaVu Sans Mono", "Liberation Sans", "Liberation Mono"}) {
    const FontFamily* f = find(name);
    ASSERT_TRUE(f) << name;
    EXPECT_TRUE(f->scalable);
    EXPECT_FALSE(f->private_file);
    EXPECT_EQ(f->charset, kAnsiCharset) << name;
    EXPECT_TRUE(f->code_pages[0] & 1) << name;       // Latin 1
    EXPECT_TRUE(f->unicode_ranges[0] & 1) << name;   // Basic Latin
    EXPECT_EQ(f->weight, 400) << name;
    EXPECT_FALSE(f->italic) << name;
  }
  EXPECT_EQ(find("Liberation Mono")->pitch_and_family & 3, 1);
  EXPECT_EQ(find("Liberation Sans")->pitch_and_family, 2 | kFamilySwiss);
  EXPECT_EQ(find("Liberation Serif")->pitch_and_family, 2 | kFamilyRoman);
  EXPECT_FALSE(find("Arial"));  // substitutes are not families
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                             [](const FontFamily& a, const FontFamily& b) { return a.name < b.name; }));
}

TEST(FontConfig, AMissingOrBrokenConfigurationIsRefusedAndTheOldOneStays) {
  ASSERT_TRUE(use_test_font_config());
  qe::test::TempDir dir;
  EXPECT_FALSE(font_set_config(dir.file("missing.conf")));
  const std::string broken = dir.file("broken.conf");
  ASSERT_TRUE(qe::test::write_file(broken, std::string("<fontconfig><alias>")));
  EXPECT_FALSE(font_set_config(broken));
  auto f = font("Arial", -16);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->face(), "Liberation Sans");
}

TEST(FontConfig, TheInstallationConfigurationIsUsedByDefault) {
  // A fresh process, as the programs start: no font_set_config.
  auto f = font("Courier New", -12);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->face(), "Liberation Mono");
}

// ---------------------------------------------------------------------------
// Character sets

TEST_F(FontLookup, ChineseCharsetFindsAFaceOfThatLanguage) {
  const char* dir = "/usr/share/fonts/truetype/wqy";
  std::ifstream probe(std::string(dir) + "/wqy-microhei.ttc");
  if (!probe) GTEST_SKIP() << "no CJK face installed (Debian package fonts-wqy-microhei)";
  ASSERT_TRUE(use_test_font_config({dir}));
  for (uint8_t charset : {kGb2312Charset, kChineseBig5Charset}) {
    for (const char* face : {"SimSun", "Arial", ""}) {
      auto f = font(face, -16, Pitch::Default, charset);
      ASSERT_TRUE(f) << face;
      EXPECT_TRUE(f->has_glyph(U'\u4e2d')) << face << " -> " << f->face();
      EXPECT_EQ(f->metrics().charset, charset) << face;
    }
  }
  // Latin requests keep their faces.
  auto latin = font("Arial", -16);
  ASSERT_TRUE(latin);
  EXPECT_EQ(latin->face(), "Liberation Sans");
  ASSERT_TRUE(use_test_font_config());
}

TEST_F(FontLookup, SymbolTakesASymbolEncodedFace) {
  qe::test::TempDir dir;
  const std::string path = dir.file("sym.ttf");
  ASSERT_TRUE(qe::test::write_file(path, qe::test::as_file(qe::test::make_ttf("QeSymbolTest", 0xF061, true))));
  ASSERT_EQ(font_add_file(path), 1);
  for (auto [face, charset] : {std::pair<const char*, uint8_t>{"Symbol", kDefaultCharset},
                               {"Symbol", kSymbolCharset}, {"", kSymbolCharset}}) {
    auto f = font(face, -20, Pitch::Default, charset);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->face(), "QeSymbolTest") << face;
    EXPECT_TRUE(f->symbol_encoded());
    EXPECT_EQ(f->metrics().charset, kSymbolCharset);
    EXPECT_EQ(f->metrics().first_char, 0x61);
    EXPECT_TRUE(f->has_glyph(0x61));
    EXPECT_TRUE(f->has_glyph(0xF061));
    EXPECT_FALSE(f->has_glyph(0x62));
  }
  // The face's own glyph for 0x61 is its rectangle: 10 x 14 pixels at em 20.
  auto f = font("Symbol", -20);
  auto s = Surface::create(PixelFormat::Xrgb8888, {40, 30});
  Canvas c(*s);
  c.set_text_color(Rgb{255, 255, 255});
  EXPECT_EQ(f->text_out(c, {5, 2}, u"a"), 12);
  const int32_t baseline = 2 + f->metrics().ascent;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 5 && x < 15 && y >= baseline - 14 && y < baseline;
      EXPECT_EQ(s->pixel({x, y}) & 0xffffff, inside ? 0xffffffu : 0u) << x << "," << y;
    }
  EXPECT_TRUE(font_remove_file(path));
  auto after = font("Symbol", -20);
  ASSERT_TRUE(after);
  EXPECT_NE(after->face(), "QeSymbolTest");
}

}  // namespace
