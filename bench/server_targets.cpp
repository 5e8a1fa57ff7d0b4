// Drawing targets on the memory display, each figure beside its reference of
// the same run:
//  - an 800 x 600 window with 200 fills through a shadow bitmap and one copy,
//    beside the same fills drawn straight onto the window;
//  - a whole 1024 x 768 screen copy into memory, beside a plain copy of the
//    same number of bytes;
//  - alloc_env + free_env pairs beside a plain copy of the record.
//
//   bench_server_targets [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/rate.h"
#include "server/render/server_palette.h"
#include "server/core/memory.h"
#include "server/forms/draw_env.h"
#include "server/render/screen_copies.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/primitives.h"
#include "server/win32/windows.h"

namespace {

using qe::bench::per_second;

void fills() {
  for (int k = 0; k < 200; ++k) {
    qe::fill_brush().color = int32_t(uint32_t(k * 37 & 0xff) << 24 | uint32_t(k * 11 & 0xff) << 16);
    const int32_t r[4] = {(k * 13) % 700, (k * 7) % 500, 100, 100};
    qe::fill_rect(r);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
  const char* args[] = {"Sarvint9", "-vga=1024x768x32"};
  if (qe::open_display(2, const_cast<char**>(args)) != 0) return 1;
  const qe::platform::WindowId w = qe::OpenWindow(0, 0, 800, 600, 0, qe::kModeNormal, nullptr, 0);
  if (qe::select_window_dc(w) != 1) return 1;
  const int32_t area[4] = {0, 0, 800, 600};

  const double shadow = per_second(rounds, [&](int) {
    qe::shadow_handle* h = qe::begin_shadow_drawing(area, nullptr, 0);
    fills();
    qe::copy_shadow_to_window(0, nullptr);
    qe::end_shadow_drawing(0, h);
  });
  const double straight = per_second(rounds, [&](int) { fills(); });

  const int copies = rounds;
  const double screen = per_second(copies, [&](int) {
    void* bmp = reinterpret_cast<void*>(qe::write_screen_bmp(0, 0, 1024, 768, nullptr, -1, qe::kScreenCopyMemory));
    qe::mem_free(bmp);
  });
  std::vector<uint8_t> from(54 + 1024 * 768 * 3, 1), to(from.size());
  const double memcpy_rate = per_second(copies * 10, [&](int i) {
    from[0] = uint8_t(i);
    std::memcpy(to.data(), from.data(), from.size());
  });

  const int pairs = rounds * 20000;
  const double env = per_second(pairs, [&](int) { qe::free_env(qe::alloc_env()); });
  qe::draw_env a{}, b{};
  volatile int32_t sink = 0;
  const double plain = per_second(pairs, [&](int i) {
    a.origin_x = i;
    std::memcpy(&b, &a, sizeof a);
    asm volatile("" : : "r"(&b) : "memory");  // the copy is made, not folded away
    sink = b.origin_x;
  });

  std::printf("800 x 600 window, 200 fills per frame, %d frames\n", rounds);
  std::printf("  through a shadow bitmap + one copy  %10.1f frames/s\n", shadow);
  std::printf("  straight onto the window (ref)      %10.1f frames/s\n", straight);
  std::printf("1024 x 768 screen copy into memory     %10.1f copies/s\n", screen);
  std::printf("  memcpy of as many bytes (ref)       %10.1f copies/s\n", memcpy_rate);
  std::printf("alloc_env + free_env                   %10.0f pairs/s\n", env);
  std::printf("  plain copy of the record (ref)      %10.0f copies/s\n", plain);
  qe::close_display();
  return sink == -1;
}
