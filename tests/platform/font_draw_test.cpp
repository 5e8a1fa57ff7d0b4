// Drawing text: exact bitmap glyphs, anti-aliased glyphs against their
// coverage mask, the canvas's clip and formats, the glyph cache.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/font.h"
#include "platform/gfx.h"
#include "tests/platform/font_files.h"
#include "tests/support/fixtures.h"

using namespace qe::platform;
using qe::test::FntFont;

namespace {

std::unique_ptr<Font> font(const std::string& face, int32_t height, int32_t weight = 0) {
  FontRequest r;
  r.face = face;
  r.height = height;
  r.weight = weight;
  return Font::create(r);
}

class FontDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(qe::test::use_test_font_config()); }
};

// The FNT test font, added for the test's duration.
class FntDraw : public FontDraw {
 protected:
  void SetUp() override {
    path_ = dir_.file("test.fnt");
    ASSERT_TRUE(qe::test::write_file(path_, qe::test::as_file(qe::test::make_fnt())));
    ASSERT_EQ(font_add_file(path_), 1);
  }
  void TearDown() override { font_remove_file(path_); }
  qe::test::TempDir dir_;
  std::string path_;
};

const FontFamily* find_family(const std::vector<FontFamily>& list, const std::string& name) {
  for (const auto& f : list)
    if (f.name == name) return &f;
  return nullptr;
}

TEST_F(FntDraw, ListedWhileAddedOnly) {
  {
    const auto list = font_families();
    const FontFamily* f = find_family(list, "QeTestFnt");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->private_file);
    EXPECT_FALSE(f->scalable);
    EXPECT_EQ(f->pixel_height, FntFont::kHeight);
    EXPECT_EQ(f->charset, kAnsiCharset);
    EXPECT_EQ(f->pitch_and_family, 1 | kFamilyModern);
  }
  ASSERT_TRUE(font_remove_file(path_));
  EXPECT_FALSE(find_family(font_families(), "QeTestFnt"));
  auto f = font("QeTestFnt", 12);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->face(), "DejaVu Sans");
  EXPECT_FALSE(font_remove_file(path_));
  ASSERT_EQ(font_add_file(path_), 1);  // for TearDown
}

TEST_F(FntDraw, MetricsAreTheHeaders) {
  for (int32_t h : {12, -10, 0, 100000 / 100}) {
    auto f = font("QeTestFnt", h);
    ASSERT_TRUE(f) << h;
    EXPECT_EQ(f->face(), "QeTestFnt");
    EXPECT_FALSE(f->scalable());
    const TextMetrics& m = f->metrics();
    EXPECT_EQ(m.height, FntFont::kHeight);
    EXPECT_EQ(m.ascent, FntFont::kAscent);
    EXPECT_EQ(m.descent, FntFont::kHeight - FntFont::kAscent);
    EXPECT_EQ(m.internal_leading, FntFont::kInternalLeading);
    EXPECT_EQ(m.external_leading, 1);
    EXPECT_EQ(m.ave_char_width, 8);
    EXPECT_EQ(m.max_char_width, 8);
    EXPECT_EQ(m.weight, 400);
    EXPECT_EQ(m.overhang, 0);
    EXPECT_EQ(m.first_char, 0x20);
    EXPECT_EQ(m.last_char, 0x5A);
    EXPECT_EQ(m.default_char, u'?');
    EXPECT_EQ(m.break_char, u' ');
    EXPECT_EQ(m.pitch_and_family, 0x30);
    EXPECT_EQ(m.charset, kAnsiCharset);
    EXPECT_EQ(f->text_extent(u"XA"), (Size{16, 12}));
  }
}

// Expected colour of cell pixel (x, y) of text "XA" drawn at the origin.
bool fnt_bit(const char* text, int x, int y) {
  const int cell = x / FntFont::kWidth;
  if (x < 0 || y < 0 || y >= FntFont::kHeight || cell >= int(std::strlen(text))) return false;
  const uint8_t* rows = FntFont::rows(text[cell]);
  return rows && (rows[y] & (0x80 >> (x % FntFont::kWidth)));
}

