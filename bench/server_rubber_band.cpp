// Rubber bands of a move on the memory display, beside the reference of the
// same run: one move step (the three-ring 400 x 300 outline erased and drawn
// again one pixel further) per second, beside focus_rect of the same
// rectangle on the window's platform canvas.
//
//   bench_server_rubber_band [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/rate.h"
#include "platform/display.h"
#include "platform/gfx.h"
#include "server/core/design_colors.h"
#include "server/forms/frame_events.h"
#include "server/forms/rubber_band.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/windows.h"

namespace {

using qe::bench::per_second;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  const char* args[] = {"Sarvint9", "-ram", "-vga=800x600x32"};
  if (qe::open_display(3, const_cast<char**>(args)) != 0) return 1;
  const qe::platform::WindowId id = qe::OpenWindow(0, 0, 800, 600, 0, qe::kModeNormal, nullptr, 0);
  qe::platform::Display& d = *qe::screen_state().display;
  (void)d.show(id, qe::platform::ShowCommand::Show);
  qe::platform::Canvas* canvas = d.client_canvas(id);
  if (!canvas) return 1;
  qe::design_state().settings.focus_style = 1;
  qe::server_draw_mode = 1;

  const double steps = per_second(rounds, [](int i) {
    const int32_t ox = i & 1, previous = (i + 1) & 1;
    if (i > 0) {
      qe::new_window_rect = {100 + previous, 100, 400, 300};
      qe::draw_rubber_band(0, 0, 0, nullptr, 0, 3);
    }
    qe::new_window_rect = {100 + ox, 100, 400, 300};
    qe::draw_rubber_band(0, 0, 0, nullptr, 0, 3);
  });
  const double rects = per_second(rounds, [&](int) {
    canvas->focus_rect(qe::platform::Rect::from_xywh(100, 200, 400, 300));
    d.flush();
  });
  std::printf("draw_rubber_band move steps (erase + draw, 3 rings, 400 x 300): %.0f /s\n", steps);
  std::printf("reference: focus_rect of the same rectangle on the window canvas:   %.0f /s\n", rects);
  qe::close_display();
  return 0;
}
