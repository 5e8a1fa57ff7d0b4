// Helpers of the display tests: a sink that records events and answers Paint
// as BeginPaint/EndPaint would, and pixel reads from screen copies.
#pragma once
#include <algorithm>
#include <vector>

#include "platform/display.h"
#include "platform/event_loop.h"

namespace qe::test {

struct RecordingSink : platform::EventSink {
  explicit RecordingSink(platform::Display* d = nullptr) : display(d) {}
  void on_event(const platform::Event& e) override {
    events.push_back(e);
    if (e.type == platform::EventType::Paint && display) display->validate(e.window);
  }
  int count(platform::EventType t, platform::WindowId w = platform::kNoWindow) const {
    return int(std::count_if(events.begin(), events.end(), [&](const platform::Event& e) {
      return e.type == t && (w == platform::kNoWindow || e.window == w);
    }));
  }
  platform::Display* display;
  std::vector<platform::Event> events;
};

// Waits until an event of type t arrived or timeout_ms passed.
inline bool wait_for(platform::EventLoop& loop, RecordingSink& sink, platform::EventType t,
                     int timeout_ms = 5000) {
  for (int waited = 0; sink.count(t) == 0 && waited < timeout_ms; waited += 50) loop.wait(50, sink);
  return sink.count(t) > 0;
}

inline platform::Rgb screen_pixel(platform::Display& d, int32_t x, int32_t y) {
  auto s = d.read_screen(platform::Rect::from_xywh(x, y, 1, 1));
  if (!s) return platform::Rgb{1, 2, 3, 0};  // never a colour the tests draw
  return s->decode(s->pixel({0, 0}));
}

}  // namespace qe::test