TEST_F(FntDraw, TextOutDrawsExactlyTheBitsInTheTextColour) {
  auto f = font("QeTestFnt", 12);
  ASSERT_TRUE(f);
  auto s = Surface::create(PixelFormat::Xrgb8888, {40, 20});
  Canvas c(*s);
  const Rgb bg{10, 20, 30}, fg{200, 100, 50};
  c.fill_rect(s->bounds(), bg);
  c.set_origin({2, 1});
  c.set_text_color(fg);
  EXPECT_EQ(f->text_out(c, {3, 2}, u"XA"), 16);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      EXPECT_EQ(s->decode(s->pixel({x, y})), fnt_bit("XA", x - 5, y - 3) ? fg : bg) << x << "," << y;
}

TEST_F(FntDraw, MissingCharactersDrawTheDefaultCharacter) {
  auto f = font("QeTestFnt", 12);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->has_glyph(u'a'));  // beyond the last character
  EXPECT_FALSE(f->has_glyph(0x4E2D));
  EXPECT_TRUE(f->has_glyph(u'A'));
  EXPECT_EQ(f->advance(0x4E2D), 8);
  EXPECT_EQ(f->text_extent(u"a\u4e2d"), (Size{16, 12}));
}

TEST_F(FntDraw, SyntheticBoldWidensByOnePixelWithOverhang) {
  auto f = font("QeTestFnt", 12, 700);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->metrics().weight, 700);
  EXPECT_EQ(f->metrics().overhang, 1);
  EXPECT_EQ(f->text_extent(u"XA"), (Size{19, 12}));  // 9 + 9 + overhang
  const CoverageMask m = f->coverage_mask(u"A");
  ASSERT_TRUE(m.alpha);
  for (int y = 0; y < FntFont::kHeight; ++y)
    for (int x = 0; x <= FntFont::kWidth; ++x) {
      const bool ink = fnt_bit("A", x, y) || fnt_bit("A", x - 1, y);
      const Point p{x - m.box.left, y - m.box.top};
      EXPECT_EQ(m.box.intersected({x, y, x + 1, y + 1}).empty() ? 0u : m.alpha->pixel(p), ink ? 255u : 0u)
          << x << "," << y;
    }
}

// ---------------------------------------------------------------------------
// Anti-aliased glyphs

TEST_F(FontDraw, WhiteTextOnBlackHasInkOnlyInsideItsMask) {
  auto f = font("DejaVu Sans", -20);
  ASSERT_TRUE(f);
  const CoverageMask m = f->coverage_mask(u"I");
  ASSERT_TRUE(m.alpha);
  EXPECT_EQ(m.advance, f->advance(u'I'));
  EXPECT_EQ(m.box.width(), m.alpha->width());
  EXPECT_EQ(m.box.height(), m.alpha->height());
  EXPECT_GE(m.box.top, 0);
  EXPECT_LE(m.box.bottom, f->metrics().ascent);  // "I" stands on the baseline
  uint64_t mask_sum = 0;
  for (int y = 0; y < m.alpha->height(); ++y)
    for (int x = 0; x < m.alpha->width(); ++x) mask_sum += m.alpha->pixel({x, y});
  ASSERT_GT(mask_sum, 0u);

  auto s = Surface::create(PixelFormat::Xrgb8888, {60, 40});
  Canvas c(*s);
  c.set_text_color(Rgb{255, 255, 255});
  const Point at{17, 6};
  f->text_out(c, at, u"I");
  const Rect box = m.box.translated(at.x, at.y);
  uint64_t drawn = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const Rgb p = s->decode(s->pixel({x, y}));
      if (!box.contains({x, y})) {
        EXPECT_EQ(p, (Rgb{0, 0, 0})) << x << "," << y;
        continue;
      }
      drawn += (p.r + p.g + p.b) / 3;
    }
  EXPECT_NEAR(double(drawn), double(mask_sum), double(mask_sum) * 0.05);
}

TEST_F(FontDraw, TextIsCutToTheClip) {
  auto f = font("Arial", -16);
  ASSERT_TRUE(f);
  auto s = Surface::create(PixelFormat::Xrgb8888, {100, 30});
  Canvas c(*s);
  c.set_text_color(Rgb{255, 0, 0});
  const Rect clip{10, 5, 30, 15};
  c.set_clip(clip);
  f->text_out(c, {0, 0}, u"WWWWWWWW");
  bool inside_ink = false;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x) {
      const uint32_t v = s->pixel({x, y}) & 0xffffff;
      if (!clip.contains({x, y})) {
        EXPECT_EQ(v, 0u) << x << "," << y;
      }
      inside_ink = inside_ink || v != 0;
    }
  EXPECT_TRUE(inside_ink);
  EXPECT_EQ(s->damage().bounds().intersected(clip), s->damage().bounds());
}

