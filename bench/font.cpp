// Text drawing speed: glyphs per second drawn from the glyph cache beside the
// same text rendered by FreeType for every glyph (cache off), and measuring.
// items_per_second is glyphs per second.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/font.h"
#include "platform/gfx.h"

using namespace qe::platform;

namespace {

const std::u16string kLine = u"The quick brown fox jumps over the lazy dog 0123456789, Hello World!";

std::unique_ptr<Font> make_font(int32_t height) {
  FontRequest r;
  r.face = "Arial";
  r.height = -height;
  return Font::create(r);
}

void draw(benchmark::State& state, bool cached) {
  auto font = make_font(int32_t(state.range(0)));
  if (!font) {
    state.SkipWithError("no font");
    return;
  }
  font->set_glyph_cache(cached);
  auto s = Surface::create(PixelFormat::Xrgb8888, {1024, 128});
  Canvas c(*s);
  c.set_text_color(Rgb{255, 255, 255});
  font->text_out(c, {0, 0}, kLine);  // warm the cache (and FreeType's face)
  for (auto _ : state) {
    benchmark::DoNotOptimize(font->text_out(c, {0, 10}, kLine));
    (void)s->take_damage();  // as a frame would
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kLine.size()));
}

void BM_TextOutCached(benchmark::State& state) { draw(state, true); }
void BM_TextOutUncached(benchmark::State& state) { draw(state, false); }

void BM_TextExtentCached(benchmark::State& state) {
  auto font = make_font(int32_t(state.range(0)));
  font->text_extent(kLine);
  for (auto _ : state) benchmark::DoNotOptimize(font->text_extent(kLine));
  state.SetItemsProcessed(state.iterations() * int64_t(kLine.size()));
}

}  // namespace

BENCHMARK(BM_TextOutCached)->Arg(12)->Arg(16)->Arg(32);
BENCHMARK(BM_TextOutUncached)->Arg(12)->Arg(16)->Arg(32);
BENCHMARK(BM_TextExtentCached)->Arg(16);

BENCHMARK_MAIN();
