// Full-screen drawing speed of the drawing layer, beside memset/memcpy of the
// same bytes (the memory bandwidth limit). Items are pixels: items_per_second
// / 1e6 is Mpixel/s.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gfx.h"

using namespace qe::platform;

namespace {

constexpr Size kScreen{1920, 1080};
constexpr int64_t kPixels = int64_t{kScreen.w} * kScreen.h;

void count(benchmark::State& state, int bytes_per_pixel) {
  state.SetItemsProcessed(state.iterations() * kPixels);
  state.SetBytesProcessed(state.iterations() * kPixels * bytes_per_pixel);
}

void BM_Memset(benchmark::State& state) {
  std::vector<uint32_t> buf(static_cast<size_t>(kPixels));
  uint8_t v = 0;
  for (auto _ : state) {
    std::memset(buf.data(), ++v, buf.size() * 4);
    benchmark::ClobberMemory();
  }
  count(state, 4);
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint32_t> a(static_cast<size_t>(kPixels), 1), b(static_cast<size_t>(kPixels));
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::ClobberMemory();
  }
  count(state, 4);
}

void BM_FillRect(benchmark::State& state) {
  const auto format = static_cast<PixelFormat>(state.range(0));
  auto s = Surface::create(format, kScreen);
  Canvas c(*s);
  uint8_t v = 0;
  for (auto _ : state) {
    c.fill_rect(s->bounds(), Rgb{++v, 20, 30});
    benchmark::ClobberMemory();
  }
  count(state, bits_per_pixel(format) / 8);
}

// A source whose alpha runs through every value, so no all-opaque shortcut applies.
std::unique_ptr<Surface> varied_source(PixelFormat f) {
  auto s = Surface::create(f, kScreen);
  Canvas c(*s);
  for (int x = 0; x < kScreen.w; ++x) {
    const uint8_t a = uint8_t(x);
    c.fill_rect({x, 0, x + 1, kScreen.h}, Rgb{uint8_t(a / 2), uint8_t(a / 3), uint8_t(a / 4), a});
  }
  return s;
}

void BM_Blit(benchmark::State& state) {
  const auto from = static_cast<PixelFormat>(state.range(0));
  const auto to = static_cast<PixelFormat>(state.range(1));
  auto src = varied_source(from);
  auto dst = Surface::create(to, kScreen);
  Canvas c(*dst);
  for (auto _ : state) {
    c.blit({0, 0}, *src, src->bounds());
    benchmark::ClobberMemory();
  }
  count(state, bits_per_pixel(to) / 8);
}

void BM_AlphaBlend(benchmark::State& state) {
  const auto from = static_cast<PixelFormat>(state.range(0));
  const auto to = static_cast<PixelFormat>(state.range(1));
  const auto constant = static_cast<uint8_t>(state.range(2));
  auto src = varied_source(from);
  auto dst = Surface::create(to, kScreen);
  Canvas c(*dst);
  c.fill_rect(dst->bounds(), Rgb{90, 90, 90});
  for (auto _ : state) {
    c.alpha_blend({0, 0}, *src, src->bounds(), constant);
    benchmark::ClobberMemory();
  }
  count(state, bits_per_pixel(to) / 8);
}

constexpr int64_t F(PixelFormat f) { return static_cast<int64_t>(f); }

BENCHMARK(BM_Memset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRect)
    ->ArgName("format")
    ->Arg(F(PixelFormat::Xrgb8888))
    ->Arg(F(PixelFormat::Rgb565))
    ->Arg(F(PixelFormat::Rgb888))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blit)
    ->ArgNames({"from", "to"})
    ->Args({F(PixelFormat::Xrgb8888), F(PixelFormat::Xrgb8888)})
    ->Args({F(PixelFormat::Argb8888Premul), F(PixelFormat::Xrgb8888)})
    ->Args({F(PixelFormat::Rgb565), F(PixelFormat::Xrgb8888)})
    ->Args({F(PixelFormat::Xrgb8888), F(PixelFormat::Rgb565)})
    ->Args({F(PixelFormat::Argb8888), F(PixelFormat::Argb8888Premul)})
    ->Args({F(PixelFormat::Xrgb8888), F(PixelFormat::Index8)})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlphaBlend)
    ->ArgNames({"from", "to", "alpha"})
    ->Args({F(PixelFormat::Argb8888Premul), F(PixelFormat::Xrgb8888), 255})
    ->Args({F(PixelFormat::Argb8888Premul), F(PixelFormat::Xrgb8888), 128})
    ->Args({F(PixelFormat::Argb8888), F(PixelFormat::Xrgb8888), 255})
    ->Args({F(PixelFormat::Argb8888Premul), F(PixelFormat::Argb8888), 255})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
