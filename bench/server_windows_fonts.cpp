// Windows fonts: text_width and gdi_text_out of a 100-character Latin line in
// a 16-pixel "Arial" (lines per second), beside the platform font's
// text_extent and text_out of the same line in the same face.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/font.h"
#include "platform/gfx.h"
#include "server/text/font_cache.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/text_metrics.h"
#include "server/win32/windows_fonts.h"

namespace {

const std::u16string kLine100 =
    u"Pump 3 pressure 4.75 bar, flow 120 l/min; valve V12 open, tank level 83 % (ok), motor M4 at 1450 rpm";

// The Windows font of type 16 at 16 pixels, current while it lives.
struct WindowsFont {
  WindowsFont() {
    entry = qe::create_gdi_font(16, 16, nullptr);
    if (!entry) return;
    qe::add_cached_font(entry);
    qe::select_font_entry(entry, 16, 16);
  }
  ~WindowsFont() { qe::clear_font_cache_for_tests(); }
  qe::font_entry* entry = nullptr;
};

// A 32-bit surface as the current DC, the origin at its top-left corner.
struct SurfaceDc {
  SurfaceDc() {
    surface = qe::platform::Surface::create(qe::platform::PixelFormat::Xrgb8888, {1200, 32});
    canvas = std::make_unique<qe::platform::Canvas>(*surface);
    qe::set_shadow_canvas(canvas.get());
    qe::screen_state().width_1 = 1199;
    qe::screen_state().height_1 = 31;
    qe::draw_targets().origin_x = 0;
    qe::draw_targets().origin_y = 0;
  }
  ~SurfaceDc() { qe::set_shadow_canvas(nullptr); }
  std::unique_ptr<qe::platform::Surface> surface;
  std::unique_ptr<qe::platform::Canvas> canvas;
};

std::unique_ptr<qe::platform::Font> platform_arial() {
  qe::platform::FontRequest r;
  r.face = "Arial";
  r.height = -16;
  r.charset = 0;
  return qe::platform::Font::create(r);
}

void BM_TextWidth(benchmark::State& state) {
  WindowsFont font;
  if (!font.entry) return state.SkipWithError("no Windows font");
  for (auto _ : state) benchmark::DoNotOptimize(qe::text_width(kLine100.c_str()));
  state.SetItemsProcessed(state.iterations());
}

void BM_PlatformTextExtent(benchmark::State& state) {
  auto font = platform_arial();
  if (!font) return state.SkipWithError("no platform font");
  for (auto _ : state) benchmark::DoNotOptimize(font->text_extent(kLine100));
  state.SetItemsProcessed(state.iterations());
}

void BM_GdiTextOut(benchmark::State& state) {
  WindowsFont font;
  if (!font.entry) return state.SkipWithError("no Windows font");
  SurfaceDc dc;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qe::gdi_text_out(0, 0, kLine100.c_str()));
    (void)dc.surface->take_damage();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PlatformTextOut(benchmark::State& state) {
  using namespace qe::platform;
  auto font = platform_arial();
  if (!font) return state.SkipWithError("no platform font");
  auto s = Surface::create(PixelFormat::Xrgb8888, {1200, 32});
  Canvas c(*s);
  for (auto _ : state) {
    benchmark::DoNotOptimize(font->text_out(c, {0, 0}, kLine100));
    (void)s->take_damage();
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_TextWidth);
BENCHMARK(BM_PlatformTextExtent);
BENCHMARK(BM_GdiTextOut);
BENCHMARK(BM_PlatformTextOut);

BENCHMARK_MAIN();
