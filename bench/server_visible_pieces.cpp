// Visible pieces on the memory display, beside a plain fill of the same
// rectangle in the same run:
//  - visible_rects of a 400 x 300 rectangle under 50 overlapping windows;
//  - fill_area of the 400 x 300 rectangle with nothing above it.
//
//   bench_server_visible_pieces [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/rate.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/render/draw2d.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/windows.h"

namespace {

using qe::bench::per_second;

void add_window(int32_t x, int32_t y, int32_t w, int32_t h) {
  qe::window_rec r;
  r.x = x, r.y = y, r.w = w, r.h = h;
  r.display_state = 7;  // always shown
  qe::window_stack().push_back(r);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
  const char* args[] = {"Sarvint9", "-vga=1024x768x32"};
  if (qe::open_display(2, const_cast<char**>(args)) != 0) return 1;
  const qe::platform::WindowId w = qe::OpenWindow(0, 0, 1024, 768, 0, qe::kModeNormal, nullptr, 0);
  if (qe::select_window_dc(w) != 1) return 1;
  qe::set_state_flag(225);  // covering on under flat menus
  qe::window_stack().clear();
  add_window(0, 0, 1024, 768);
  add_window(0, 0, 1024, 768);
  qe::drawing_state().target_window_index = 1;
  for (int i = 0; i < 50; ++i) add_window(100 + (i * 53) % 380, 100 + (i * 37) % 280, 30 + i % 7 * 5, 20 + i % 5 * 6);

  int32_t pieces = 0;
  const double visible = per_second(rounds, [&](int) { pieces = qe::visible_rects(100, 100, 400, 300, 1); });
  qe::cover_by_windows = 0;
  const int fills = rounds / 20 + 1;
  const double fill = per_second(fills, [&](int i) { qe::fill_area(100, 100, 400, 300, i & 1 ? 0x10203000 : 15); });
  qe::cover_by_windows = 1;
  // The fill reached the screen: its last colour at the rectangle's middle.
  qe::platform::Display& d = *qe::screen_state().display;
  d.flush();
  const qe::platform::Rect client = *d.client_rect(w);
  auto shot = d.read_screen(qe::platform::Rect::from_xywh(client.left + 300, client.top + 767 - 250, 1, 1));
  const qe::platform::Rgb c = shot->decode(shot->pixel({0, 0}));

  std::printf("visible_rects 400x300 under 50 windows: %.0f /s (%d pieces)\n", visible, pieces);
  std::printf("fill_area 400x300, one piece:            %.0f /s (pixel %d,%d,%d)\n", fill, c.r, c.g, c.b);
  qe::close_display();
  return 0;
}