// A text run blends its glyphs straight into a target under one clip
// rectangle; under a clip of several it draws glyph by glyph. Both give the
// same pixels, and the damage holds every changed one.
TEST_F(FontDraw, GlyphRunsDrawAsSingleGlyphsUnderEveryClip) {
  auto f = font("DejaVu Sans", -15);
  ASSERT_TRUE(f);
  const Size size{140, 30};
  const Rect far{139, 29, 140, 30};  // no glyph reaches it
  const struct {
    const char* name;
    Rect clip;
    Point at;
  } cases[] = {
      {"whole surface", {0, 0, 139, 29}, {2, 3}},
      {"cut through glyphs", {13, 9, 71, 17}, {2, 3}},
      {"starting left of the clip", {0, 0, 139, 29}, {-9, -4}},
      {"outside the clip", {100, 0, 139, 29}, {0, 3}},
  };
  for (PixelFormat pf : {PixelFormat::Xrgb8888, PixelFormat::Argb8888Premul})
    for (const auto& k : cases) {
      auto run = Surface::create(pf, size), single = Surface::create(pf, size);
      ASSERT_TRUE(run && single);
      Canvas a(*run), b(*single);
      Region split(k.clip);
      split.unite(far);
      for (Canvas* c : {&a, &b}) c->fill_rect(Rect::from_size(size), Rgb{20, 40, 60});
      (void)run->take_damage();
      (void)single->take_damage();
      a.set_clip(k.clip);
      b.set_clip(split);
      for (Canvas* c : {&a, &b}) {
        c->set_text_color(Rgb{250, 200, 10});
        c->set_origin({3, 1});
        EXPECT_EQ(f->text_out(*c, k.at, u"Wavy glyph: fix"), f->text_extent(u"Wavy glyph: fix").w);
      }
      EXPECT_EQ(0, std::memcmp(run->row(0), single->row(0), run->stride() * size_t(size.h))) << k.name;
      for (int y = 0; y < size.h; ++y)
        for (int x = 0; x < size.w; ++x)
          if ((run->pixel({x, y}) & 0xffffff) != 0x14283c) {
            EXPECT_TRUE(run->damage().contains(Point{x, y})) << k.name << " " << x << "," << y;
          }
    }
}

// The coverage blend gives the same colours on every target format the
// engine handles and on those it does not (straight alpha, colour table).
TEST_F(FontDraw, BlendsOnEveryTargetFormat) {
  auto f = font("DejaVu Sans", -14);
  ASSERT_TRUE(f);
  auto reference = Surface::create(PixelFormat::Argb8888Premul, {80, 20});
  {
    Canvas c(*reference);
    c.fill_rect(reference->bounds(), Rgb{0, 0, 255});
    c.set_text_color(Rgb{255, 255, 0});
    f->text_out(c, {1, 1}, u"Agj");
  }
  for (PixelFormat pf : {PixelFormat::Xrgb8888, PixelFormat::Argb8888, PixelFormat::Rgb888,
                         PixelFormat::Index8}) {
    auto s = Surface::create(pf, {80, 20});
    if (pf == PixelFormat::Index8) {
      std::vector<Rgb> table;
      for (int i = 0; i < 256; ++i) table.push_back(Rgb{uint8_t(i), uint8_t(i), uint8_t(255 - i)});
      s->set_palette(table);
    }
    Canvas c(*s);
    c.fill_rect(s->bounds(), Rgb{0, 0, 255});
    c.set_text_color(Rgb{255, 255, 0});
    f->text_out(c, {1, 1}, u"Agj");
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 80; ++x) {
        const Rgb want = reference->decode(reference->pixel({x, y}));
        const Rgb got = s->decode(s->pixel({x, y}));
        const int tolerance = pf == PixelFormat::Index8 ? 2 : 1;
        EXPECT_NEAR(got.r, want.r, tolerance) << int(pf) << " " << x << "," << y;
        EXPECT_NEAR(got.g, want.g, tolerance) << int(pf) << " " << x << "," << y;
        EXPECT_NEAR(got.b, want.b, tolerance) << int(pf) << " " << x << "," << y;
      }
  }
}

