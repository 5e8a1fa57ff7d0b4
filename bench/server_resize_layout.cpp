// The window resize layout on the memory display, beside the reference of the
// same run: set_window_size laying a window of 200 anchored objects out anew
// per second (two sizes in turn, so every call lays out), beside
// calc_window_areas of the same window.
//
//   bench_server_resize_layout [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/form_model.h"
#include "bench/server_model.h"
#include "server/forms/areas.h"
#include "server/forms/resize_layout.h"
#include "server/objects/area_rec.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kObjects = 200;
// Anchors spread over the objects: stretch, keep right, keep bottom, scale, none.
constexpr uint32_t kAnchors[] = {0x40000, 0x10000, 0x20000, 0x80000, 0x4000, 0x8000, 0x50000, 0};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  qe::bench::ServerInMemory server;
  const int32_t tree = qe::bench::make_text_form(kObjects + 1);
  if (tree < 0) return 1;
  qe::obj_rec* head = qe::find_obj(tree, -1);
  for (int32_t k = 0; k < kObjects; ++k) {
    qe::obj_rec* o = qe::find_obj(tree, k);
    o->attr |= kAnchors[k % 8];
    o->refer_to_obj = o->refer_to_nr = -1;
    o->design_rect[0] = o->x, o->design_rect[1] = o->y, o->design_rect[2] = o->width, o->design_rect[3] = o->height;
  }
  qe::set_state_flag(14);  // the sizes given are client sizes
  const auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) (void)qe::set_window_size(head, 50, 50, i % 2 ? 600 : 640, i % 2 ? 400 : 440);
  const double layout_s = std::chrono::duration<double>(Clock::now() - t0).count();
  qe::area_rec areas;
  const auto t1 = Clock::now();
  for (int i = 0; i < rounds; ++i) (void)qe::calc_window_areas(head, &areas);
  const double areas_s = std::chrono::duration<double>(Clock::now() - t1).count();
  std::printf("set_window_size, %d anchored objects: %10.0f per second\n", kObjects, rounds / layout_s);
  std::printf("calc_window_areas, same window:        %10.0f per second (reference)\n", rounds / areas_s);
  return 0;
}
