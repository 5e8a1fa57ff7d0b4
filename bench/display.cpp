// Presenting and reading the screen: presents per second of a fully damaged
// 1024 × 768 window on an Xvfb of the bench's own, through MIT-SHM and
// through XPutImage (a second Xvfb without the extension), and full-screen
// read_screen calls per second (X11 with and without MIT-SHM, and the display
// in memory), each beside
// a memcpy of the same 3 MiB in the same run.
//
//   bench_display [seconds per figure]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/display.h"
#include "tests/support/xvfb.h"

namespace {

using namespace qe::platform;
using Clock = std::chrono::steady_clock;

// Calls f until `seconds` have passed; calls per second.
double rate(double seconds, const std::function<void()>& f) {
  for (int i = 0; i < 3; ++i) f();  // warm-up: images, caches
  const auto t0 = Clock::now();
  long n = 0;
  double elapsed = 0;
  do {
    f();
    ++n;
    elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
  } while (elapsed < seconds);
  return double(n) / elapsed;
}

constexpr Size kSize{1024, 768};
constexpr size_t kBytes = size_t(kSize.w) * size_t(kSize.h) * 4;

double memcpy_rate(double seconds) {
  std::vector<uint8_t> a(kBytes, 1), b(kBytes);
  return rate(seconds, [&] {
    std::memcpy(b.data(), a.data(), kBytes);
    asm volatile("" : : "r"(b.data()) : "memory");
  });
}

// A full-screen window whose whole client area is damaged before each flush;
// the screen read of one pixel at the end waits until the X server did it all.
double present_rate(Display& d, double seconds) {
  const WindowId w = d.create_window(Rect::from_size(kSize), WindowKind::Normal, u"bench");
  d.show(w, ShowCommand::Show);
  Canvas* c = d.client_canvas(w);
  uint8_t shade = 0;
  const double r = rate(seconds, [&] {
    c->fill_rect(Rect::from_size(kSize), Rgb{shade, uint8_t(255 - shade), 40});
    ++shade;
    d.flush();
  });
  (void)d.read_screen(Rect::from_xywh(0, 0, 1, 1));
  d.destroy_window(w);
  return r;
}

double fill_rate(double seconds) {
  auto s = Surface::create(PixelFormat::Xrgb8888, kSize);
  Canvas c(*s);
  uint8_t shade = 0;
  return rate(seconds, [&] { c.fill_rect(Rect::from_size(kSize), Rgb{shade++, 0, 0}); });
}

double read_rate(Display& d, double seconds) {
  return rate(seconds, [&] {
    auto s = d.read_screen();
    if (!s) std::abort();
  });
}

void line(const char* what, double per_s, double reference) {
  std::printf("  %-46s %9.1f /s  %7.2f ms  (%.2f x memcpy time)\n", what, per_s, 1000.0 / per_s,
              reference / per_s);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  qe::test::Xvfb shm;
  qe::test::Xvfb plain({"-extension", "MIT-SHM"});
  auto with_shm = shm.ok() ? display_open_x11(shm.display().c_str()) : nullptr;
  auto without_shm = plain.ok() ? display_open_x11(plain.display().c_str()) : nullptr;
  if (!with_shm || !without_shm) {
    std::fprintf(stderr, "bench_display: no Xvfb\n");
    return 1;
  }
  auto memory = display_open_memory();

  const double copy = memcpy_rate(seconds);
  std::printf("Screen of 1024 x 768 x 32 (%zu bytes), %.1f s per figure\n", kBytes, seconds);
  std::printf("  %-46s %9.1f /s  %7.2f ms\n", "memcpy of the same bytes (reference)", copy, 1000.0 / copy);
  line("fill of the backing store alone", fill_rate(seconds), copy);
  line("fill + present, X11 MIT-SHM", present_rate(*with_shm, seconds), copy);
  line("fill + present, X11 XPutImage", present_rate(*without_shm, seconds), copy);
  line("fill + present, memory display", present_rate(*memory, seconds), copy);
  line("read_screen full screen, X11 XShmGetImage", read_rate(*with_shm, seconds), copy);
  line("read_screen full screen, X11 XGetImage", read_rate(*without_shm, seconds), copy);
  line("read_screen full screen, memory display", read_rate(*memory, seconds), copy);
  std::printf("  memcpy again (drift check)                     %9.1f /s\n", memcpy_rate(seconds));
  return 0;
}
