// DrawBitmap of a 1024 x 768 24-bit picture into a 1024 x 768 window of the
// 32-bit memory display, at zoom 1 (one block per piece) and zoom 2 (chunks,
// converted rows), beside put_dib of the same picture through the platform
// canvas in the same run. Mpixel/s of window pixels written.
//
//   bench_server_bitmap_draw [rounds]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/rate.h"
#include "platform/gfx.h"
#include "server/core/memory.h"
#include "server/objects/object.h"
#include "server/render/pictures/bitmap_draw.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/windows.h"

namespace {

using qe::bench::per_second;

constexpr int32_t kW = 1024, kH = 768;
constexpr int32_t kLine = kW * 3;

std::vector<uint8_t> picture() {
  std::vector<uint8_t> v(54 + size_t(kLine) * kH);
  auto put = [&v](size_t at, uint32_t x, int n) {
    for (int k = 0; k < n; ++k) v[at + size_t(k)] = uint8_t(x >> (8 * k));
  };
  v[0] = 'B', v[1] = 'M';
  put(2, uint32_t(v.size()), 4), put(10, 54, 4), put(14, 40, 4), put(18, kW, 4), put(22, kH, 4);
  put(26, 1, 2), put(28, 24, 2), put(34, uint32_t(kLine) * kH, 4);
  for (size_t i = 54; i < v.size(); ++i) v[i] = uint8_t(i * 7 + i / 4093);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
  const char* args[] = {"Sarvint9", "-ram", "-vga=1024x768x32"};
  if (qe::open_display(3, const_cast<char**>(args)) != 0) return 1;
  const qe::platform::WindowId w = qe::OpenWindow(0, 0, kW, kH, 0, qe::kModeNormal, nullptr, 0);
  if (qe::select_window_dc(w) != 1) return 1;
  std::vector<uint8_t> bmp = picture();
  const double mpix = double(kW) * kH / 1e6;
  const double zoom1 = per_second(rounds, [&](int) { (void)qe::DrawBitmap(nullptr, 0, 0, bmp.data(), 1, 1, 1, nullptr, 15); });
  const double zoom2 = per_second(rounds, [&](int) { (void)qe::DrawBitmap(nullptr, 0, 0, bmp.data(), 1, 2, 2, nullptr, 15); });
  qe::platform::Dib dib;
  dib.width = kW, dib.height = kH, dib.bit_count = 24;
  qe::platform::Canvas* canvas = qe::current_canvas();
  const double dib_rate = canvas ? per_second(rounds, [&](int) {
    (void)canvas->put_dib({0, 0}, dib, bmp.data() + 54, bmp.size() - 54);
  }) : 0;
  std::printf("DrawBitmap %dx%d 24-bit: %.1f Mpixel/s at zoom 1, %.1f Mpixel/s at zoom 2; put_dib: %.1f Mpixel/s\n",
              kW, kH, zoom1 * mpix, zoom2 * mpix, dib_rate * mpix);
  qe::close_display();
  return 0;
}
