// Text in bitmap fonts: measure_text and render_text of an 80-character line in
// a 16-pixel font (lines per second) beside the platform font's text_extent and
// text_out of the same line; draw_glyph_string of a 40-character Latin run and
// a Thai run with marks in 16- and 48-pixel fonts (characters per second) beside
// draw_coverage_pixels of the same pixels.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/gfx.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/text/font_cache.h"
#include "server/text/glyphs.h"
#include "server/text/text_output.h"
#include "server/vector/coverage_pixels.h"
#include "server/vector/glyph_strings.h"
#include "server/vector/surface.h"
#include "server/win32/display_open.h"
#include "tests/server/text/qef_writer.h"

namespace {

const std::u16string kLine80 =
    u"Pump 3 pressure 4.75 bar, flow 120 l/min; valve V12 open, tank level 83 % (ok).";
const std::u16string kLatin40 = u"The quick brown fox jumps over a lazy do";
// Consonants with above and below marks, tone marks and SARA AM.
const std::u16string kThai40 =
    u"\u0e01\u0e34\u0e48\u0e19\u0e49\u0e33\u0e1b\u0e31\u0e49\u0e21\u0e2a\u0e38\u0e02\u0e04\u0e37\u0e48"
    u"\u0e2d\u0e19\u0e15\u0e39\u0e49\u0e40\u0e14\u0e47\u0e01\u0e17\u0e33\u0e07\u0e32\u0e19\u0e21\u0e35"
    u"\u0e44\u0e1f\u0e49\u0e32\u0e19\u0e48\u0e32\u0e14";

// A glyph of `rows` x `width` with a deterministic pattern of ink.
qe::test::TestGlyph patterned(uint16_t code, int advance, int width, int rows, int y) {
  qe::test::TestGlyph g{code, advance, 0, y, width, rows, {}};
  for (int k = 0; k < width * rows; ++k) g.ink.push_back(((k * 7 + code) % 5) < 2 ? 255 : 0);
  return g;
}

// A proportional font of `height` pixels with Latin and Thai glyphs.
qe::test::TestFont make_font(int height) {
  qe::test::TestFont f;
  f.nominal_height = height;
  f.cell_height = height;
  f.ascent = height * 3 / 4;
  f.descent = height - f.ascent;
  f.flags = 1;
  const int w = height / 2, h = height * 2 / 3;
  for (uint16_t c = 0x21; c < 0x7f; ++c) f.glyphs.push_back(patterned(c, w + 1, w, h, 0));
  f.glyphs.insert(f.glyphs.begin(), {0x20, w, 0, 0, 0, 0, {}});
  for (uint16_t c = 0x0e01; c <= 0x0e4e; ++c) {
    const bool mark = (c == 0x0e31) || (c >= 0x0e34 && c <= 0x0e3a) || (c >= 0x0e47 && c <= 0x0e4e);
    f.glyphs.push_back(mark ? patterned(c, 0, w / 2, h / 4, 0) : patterned(c, w + 1, w, h / 2 + 1, 0));
  }
  return f;
}

struct BitmapFont {
  explicit BitmapFont(int height) {
    const auto image = qe::test::qef_image(make_font(height));
    const std::string path = "/FONTS/Bench" + std::to_string(height) + ".qef";
    entry.bitmap = qe::parse_qef_font(image.data(), image.size(), path.c_str());
    qe::FontState& s = qe::font_state();
    s.entry = &entry;
    s.height = height;
    s.line_height = entry.bitmap->line_height;
    s.char_width = entry.bitmap->char_width;
    s.ascent = entry.bitmap->ascent;
    s.descent = entry.bitmap->descent;
    s.text_colour = int32_t(0x20408000u);
  }
  ~BitmapFont() {
    qe::font_state().entry = nullptr;
    qe::free_qef_font(entry.bitmap);
  }
  qe::font_entry entry{};
};

struct Surface32 {
  explicit Surface32(int32_t w, int32_t h) {
    d.bits_per_pixel = 32;
    d.bytes_per_line = w * 4;
    d.width = w, d.height = h;
    d.row_mode = 1;
    pixels.assign(size_t(w) * size_t(h) * 4, 0);
    qe::surface_set_depth(pixels.data(), qe::kRowsTopDown, &d);
  }
  ~Surface32() { qe::surface_free_bits(&d); }
  qe::display_rec d{};
  std::vector<uint8_t> pixels;
};

void setup_raster() {
  qe::reset_server_palette(32);
  qe::make_blend_table();
}

void BM_MeasureText(benchmark::State& state) {
  setup_raster();
  BitmapFont font(16);
  for (auto _ : state) benchmark::DoNotOptimize(qe::measure_text(kLine80.c_str(), -1, 1));
  state.SetItemsProcessed(state.iterations());
}

void BM_RenderText(benchmark::State& state) {
  setup_raster();
  BitmapFont font(16);
  Surface32 s(1024, 32);
  qe::vector_target = &s.d;
  for (auto _ : state) qe::render_text(0, 4, kLine80.c_str());
  qe::vector_target = nullptr;
  state.SetItemsProcessed(state.iterations());
}

std::unique_ptr<qe::platform::Font> platform_font(int32_t height) {
  qe::platform::FontRequest r;
  r.face = "Arial";
  r.height = -height;
  return qe::platform::Font::create(r);
}

void BM_PlatformTextExtent(benchmark::State& state) {
  auto font = platform_font(16);
  if (!font) return state.SkipWithError("no platform font");
  for (auto _ : state) benchmark::DoNotOptimize(font->text_extent(kLine80));
  state.SetItemsProcessed(state.iterations());
}

void BM_PlatformTextOut(benchmark::State& state) {
  using namespace qe::platform;
  auto font = platform_font(16);
  if (!font) return state.SkipWithError("no platform font");
  auto s = Surface::create(PixelFormat::Xrgb8888, {1024, 32});
  Canvas c(*s);
  c.set_text_color(Rgb{32, 64, 128});
  for (auto _ : state) {
    benchmark::DoNotOptimize(font->text_out(c, {0, 4}, kLine80));
    (void)s->take_damage();
  }
  state.SetItemsProcessed(state.iterations());
}

// Arguments: font height, run (0 Latin, 1 Thai).
void BM_GlyphString(benchmark::State& state) {
  setup_raster();
  const int height = int(state.range(0));
  BitmapFont font(height);
  const std::u16string& run = state.range(1) ? kThai40 : kLatin40;
  Surface32 s(40 * height, 2 * height);
  qe::vector_target = &s.d;
  for (auto _ : state) qe::draw_glyph_string(0, 0, run.c_str());
  qe::vector_target = nullptr;
  state.SetItemsProcessed(state.iterations() * int64_t(run.size()));
}

// The pixels the run lights, written as coverage pixels in the same batches
// (one per character); items are the run's characters, as above.
void BM_CoveragePixels(benchmark::State& state) {
  setup_raster();
  const int height = int(state.range(0));
  const std::u16string& run = state.range(1) ? kThai40 : kLatin40;
  Surface32 s(40 * height, 2 * height);
  int64_t ink = 0;
  {
    BitmapFont font(height);
    qe::vector_target = &s.d;
    qe::draw_glyph_string(0, 0, run.c_str());
    qe::vector_target = nullptr;
    for (size_t k = 0; k < s.pixels.size(); k += 4) ink += s.pixels[k + 3] != 0;
  }
  const int32_t per_char = int32_t(ink / int64_t(run.size()));
  std::vector<qe::coverage_pixel> list(size_t(per_char) + 1);
  for (auto _ : state) {
    for (size_t c = 0; c < run.size(); ++c) {
      for (int32_t k = 0; k < per_char; ++k) list[size_t(k)] = {int32_t(c) * height + k % height, k / height, 255};
      qe::draw_coverage_pixels(&s.d, list.data(), per_char, 0x20408000u, nullptr, 0);
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(run.size()));
}

}  // namespace

BENCHMARK(BM_MeasureText);
BENCHMARK(BM_PlatformTextExtent);
BENCHMARK(BM_RenderText);
BENCHMARK(BM_PlatformTextOut);
BENCHMARK(BM_GlyphString)->Args({16, 0})->Args({16, 1})->Args({48, 0})->Args({48, 1});
BENCHMARK(BM_CoveragePixels)->Args({16, 0})->Args({16, 1})->Args({48, 0})->Args({48, 1});

BENCHMARK_MAIN();
