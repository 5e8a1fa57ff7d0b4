// Thin lines of 8, 32 and 128 pixels on a 32-bit software surface, solid, dashed and
// anti-aliased, beside the same lines through the platform Canvas.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/gfx.h"
#include "server/objects/lookup.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/vector/lines.h"
#include "server/vector/surface.h"

namespace {

constexpr int32_t kSize = 512;

struct Surface32 {
  qe::display_rec d{};
  std::vector<uint8_t> pixels;
  Surface32() {
    d.bits_per_pixel = 32;
    d.bytes_per_line = kSize * 4;
    d.width = d.height = kSize;
    d.row_mode = 1, d.clip_on = 1;
    d.color = int32_t(0xC0804000u);
    pixels.assign(size_t(kSize) * kSize * 4, 0);
    qe::surface_set_depth(pixels.data(), qe::kRowsTopDown, &d);
  }
  ~Surface32() { qe::surface_free_bits(&d); }
};

// The i-th line of length n: directions spread over all octants, mostly sloped.
void line_ends(int i, int n, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  static const int dirs[8][2] = {{7, 3}, {3, 7}, {-3, 7}, {-7, 3}, {-7, -3}, {-3, -7}, {3, -7}, {7, -3}};
  const int* d = dirs[i & 7];
  *x0 = 200 + (i * 37) % 100, *y0 = 200 + (i * 53) % 100;
  *x1 = *x0 + d[0] * n / 7, *y1 = *y0 + d[1] * n / 7;
}

// Arguments: length, kind (0 solid, 1 dashed, 2 anti-aliased).
void BM_SurfaceLine(benchmark::State& state) {
  qe::make_blend_table();
  Surface32 s;
  const int n = int(state.range(0)), kind = int(state.range(1));
  s.d.line_style = kind == 1 ? 1 : 0;
  if (kind == 2) qe::set_state_flag(208);
  int i = 0;
  for (auto _ : state) {
    int32_t x0, y0, x1, y1;
    line_ends(i++, n, &x0, &y0, &x1, &y1);
    qe::surface_line(&s.d, x0, y0, x1, y1);
  }
  qe::clear_state_flag(208);
  state.SetItemsProcessed(state.iterations());
}

void BM_CanvasLine(benchmark::State& state) {
  using namespace qe::platform;
  auto target = Surface::create(PixelFormat::Xrgb8888, {kSize, kSize});
  Canvas canvas(*target);
  Pen pen;
  pen.color = Rgb{192, 128, 64};
  pen.style = state.range(1) == 1 ? PenStyle::Dash : PenStyle::Solid;
  canvas.set_pen(pen);
  const int n = int(state.range(0));
  int i = 0;
  for (auto _ : state) {
    int32_t x0, y0, x1, y1;
    line_ends(i++, n, &x0, &y0, &x1, &y1);
    canvas.move_to({x0, y0});
    canvas.line_to({x1, y1});
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SurfaceLine)->ArgsProduct({{8, 32, 128}, {0, 1, 2}});
BENCHMARK(BM_CanvasLine)->ArgsProduct({{8, 32, 128}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
