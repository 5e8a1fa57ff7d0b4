// StretchImage of 32-bit pictures: 1920 x 1080 to 1280 x 720 nearest and
// smooth, and 32 x 32 to 64 x 64 (whole-factor block copies), each beside a
// plain copy of the same destination rows. Destination Mpixel/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "server/objects/lookup.h"
#include "server/render/pictures/stretch_image.h"

namespace {

struct Case {
  int32_t src_w, src_h, dst_w, dst_h;
};
constexpr Case kCases[] = {{1920, 1080, 1280, 720}, {32, 32, 64, 64}};

std::vector<uint8_t> picture(int32_t w, int32_t h) {
  std::vector<uint8_t> p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 7 + i / 4093);
  return p;
}

void report(benchmark::State& state, const Case& c) {
  state.counters["Mpixel/s"] = benchmark::Counter(double(c.dst_w) * c.dst_h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Arguments: case, smooth.
void BM_StretchImage(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const std::vector<uint8_t> src = picture(c.src_w, c.src_h);
  std::vector<uint8_t> dst(size_t(c.dst_w) * c.dst_h * 4);
  qe::state_flag(qe::kFlagSmoothScaling, int(state.range(1)));
  for (auto _ : state) {
    qe::StretchImage(src.data(), 32, c.src_w, c.src_w * 4, c.src_h, c.dst_w, c.dst_h, dst.data());
    benchmark::DoNotOptimize(dst.data());
  }
  qe::clear_state_flag(qe::kFlagSmoothScaling);
  report(state, c);
}
BENCHMARK(BM_StretchImage)->Args({0, 0})->Args({0, 1})->Args({1, 0});

// The same destination rows copied from the source, for scale.
void BM_PlainCopy(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const std::vector<uint8_t> src = picture(std::max(c.src_w, c.dst_w), std::max(c.src_h, c.dst_h));
  std::vector<uint8_t> dst(size_t(c.dst_w) * c.dst_h * 4);
  const size_t row = size_t(c.dst_w) * 4;
  for (auto _ : state) {
    for (int32_t y = 0; y < c.dst_h; ++y) std::memcpy(dst.data() + y * row, src.data() + y * row, row);
    benchmark::DoNotOptimize(dst.data());
  }
  report(state, c);
}
BENCHMARK(BM_PlainCopy)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
