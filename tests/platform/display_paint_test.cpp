// Painting over the update region, the same on both backends: begin_paint's
// clip and validation, update_now, redraw_on_resize, and what restacking
// uncovers.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "tests/platform/display_util.h"
#include "tests/support/xvfb.h"

namespace qe::platform {
namespace {

using test::RecordingSink;
using test::screen_pixel;

constexpr Rgb kBlue{0, 0, 200};
constexpr Rgb kRed{200, 0, 0};

// A sink that paints the way a window procedure does: inside begin_paint.
struct PaintingSink : EventSink {
  explicit PaintingSink(Display& d) : display(d) {}
  void on_event(const Event& e) override {
    events.push_back(e);
    if (e.type != EventType::Paint) return;
    PaintScope paint = display.begin_paint(e.window);
    paint.canvas().fill_rect(Rect::from_xywh(0, 0, 1000, 1000), kRed);
    after_begin = display.update_rect(e.window).value_or(Rect{1, 1, 2, 2});
  }
  Display& display;
  std::vector<Event> events;
  Rect after_begin{1, 1, 2, 2};
};

class DisplayPaint : public test::BackendDisplayTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(port_open());
    open_display(true);
  }
};

TEST_P(DisplayPaint, OnePaintAfterThePortMessageDrawsOnlyInsideTheUpdateRegion) {
  const WindowId a = shown(Rect::from_xywh(0, 0, 200, 150));
  display_->client_canvas(a)->fill_rect(Rect::from_xywh(0, 0, 200, 150), kBlue);
  settle();
  const Rect r1 = Rect::from_xywh(10, 10, 20, 20), r2 = Rect::from_xywh(100, 100, 30, 10);
  display_->invalidate(a, &r1);
  display_->invalidate(a, &r2);
  ASSERT_TRUE(post_message(getpid(), Message{9999, 0, 0, 1}));
  PaintingSink sink(*display_);
  loop_->wait(200, sink);
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[0].type, EventType::PortMessage);
  EXPECT_EQ(sink.events[1].type, EventType::Paint);
  EXPECT_EQ(sink.after_begin, Rect{});
  display_->flush();
  struct Probe {
    Point at;
    Rgb want;
  };
  const Probe probes[] = {{{15, 15}, kRed},  {{29, 29}, kRed},  {{30, 30}, kBlue},
                          {{110, 105}, kRed}, {{60, 60}, kBlue}, {{131, 105}, kBlue}};
  for (const Probe& p : probes) EXPECT_EQ(screen_pixel(*display_, p.at.x, p.at.y), p.want) << p.at.x << "," << p.at.y;
}

TEST_P(DisplayPaint, UpdateNowPaintsInsideTheCall) {
  const WindowId a = shown(Rect::from_xywh(0, 0, 100, 100));
  settle();
  RecordingSink sink(display_.get());
  EXPECT_FALSE(display_->update_now(a, sink));  // nothing invalid
  const Rect r = Rect::from_xywh(5, 5, 10, 10);
  display_->invalidate(a, &r);
  EXPECT_TRUE(display_->update_now(a, sink));
  ASSERT_EQ(sink.count(EventType::Paint, a), 1);
  EXPECT_EQ(sink.events[0].rect, r);
  // Painted already: the round brings no second Paint.
  RecordingSink later(display_.get());
  loop_->wait(50, later);
  EXPECT_EQ(later.count(EventType::Paint), 0);
}

TEST_P(DisplayPaint, RedrawOnResizeInvalidatesTheWholeClient) {
  const WindowId plain = shown(Rect::from_xywh(0, 0, 100, 100));
  const WindowId whole = shown(Rect::from_xywh(300, 0, 100, 100));
  ASSERT_TRUE(display_->redraw_on_resize(whole, true));
  settle();
  display_->set_geometry(plain, Rect::from_xywh(0, 0, 120, 90));
  display_->set_geometry(whole, Rect::from_xywh(300, 0, 120, 90));
  EXPECT_EQ(display_->update_rect(plain), Rect::from_xywh(100, 0, 20, 90));
  EXPECT_EQ(display_->update_rect(whole), Rect::from_xywh(0, 0, 120, 90));
  // A move alone keeps the contents.
  settle();
  display_->set_geometry(whole, Rect::from_xywh(310, 0, 120, 90));
  EXPECT_EQ(display_->update_rect(whole), Rect{});
}

TEST_P(DisplayPaint, RaisingAndLoweringGivesOnePaintForTheCoveredPart) {
  const WindowId b = shown(Rect::from_xywh(50, 50, 100, 100));
  const WindowId a = shown(Rect::from_xywh(0, 0, 100, 100));
  settle();
  ASSERT_TRUE(display_->restack(b, Restack::Top));
  EXPECT_EQ(display_->update_rect(a), Rect{});  // covered, nothing to paint
  ASSERT_TRUE(display_->restack(b, Restack::Bottom));
  RecordingSink sink(display_.get());
  loop_->wait(100, sink);
  ASSERT_EQ(sink.count(EventType::Paint, a), 1);
  for (const Event& e : sink.events) {
    if (e.type == EventType::Paint && e.window == a) {
      EXPECT_EQ(e.rect, Rect::from_xywh(50, 50, 50, 50));
    }
  }
}

TEST_P(DisplayPaint, EmptyUpdateRegionGivesACanvasThatDrawsNothing) {
  const WindowId a = shown(Rect::from_xywh(0, 0, 50, 50));
  display_->client_canvas(a)->fill_rect(Rect::from_xywh(0, 0, 50, 50), kBlue);
  settle();
  {
    PaintScope paint = display_->begin_paint(a);
    paint.canvas().fill_rect(Rect::from_xywh(0, 0, 50, 50), kRed);
    EXPECT_EQ(paint.rect(), Rect{});
  }
  {
    PaintScope unknown = display_->begin_paint(12345);
    unknown.canvas().fill_rect(Rect::from_xywh(0, 0, 50, 50), kRed);
  }
  display_->flush();
  EXPECT_EQ(screen_pixel(*display_, 10, 10), kBlue);
  // The window's canvas draws everywhere again afterwards.
  display_->client_canvas(a)->fill_rect(Rect::from_xywh(0, 0, 50, 50), kRed);
  display_->flush();
  EXPECT_EQ(screen_pixel(*display_, 10, 10), kRed);
}

INSTANTIATE_TEST_SUITE_P(Backends, DisplayPaint, ::testing::Values(test::Backend::Memory, test::Backend::X11),
                         [](const auto& info) { return info.param == test::Backend::Memory ? "Memory" : "X11"; });

}  // namespace
}  // namespace qe::platform
