// Box fills on the memory display, each figure beside its reference of the same run:
//  - a full-window 1024 x 768 fill_box gradient (vertical, then along x), beside one
//    plain fill_area of the same rectangle;
//  - the same two on a 32-bit shadow display of the window.
//
//   bench_server_box_fills [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/rate.h"
#include "server/render/box_fills.h"
#include "server/render/draw2d.h"
#include "server/render/gradients.h"
#include "server/render/server_palette.h"
#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/windows.h"

namespace {

using qe::bench::per_second;

constexpr int32_t kW = 1024, kH = 768;

int32_t colour(int i) { return int32_t(uint32_t(i * 37 & 0xff) << 24 | 0x4000u << 8 | 0x8000u); }

void measure(const char* where, int rounds) {
  const double vertical = per_second(rounds, [](int i) { qe::fill_box(0, 0, kW, kH, colour(i), colour(i + 3)); });
  qe::set_state_flag(qe::kFlagGradientAlongX);
  const double along_x = per_second(rounds, [](int i) { qe::fill_box(0, 0, kW, kH, colour(i), colour(i + 3)); });
  qe::clear_state_flag(qe::kFlagGradientAlongX);
  const double plain = per_second(rounds, [](int i) { qe::fill_area(0, 0, kW, kH, colour(i)); });
  std::printf("%s: fill_box gradient %dx%d: %.1f/s vertical, %.1f/s along x; fill_area of the same: %.1f/s\n",
              where, kW, kH, vertical, along_x, plain);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
  const char* args[] = {"Sarvint9", "-ram", "-vga=1024x768x32"};
  if (qe::open_display(3, const_cast<char**>(args)) != 0) return 1;
  const qe::platform::WindowId w = qe::OpenWindow(0, 0, kW, kH, 0, qe::kModeNormal, nullptr, 0);
  if (qe::select_window_dc(w) != 1) return 1;
  measure("window", rounds);
  const int32_t area[4] = {0, 0, kW, kH};
  qe::shadow_handle* h = qe::begin_shadow_drawing(area, nullptr, qe::kShadowAsDisplay);
  if (h && qe::cur_shadow_display) {
    measure("32-bit shadow display", rounds);
    qe::end_shadow_drawing(0, h);
  }
  qe::free_gradient(qe::current_gradient);
  qe::close_display();
  return 0;
}
