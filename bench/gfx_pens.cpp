// Lines, rectangles, polygons and ellipses per second at sizes of 8, 32 and
// 128 pixels on a full-HD 32-bit surface. Items are shapes:
// items_per_second is shapes per second. The damage is taken every 64 shapes,
// as a frame would, so its growing region does not dominate.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/gfx.h"

using namespace qe::platform;

namespace {

constexpr Size kScreen{1920, 1080};

struct Scene {
  explicit Scene(int width = 1, Rop2 op = Rop2::Copy)
      : surface(Surface::create(PixelFormat::Xrgb8888, kScreen)), canvas(*surface) {
    canvas.set_pen({PenStyle::Solid, width, Rgb{200, 30, 30}});
    canvas.set_brush({BrushStyle::Solid, Rgb{20, 120, 220}});
    canvas.set_rop2(op);
  }
  // Shape origins spread over the screen.
  Point place(int64_t i, int n) {
    if ((i & 63) == 0) (void)surface->take_damage();
    return {int((i * 193) % (kScreen.w - n - 8)) + 4, int((i * 89) % (kScreen.h - n - 8)) + 4};
  }
  std::unique_ptr<Surface> surface;
  Canvas canvas;
};

void finish(benchmark::State& state, Scene& s) {
  state.SetItemsProcessed(state.iterations());
  (void)s.surface->take_damage();
}

void BM_Line(benchmark::State& state, int width, Rop2 op) {
  const int n = int(state.range(0));
  Scene s(width, op);
  int64_t i = 0;
  for (auto _ : state) {
    const Point p = s.place(i, n);
    s.canvas.move_to(p);
    // Alternate shallow and steep lines.
    s.canvas.line_to((i & 1) ? Point{p.x + n, p.y + n / 3} : Point{p.x + n / 3, p.y + n});
    ++i;
  }
  finish(state, s);
}

void BM_Rectangle(benchmark::State& state) {
  const int n = int(state.range(0));
  Scene s;
  int64_t i = 0;
  for (auto _ : state) {
    const Point p = s.place(i++, n);
    s.canvas.rectangle(Rect::from_xywh(p.x, p.y, n, n));
  }
  finish(state, s);
}

void BM_Polygon(benchmark::State& state) {
  const int n = int(state.range(0));
  Scene s;
  int64_t i = 0;
  for (auto _ : state) {
    const Point p = s.place(i++, n);
    // A hexagon in an n x n box.
    const Point hex[] = {{p.x + n / 4, p.y},     {p.x + 3 * n / 4, p.y}, {p.x + n, p.y + n / 2},
                         {p.x + 3 * n / 4, p.y + n}, {p.x + n / 4, p.y + n}, {p.x, p.y + n / 2}};
    s.canvas.polygon(hex);
  }
  finish(state, s);
}

void BM_Ellipse(benchmark::State& state) {
  const int n = int(state.range(0));
  Scene s;
  int64_t i = 0;
  for (auto _ : state) {
    const Point p = s.place(i++, n);
    s.canvas.ellipse(Rect::from_xywh(p.x, p.y, n, n));
  }
  finish(state, s);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Line, cosmetic, 1, Rop2::Copy)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK_CAPTURE(BM_Line, cosmetic_xor, 1, Rop2::Xor)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK_CAPTURE(BM_Line, width5, 5, Rop2::Copy)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(BM_Rectangle)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(BM_Polygon)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(BM_Ellipse)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK_MAIN();