TEST_F(FontDraw, CachedAndUncachedGlyphsDrawTheSame) {
  auto cached = font("Times New Roman", -18);
  auto uncached = font("Times New Roman", -18);
  ASSERT_TRUE(cached && uncached);
  uncached->set_glyph_cache(false);
  const std::u16string text = u"The quick brown fox \u00e9\u0151\u20ac \u4e2d";
  auto a = Surface::create(PixelFormat::Xrgb8888, {300, 30});
  auto b = Surface::create(PixelFormat::Xrgb8888, {300, 30});
  for (int pass = 0; pass < 2; ++pass) {  // the second pass draws from the cache
    Canvas ca(*a), cb(*b);
    ca.fill_rect(a->bounds(), Rgb{0, 0, 0});
    cb.fill_rect(b->bounds(), Rgb{0, 0, 0});
    ca.set_text_color(Rgb{255, 255, 255});
    cb.set_text_color(Rgb{255, 255, 255});
    EXPECT_EQ(cached->text_out(ca, {0, 0}, text), uncached->text_out(cb, {0, 0}, text));
    EXPECT_EQ(0, std::memcmp(a->row(0), b->row(0), a->stride() * 30)) << pass;
  }
  EXPECT_EQ(cached->text_extent(text), uncached->text_extent(text));
}

TEST_F(FontDraw, SurrogatePairsAreOneCharacter) {
  auto f = font("DejaVu Sans", -16);
  ASSERT_TRUE(f);
  const char16_t pair[] = {0xD835, 0xDC00, 0};  // U+1D400
  EXPECT_EQ(f->text_extent(pair).w, f->advance(0x1D400));
  const char16_t lone[] = {0xD835, u'A', 0xDC00, 0};
  EXPECT_EQ(f->text_extent(lone).w, f->advance(0xD835) + f->advance(u'A') + f->advance(0xDC00));
  auto s = Surface::create(PixelFormat::Xrgb8888, {60, 30});
  Canvas c(*s);
  f->text_out(c, {0, 0}, lone);
}

TEST_F(FontDraw, MonoQualityDrawsWholePixels) {
  FontRequest r;
  r.face = "Arial";
  r.height = -16;
  r.quality = FontQuality::Mono;
  auto f = Font::create(r);
  ASSERT_TRUE(f);
  const CoverageMask m = f->coverage_mask(u"Sample");
  ASSERT_TRUE(m.alpha);
  for (int y = 0; y < m.alpha->height(); ++y)
    for (int x = 0; x < m.alpha->width(); ++x) {
      const uint32_t v = m.alpha->pixel({x, y});
      EXPECT_TRUE(v == 0 || v == 255) << x << "," << y << ": " << v;
    }
}

TEST_F(FontDraw, UnderlineAndStrikeOutSpanTheText) {
  FontRequest r;
  r.face = "Arial";
  r.height = -16;
  r.underline = true;
  r.strike_out = true;
  auto f = Font::create(r);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->metrics().underlined);
  EXPECT_TRUE(f->metrics().struck_out);
  auto s = Surface::create(PixelFormat::Xrgb8888, {100, 30});
  Canvas c(*s);
  c.set_text_color(Rgb{255, 255, 255});
  const int32_t w = f->text_out(c, {5, 0}, u"  ");  // blanks: only the lines have ink
  ASSERT_GT(w, 0);
  int lines = 0;
  for (int y = 0; y < 30; ++y) {
    int lit = 0;
    for (int x = 0; x < 100; ++x) lit += (s->pixel({x, y}) & 0xffffff) != 0;
    if (lit) {
      EXPECT_EQ(lit, w) << y;
      EXPECT_EQ(s->pixel({5, y}) & 0xffffff, 0xffffffu);
      ++lines;
    }
  }
  EXPECT_GE(lines, 2);
  EXPECT_EQ(s->pixel({5, f->metrics().ascent + 1}) & 0xffffff, 0xffffffu);  // underline below the baseline
}

}  // namespace
