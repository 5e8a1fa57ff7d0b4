// Themed window frames on the memory display, beside the reference of the same
// run: draw_object_frame of a 640 x 480 window (a window drawn through its own
// buffer: border rings, caption band, frame buttons, client background; and a
// server-drawn frame that paints only its background) per second, beside one
// plain fill_area of the same rectangle; in the window and on a 32-bit shadow
// display of it.
//
//   bench_server_window_frames [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/rate.h"
#include "library/core/heap.h"
#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/style_box.h"
#include "server/forms/theme_styles.h"
#include "server/forms/window_frames.h"
#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/render/draw2d.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/windows.h"

namespace {

using qe::bench::per_second;

constexpr int32_t kW = 640, kH = 480;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  const char* args[] = {"Sarvint9", "-ram", "-vga=800x600x32"};
  if (qe::open_display(3, const_cast<char**>(args)) != 0) return 1;
  const qe::platform::WindowId id = qe::OpenWindow(0, 0, kW, kH, 0, qe::kModeNormal, nullptr, 0);
  if (qe::select_window_dc(id) != 1) return 1;
  qe::init_core_tables();
  design_style& s = *qe::theme_style(2);
  s.word[28] = int32_t(qe::kStyleTransparentSymbols);
  s.word[32] = 24;
  qe::frame_style_values().border_width = 4;
  qe::frame_style_values().frame_colour[0] = 12;
  qe::frame_style_values().frame_colour[1] = 9;

  std::vector<qe::obj_rec> tree(2);
  tree[0].typ = qe::QE_FIRSTOBJECT;
  tree[1].typ = qe::QE_END_OF_TREE;
  qe::obj_rec& t = tree[0];
  t.width = kW, t.height = kH, t.design = 2, t.color = 15, t.font_fcolor = 0xff, t.text = -1;
  t.elements = 0x2016;
  t.attr = 0x1000;
  qe::area_rec areas;
  qe::calc_window_areas(&t, &areas);
  qe::window_stack().clear();
  qe::window_stack().push_back(qe::window_rec{});
  qe::window_rec w;
  w.tree = tree.data();
  w.area_record = &areas;
  w.window = int32_t(id);
  w.focus_state = 1;
  qe::window_stack().push_back(w);
  qe::set_state_flag(qe::kFlagFrameButtonsOwnBuffer);

  auto measure = [&](const char* where) {
    t.attr = 0x1000;
    qe::calc_window_areas(&t, &areas);
    const double buffered = per_second(rounds, [&](int) { qe::draw_object_frame(0, nullptr, &t, nullptr, -1); });
    t.attr = 0x800;
    qe::calc_window_areas(&t, &areas);
    const double server = per_second(rounds, [&](int) { qe::draw_object_frame(0, nullptr, &t, nullptr, -1); });
    const double plain = per_second(rounds, [](int i) { qe::fill_area(0, 0, kW, kH, i & 0x7f); });
    std::printf("%s: draw_object_frame %dx%d: %.1f/s buffered frame with caption and buttons, %.1f/s "
                "server-drawn frame; fill_area of the same rectangle: %.1f/s\n",
                where, kW, kH, buffered, server, plain);
  };
  measure("window");
  const int32_t whole[4] = {0, 0, kW, kH};
  qe::shadow_handle* h = qe::begin_shadow_drawing(whole, nullptr, qe::kShadowAsDisplay);
  if (h && qe::cur_shadow_display) {
    measure("32-bit shadow display");
    qe::end_shadow_drawing(0, h);
  }
  qe::window_stack().clear();
  qe::close_display();
  return 0;
}
