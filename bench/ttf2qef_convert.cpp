// The font converter's speed: converting DejaVu Sans at 16 pixels (every code
// of the face, cut and encoded) beside drawing the same codes with text_out
// alone on the same canvas. items_per_second is glyphs per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fontfile/qef_format.h"
#include "platform/font.h"
#include "platform/gfx.h"
#include "tools/ttf2qef/converter.h"

namespace {

using namespace qe::platform;

constexpr char kFamily[] = "DejaVu Sans";
constexpr int kHeight = 16;

qe::ttf2qef::ConvertRequest request() {
  qe::ttf2qef::ConvertRequest r;
  r.family = kFamily;
  r.height = kHeight;
  r.face = "DejaVuSans";
  r.directory = "/tmp";
  return r;
}

// The codes the converter keeps, from one conversion.
const std::vector<char16_t>& converted_codes() {
  static const std::vector<char16_t> codes = [] {
    const qe::ttf2qef::CharsetFilter all(0, nullptr);
    const auto report = qe::ttf2qef::convert_height(request(), 0, all, {});
    qe::qef_tables t;
    std::vector<char16_t> out;
    if (!parse_qef_tables(report.image.data(), report.image.size(), &t)) return out;
    for (int i = 0; i < t.header.glyph_count; ++i) out.push_back(qe::qef_code(t, static_cast<size_t>(i)));
    return out;
  }();
  return codes;
}

void BM_ConvertDejaVuSans16(benchmark::State& state) {
  const qe::ttf2qef::CharsetFilter all(0, nullptr);
  int64_t glyphs = 0;
  for (auto _ : state) {
    const auto report = qe::ttf2qef::convert_height(request(), 0, all, {});
    if (!report.rendered) {
      state.SkipWithError("no font");
      return;
    }
    glyphs += report.glyphs;
  }
  state.SetItemsProcessed(glyphs);
}

// The same codes, drawn one by one as the converter draws them (glyph cache
// off, the canvas cleared before each), without measuring, cutting or encoding.
void BM_TextOutSameCodes(benchmark::State& state) {
  const std::vector<char16_t>& codes = converted_codes();
  FontRequest q;
  q.face = kFamily;
  q.height = -kHeight;
  q.quality = FontQuality::Mono;
  auto font = Font::create(q);
  if (!font || codes.empty()) {
    state.SkipWithError("no font");
    return;
  }
  font->set_glyph_cache(false);
  auto s = Surface::create(PixelFormat::Xrgb8888, {128, font->metrics().height + 4});
  Canvas c(*s);
  c.set_text_color(Rgb{255, 255, 255});
  for (auto _ : state) {
    for (char16_t code : codes) {
      c.fill_rect(s->bounds(), Rgb{0, 0, 0});
      benchmark::DoNotOptimize(font->text_out(c, {0, 0}, std::u16string_view(&code, 1)));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(codes.size()));
}

}  // namespace

BENCHMARK(BM_ConvertDejaVuSans16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextOutSameCodes)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
