// draw_icon of a 48 x 48 icon button with its label, frame and a 766-byte
// icon image, beside draw_image_at of the same image alone, in the same run
// on the 32-bit memory display. Draws per second.
//
//   bench_server_icon_draw [rounds]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/rate.h"
#include "server/objects/lookup.h"
#include "server/render/icon_draw.h"
#include "server/render/pictures/image_draw.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/windows.h"

namespace {

using qe::bench::per_second;

// An icon with a pattern of all 16 colours and a round opaque area.
std::vector<uint8_t> icon() {
  std::vector<uint8_t> v(qe::kIconImageBytes, 0);
  qe::init_icon_image(v.data());
  for (int i = 0; i < 1024; ++i) {
    const int x = i % 32, y = i / 32;
    v[126 + size_t(i / 2)] |= uint8_t(((x + y) & 15) << ((i & 1) ? 0 : 4));
    if ((x - 16) * (x - 16) + (y - 16) * (y - 16) > 15 * 15) v[638 + size_t(i / 8)] |= uint8_t(1u << (i % 8));
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
  const char* args[] = {"Sarvint9", "-ram", "-vga=800x600x32"};
  if (qe::open_display(3, const_cast<char**>(args)) != 0) return 1;
  const qe::platform::WindowId w = qe::OpenWindow(0, 0, 200, 200, 0, qe::kModeNormal, nullptr, 0);
  if (qe::select_window_dc(w) != 1) return 1;
  const std::vector<uint8_t> image = icon();
  const frame_style frame{1, 2, 0, 0};
  const double button = per_second(rounds, [&](int) {
    (void)qe::draw_icon(qe::QeRect{20, 20, 48, 48}, image.data(), u"Pump", 35, 0, &frame, qe::kIconCentred, 1);
  });
  const double alone = per_second(rounds, [&](int) {
    qe::draw_image_at(100, 100, 32, image.data(), long(image.size()), -1, 1, 1);
  });
  std::printf("draw_icon 48x48 button with label: %.0f/s; draw_image_at of the image alone: %.0f/s\n", button, alone);
  qe::close_display();
  return 0;
}
