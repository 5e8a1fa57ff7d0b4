// surface_move_rect32 of 1024 x 768 by one row and by one column, and a 32-bit
// surface_put_image of the same size, beside memmove of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "server/vector/image_put.h"
#include "server/vector/surface.h"
#include "server/vector/surface_moves.h"

namespace {

constexpr int32_t kW = 1024, kH = 768;

struct Surface32 {
  qe::display_rec d{};
  std::vector<uint8_t> pixels;
  Surface32() {
    d.bits_per_pixel = 32;
    d.bytes_per_line = kW * 4;
    d.width = kW, d.height = kH + 1;
    d.row_mode = 1, d.clip_on = 1;
    pixels.assign(size_t(kW) * (kH + 1) * 4, 1);
    qe::surface_set_depth(pixels.data(), qe::kRowsTopDown, &d);
  }
  ~Surface32() { qe::surface_free_bits(&d); }
};

// Argument 0: by one row, 1: by one column.
void BM_MoveRect32(benchmark::State& state) {
  Surface32 s;
  const int32_t dx = state.range(0) ? 1 : 0, dy = state.range(0) ? 0 : 1;
  for (auto _ : state) {
    qe::surface_move_rect32(&s.d, 0, 0, kW - dx, kH, dx, dy);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Memmove(benchmark::State& state) {
  std::vector<uint8_t> bytes(size_t(kW) * (kH + 1) * 4, 1);
  const size_t n = size_t(kW) * kH * 4;
  for (auto _ : state) {
    std::memmove(bytes.data() + (state.range(0) ? 4 : kW * 4), bytes.data(), n);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// A top-down 32-bit image of the surface's size.
void BM_PutImage32(benchmark::State& state) {
  Surface32 s;
  std::vector<uint8_t> image(size_t(kW) * kH * 4, 2);
  for (auto _ : state) {
    qe::surface_put_image(&s.d, 0, 0, 0, 0, kW, kH, kW * 4, -kH, 32, image.data(), nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// The image's bytes into a second buffer.
void BM_MemmoveImage(benchmark::State& state) {
  std::vector<uint8_t> image(size_t(kW) * kH * 4, 2), dest(size_t(kW) * kH * 4, 1);
  for (auto _ : state) {
    std::memmove(dest.data(), image.data(), image.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_MoveRect32)->Arg(0)->Arg(1);
BENCHMARK(BM_Memmove)->Arg(0)->Arg(1);
BENCHMARK(BM_PutImage32);
BENCHMARK(BM_MemmoveImage);

}  // namespace

BENCHMARK_MAIN();
