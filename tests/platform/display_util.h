// Helpers of the display tests: a sink that records events and answers Paint
// as BeginPaint/EndPaint would, and pixel reads from screen copies.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "platform/message_port.h"
#include "tests/support/xvfb.h"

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

enum class Backend { Memory, X11 };

// A display of either backend per test, the X11 one on a private Xvfb that the
// suite starts once; with an event loop when the test asks for it.
class BackendDisplayTest : public ::testing::TestWithParam<Backend> {
 protected:
  static void SetUpTestSuite() { xvfb_ = new Xvfb(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void open_display(bool with_loop) {
    if (GetParam() == Backend::X11) {
      ASSERT_TRUE(xvfb_->ok());
      display_ = platform::display_open_x11(xvfb_->display().c_str());
    } else {
      display_ = platform::display_open_memory();
    }
    ASSERT_TRUE(display_);
    if (with_loop) loop_ = std::make_unique<platform::EventLoop>(*display_);
  }
  void TearDown() override { loop_.reset(); }

  platform::WindowId shown(const platform::Rect& r) {
    const platform::WindowId w = display_->create_window(r, platform::WindowKind::Normal);
    display_->show(w, platform::ShowCommand::Show);
    return w;
  }
  // Delivers everything pending, painting as BeginPaint would.
  void settle() {
    RecordingSink sink(display_.get());
    while (loop_->wait(50, sink) > 0) {
    }
  }

  inline static Xvfb* xvfb_ = nullptr;
  std::unique_ptr<platform::Display> display_;
  std::unique_ptr<platform::EventLoop> loop_;
};

}  // namespace qe::test
