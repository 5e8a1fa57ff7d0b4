// Polygon fills of a 200-point star and a 500-pixel circle on a 32-bit surface, with
// anti-aliasing on and off, beside surface_fill_rect of the same bounding box. The scratch
// pool is current: the blocks it takes from the heap after the first fill are counted.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "server/objects/lookup.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/vector/polygon.h"
#include "server/vector/scratch.h"
#include "server/vector/span.h"
#include "server/vector/surface.h"

namespace {

constexpr int32_t kSize = 600;

struct Surface32 {
  qe::display_rec d{};
  std::vector<uint8_t> pixels;
  Surface32() {
    d.bits_per_pixel = 32;
    d.bytes_per_line = kSize * 4;
    d.width = d.height = kSize;
    d.row_mode = 1, d.clip_on = 1;
    pixels.assign(size_t(kSize) * kSize * 4, 0);
    qe::surface_set_depth(pixels.data(), qe::kRowsTopDown, &d);
  }
  ~Surface32() { qe::surface_free_bits(&d); }
};

// Argument 0: star (200 points, radii 250 and 100), 1: circle of 500 pixels (720 points).
std::vector<qe::path_point> shape(int kind) {
  std::vector<qe::path_point> p;
  const int n = kind == 0 ? 200 : 720;
  for (int i = 0; i < n; ++i) {
    const double a = i * 2 * M_PI / n, r = kind == 0 ? (i % 2 ? 100.0 : 250.0) : 250.0;
    qe::path_point q{};
    q.x = int32_t((300 + r * std::cos(a)) * 256), q.y = int32_t((300 + r * std::sin(a)) * 256);
    p.push_back(q);
  }
  return p;
}

// Arguments: shape, anti-aliasing.
void BM_FillPolygon(benchmark::State& state) {
  qe::make_blend_table();
  Surface32 s;
  std::vector<qe::path_point> p = shape(int(state.range(0)));
  if (state.range(1)) qe::set_state_flag(208);
  qe::reset_scratch_pool();
  qe::fill_polygon(&s.d, p.data(), int32_t(p.size()), 0xC0804000, qe::kFillSubPixel, nullptr, 0);
  const long first = qe::scratch_allocations;
  for (auto _ : state) qe::fill_polygon(&s.d, p.data(), int32_t(p.size()), 0xC0804000, qe::kFillSubPixel, nullptr, 0);
  state.counters["pool_allocs_after_first"] = double(qe::scratch_allocations - first);
  qe::release_scratch_buffer(-1, nullptr);
  qe::clear_state_flag(208);
  state.SetItemsProcessed(state.iterations());
}

void BM_FillRectOfTheBox(benchmark::State& state) {
  Surface32 s;
  for (auto _ : state) qe::surface_fill_rect(&s.d, 50, 50, 501, 501, 0xC0804000);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_FillPolygon)->ArgsProduct({{0, 1}, {1, 0}});
BENCHMARK(BM_FillRectOfTheBox);

}  // namespace

BENCHMARK_MAIN();
