// Input latency: the median time from an XTEST motion sent in this process
// (a second X connection) to the PointerMove the display delivers for it, on
// an Xvfb of the bench's own, beside the median X round trip
// (XGetInputFocus) measured in the same run.
//
//   bench_display_input [samples]
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/display.h"
#include "tests/support/xvfb.h"

// X's headers come last: they define macros with common names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace qe::platform;
using Clock = std::chrono::steady_clock;

struct MoveSink : EventSink {
  void on_event(const Event& e) override {
    if (e.type == EventType::PointerMove) last = e.screen;
  }
  Point last{-1, -1};
};

double median_us(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
  qe::test::Xvfb xvfb;
  if (!xvfb.ok()) {
    std::fprintf(stderr, "no Xvfb\n");
    return 1;
  }
  auto d = display_open_x11(xvfb.display().c_str());
  ::Display* x = XOpenDisplay(xvfb.display().c_str());
  int ev = 0, err = 0, major = 0, minor = 0;
  if (!d || !x || !XTestQueryExtension(x, &ev, &err, &major, &minor)) {
    std::fprintf(stderr, "no display or no XTEST\n");
    return 1;
  }
  const WindowId w = d->create_window(Rect::from_xywh(0, 0, 1024, 768), WindowKind::Normal);
  d->show(w, ShowCommand::Show);
  MoveSink sink;
  d->deliver_events(sink);

  std::vector<double> motion, round_trip;
  for (int i = 0; i < samples; ++i) {
    const Point target{100 + i % 500, 100 + (i / 500) % 500};
    const auto t0 = Clock::now();
    XTestFakeMotionEvent(x, -1, target.x, target.y, CurrentTime);
    XFlush(x);
    for (int spin = 0; !(sink.last == target) && spin < 100000; ++spin) {
      pollfd p{d->fd(), POLLIN, 0};
      poll(&p, 1, 100);
      d->deliver_events(sink);
    }
    motion.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());

    const auto t1 = Clock::now();
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    round_trip.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t1).count());
  }
  std::printf("XTEST motion to PointerMove: median %.1f us (%d samples)\n", median_us(motion), samples);
  std::printf("X round trip (XGetInputFocus): median %.1f us\n", median_us(round_trip));
  XCloseDisplay(x);
  return 0;
}
