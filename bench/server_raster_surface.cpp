// Software surfaces: full-surface rectangle fills at 1920 x 1080 in each depth beside a
// memset of the same bytes, and coverage pixel lists beside the platform's A8 coverage
// draw of the same pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gfx.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/vector/coverage_pixels.h"
#include "server/vector/span.h"
#include "server/vector/surface.h"

namespace {

constexpr int32_t kW = 1920, kH = 1080;

struct TestSurface {
  qe::display_rec d{};
  std::vector<uint8_t> pixels;
  explicit TestSurface(int bits) {
    d.bits_per_pixel = bits;
    d.bytes_per_line = (kW * ((bits + 7) / 8) + 3) & ~3;
    d.width = kW, d.height = kH;
    d.red_bits = 5, d.green_bits = 6, d.blue_bits = 5, d.red_shift = 11, d.green_shift = 5;
    d.row_mode = 1, d.clip_on = 1;
    pixels.assign(size_t(d.bytes_per_line) * kH, 0);
    qe::surface_set_depth(pixels.data(), qe::kRowsTopDown, &d);
  }
  ~TestSurface() { qe::surface_free_bits(&d); }
};

void BM_Memset(benchmark::State& state) {
  const int bits = int(state.range(0));
  std::vector<uint8_t> bytes(size_t((kW * ((bits + 7) / 8) + 3) & ~3) * kH);
  uint8_t v = 0;
  for (auto _ : state) {
    std::memset(bytes.data(), ++v, bytes.size());
    benchmark::ClobberMemory();
  }
  state.counters["pixels/s"] = benchmark::Counter(double(kW) * kH * state.iterations(), benchmark::Counter::kIsRate);
}

// Arguments: bits per pixel, draw mode.
void BM_FillRect(benchmark::State& state) {
  qe::make_blend_table();
  TestSurface s(int(state.range(0)));
  s.d.draw_mode = int16_t(state.range(1));
  s.d.alpha = 128;
  uint32_t c = 0x10203000;
  for (auto _ : state) {
    qe::surface_fill_rect(&s.d, 0, 0, kW, kH, c += 0x01010100);
    benchmark::ClobberMemory();
  }
  state.counters["pixels/s"] = benchmark::Counter(double(kW) * kH * state.iterations(), benchmark::Counter::kIsRate);
}

constexpr int kCoverage = 100000;

std::vector<qe::coverage_pixel> coverage_list() {
  std::vector<qe::coverage_pixel> list;
  for (int i = 0; i < kCoverage; ++i) list.push_back({100 + i % 500, 100 + i / 500, 1 + i * 37 % 254});
  return list;
}

// Argument: rotation angle (0 = none).
void BM_CoveragePixels(benchmark::State& state) {
  TestSurface s(32);
  const std::vector<qe::coverage_pixel> list = coverage_list();
  std::vector<qe::coverage_pixel> work(list.size());
  qe::rotation_record r{int32_t(state.range(0)), 350 * 256, 200 * 256};
  for (auto _ : state) {
    std::memcpy(work.data(), list.data(), list.size() * sizeof(qe::coverage_pixel));
    qe::draw_coverage_pixels(&s.d, work.data(), kCoverage, 0xC0804000, r.angle ? &r : nullptr, 0);
    benchmark::ClobberMemory();
  }
  state.counters["pixels/s"] = benchmark::Counter(double(kCoverage) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_CanvasDrawCoverage(benchmark::State& state) {
  using namespace qe::platform;
  auto target = Surface::create(PixelFormat::Argb8888, {kW, kH});
  auto mask = Surface::create(PixelFormat::A8, {500, kCoverage / 500});
  for (const qe::coverage_pixel& p : coverage_list())
    mask->set_pixel({p.x - 100, p.y - 100}, uint32_t(p.alpha));
  Canvas canvas(*target);
  canvas.set_text_color({192, 128, 64});
  for (auto _ : state) {
    canvas.draw_coverage({100, 100}, *mask, mask->bounds());
    benchmark::ClobberMemory();
  }
  state.counters["pixels/s"] = benchmark::Counter(double(kCoverage) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Memset)->Arg(32)->Arg(24)->Arg(16)->Arg(8);
BENCHMARK(BM_FillRect)->Args({32, 0})->Args({24, 0})->Args({16, 0})->Args({8, 0})->Args({32, 4});
BENCHMARK(BM_CoveragePixels)->Arg(0)->Arg(30000);
BENCHMARK(BM_CanvasDrawCoverage);

}  // namespace

BENCHMARK_MAIN();
