// The show phase of a graphic box: its 400 x 300 raster cache copied to a
// window of the 32-bit memory display piece by piece (gbox_show_raster),
// beside one put_pixels of the same cache in the same run. Mpixel/s.
//
//   bench_server_gbox_show [rounds]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/rate.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/object.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"
#include "server/vector/gbox/screen_copy.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/put_pixels.h"
#include "server/win32/windows.h"

namespace {

using qe::bench::per_second;
constexpr int32_t kW = 400, kH = 300;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  const char* args[] = {"Sarvint9", "-vga=1024x768x32"};
  if (qe::open_display(2, const_cast<char**>(args)) != 0) return 1;
  const qe::platform::WindowId w = qe::OpenWindow(0, 0, 1024, 768, 0, qe::kModeNormal, nullptr, 0);
  if (qe::select_window_dc(w) != 1) return 1;
  qe::window_stack().clear();
  for (int i = 0; i < 2; ++i) {
    qe::window_rec r;
    r.x = 0, r.y = 0, r.w = 1024, r.h = 768;
    r.display_state = 7;  // always shown
    qe::window_stack().push_back(r);
  }
  qe::drawing_state().target_window_index = 1;

  std::vector<uint8_t> cache(size_t(kW * 4 + 4) * (kH + 1));
  for (size_t i = 0; i < cache.size(); ++i) cache[i] = uint8_t(i * 13 + i / 1597);
  qe::gbox_rec box{};
  box.raster_cache = cache.data();
  box.raster_width = kW, box.raster_height = kH;
  qe::gbox_screen s{};
  s.picture = {100, 100, kW, kH};
  s.depth = 32;
  const double show = per_second(rounds, [&](int) { qe::gbox_show_raster(&box, s); });
  const double put = per_second(rounds, [&](int) {
    qe::put_pixels(100, 100, 0, 0, kW, kH, kW * 4, -kH, cache.data(), 32, nullptr);
  });
  const double mpix = double(kW) * kH / 1e6;
  std::printf("show phase of a %dx%d 32-bit cache: %.1f Mpixel/s; put_pixels of it: %.1f Mpixel/s\n", kW, kH,
              show * mpix, put * mpix);
  box.raster_cache = nullptr;
  qe::close_display();
  return 0;
}
