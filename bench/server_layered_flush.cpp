// flush_shadow_display of an 800 x 600 window drawn through its own surface
// on the 32-bit memory display: a 100 x 100 changed area beside the whole
// surface, in the same run. Flushes per second.
//
//   bench_server_layered_flush [rounds]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/rate.h"
#include "server/core/window_stack.h"
#include "server/core/window_surface.h"
#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/layered_windows.h"
#include "server/win32/windows.h"

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  const char* args[] = {"Sarvint9", "-ram", "-vga=1024x768x32"};
  if (qe::open_display(3, const_cast<char**>(args)) != 0) return 1;
  constexpr int32_t kW = 800, kH = 600;
  const qe::platform::WindowId id = qe::OpenWindow(0, 0, kW, kH, 0, qe::kModeNormal, nullptr, 0);
  if (!id) return 1;
  auto& stack = qe::window_stack();
  stack.emplace_back();
  stack.emplace_back();
  qe::window_rec& w = stack.back();
  w.window = int32_t(id), w.w = kW, w.h = kH;
  if (qe::create_window_buffer(&w, kW, kH) != 0) return 1;
  qe::display_rec* d = qe::window_surface(&w);
  // Half-transparent content, so every pixel takes the blend table.
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const uint32_t p = 0x80000000u | uint32_t(x * 7 + y) & 0xffffff;
      std::memcpy(d->pixels + int64_t(y) * d->bytes_per_line + x * 4, &p, 4);
    }
  (void)qe::flush_shadow_display(&w, nullptr, 0);  // the first flush makes the window layered
  const qe::QeRect area{350, 250, 100, 100};
  const double part = qe::bench::per_second(rounds, [&](int) { (void)qe::flush_shadow_display(&w, &area, 0); });
  const double whole = qe::bench::per_second(rounds, [&](int) { (void)qe::flush_shadow_display(&w, nullptr, 0); });
  std::printf("flush_shadow_display %dx%d: %.0f/s for a 100x100 area, %.0f/s for the whole surface\n", kW, kH, part,
              whole);
  qe::free_window_buffer(&w);
  return 0;
}
