// Exposure, the update region and Paint, which must be the same on every
// backend: each case runs on the display in memory and on an Xvfb.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "tests/platform/display_util.h"
#include "tests/support/xvfb.h"

namespace qe::platform {
namespace {

using test::RecordingSink;

class DisplayExposure : public test::BackendDisplayTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(port_open());
    open_display(true);
  }
  std::vector<Event> paints(const RecordingSink& s) const {
    std::vector<Event> out;
    for (const Event& e : s.events)
      if (e.type == EventType::Paint) out.push_back(e);
    return out;
  }
};

TEST_P(DisplayExposure, NewWindowIsPaintedWhole) {
  const WindowId a = shown(Rect::from_xywh(10, 10, 30, 20));
  EXPECT_EQ(display_->update_rect(a), Rect::from_xywh(0, 0, 30, 20));
  RecordingSink sink(display_.get());
  loop_->wait(100, sink);
  ASSERT_EQ(paints(sink).size(), 1u);
  EXPECT_EQ(paints(sink)[0].rect, Rect::from_xywh(0, 0, 30, 20));
  EXPECT_EQ(display_->update_rect(a), Rect{});
}

TEST_P(DisplayExposure, MovingAnUpperWindowAwayInvalidatesExactlyWhatItUncovers) {
  const WindowId a = shown(Rect::from_xywh(0, 0, 300, 200));
  const WindowId b = shown(Rect::from_xywh(100, 50, 300, 200));
  settle();
  display_->set_geometry(b, Rect::from_xywh(600, 400, 300, 200));
  RecordingSink sink(display_.get());
  while (loop_->wait(100, sink) > 0) {
  }
  ASSERT_EQ(paints(sink).size(), 1u);
  EXPECT_EQ(paints(sink)[0].window, a);
  EXPECT_EQ(paints(sink)[0].rect, Rect::from_xywh(100, 50, 200, 150));

  // B moved again, clear of A: A has nothing to repaint.
  display_->set_geometry(b, Rect::from_xywh(500, 300, 300, 200));
  RecordingSink second(display_.get());
  loop_->wait(100, second);
  EXPECT_EQ(second.count(EventType::Paint, a), 0);
  EXPECT_EQ(second.count(EventType::Paint), 0);
}

TEST_P(DisplayExposure, HidingAndDestroyingUncoverTheSameArea) {
  const WindowId a = shown(Rect::from_xywh(0, 0, 300, 200));
  const WindowId b = shown(Rect::from_xywh(100, 50, 300, 200));
  settle();
  display_->show(b, ShowCommand::Hide);
  EXPECT_EQ(display_->update_rect(a), Rect::from_xywh(100, 50, 200, 150));
  settle();
  display_->show(b, ShowCommand::Show);
  EXPECT_EQ(display_->update_rect(a), Rect{});  // covering costs nothing
  EXPECT_EQ(display_->update_rect(b), Rect::from_xywh(0, 0, 300, 200));
  settle();
  display_->destroy_window(b);
  EXPECT_EQ(display_->update_rect(a), Rect::from_xywh(100, 50, 200, 150));
}

TEST_P(DisplayExposure, GrowingWindowInvalidatesOnlyItsNewPart) {
  const WindowId a = shown(Rect::from_xywh(0, 0, 100, 100));
  settle();
  display_->set_geometry(a, Rect::from_xywh(0, 0, 150, 100));
  EXPECT_EQ(display_->update_rect(a), Rect::from_xywh(100, 0, 50, 100));
}

TEST_P(DisplayExposure, PaintComesAfterAPortMessageOfTheSameRound) {
  const WindowId a = shown(Rect::from_xywh(0, 0, 300, 200));
  const WindowId b = shown(Rect::from_xywh(100, 50, 300, 200));
  settle();
  ASSERT_TRUE(post_message(getpid(), Message{9999, 0, 0, 1}));
  display_->set_geometry(b, Rect::from_xywh(600, 400, 300, 200));
  RecordingSink sink(display_.get());
  loop_->wait(100, sink);
  ASSERT_GE(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[0].type, EventType::PortMessage);
  EXPECT_EQ(sink.events[0].message.message, 9999u);
  EXPECT_EQ(sink.events.back().type, EventType::Paint);
  EXPECT_EQ(sink.events.back().window, a);
}

TEST_P(DisplayExposure, InvalidatedRectanglesGiveOnePaintWithTheirBoundingBox) {
  const WindowId a = shown(Rect::from_xywh(0, 0, 300, 200));
  settle();
  const Rect r1 = Rect::from_xywh(10, 10, 20, 20), r2 = Rect::from_xywh(100, 150, 5, 5);
  display_->invalidate(a, &r1);
  display_->invalidate(a, &r2);
  EXPECT_EQ(display_->update_rect(a), (Rect{10, 10, 105, 155}));
  RecordingSink sink(display_.get());
  loop_->wait(100, sink);
  ASSERT_EQ(sink.count(EventType::Paint), 1);
  EXPECT_EQ(paints(sink)[0].rect, (Rect{10, 10, 105, 155}));
}

TEST_P(DisplayExposure, ValidateBeforeTheRoundLeavesNoPaint) {
  const WindowId a = shown(Rect::from_xywh(0, 0, 300, 200));
  settle();
  display_->invalidate(a);
  display_->validate(a);
  RecordingSink sink(display_.get());
  loop_->wait(100, sink);
  EXPECT_EQ(sink.count(EventType::Paint), 0);
}

TEST_P(DisplayExposure, PartlyValidatedRegionKeepsTheRest) {
  const WindowId a = shown(Rect::from_xywh(0, 0, 300, 200));
  settle();
  const Rect keep = Rect::from_xywh(0, 0, 50, 50), drop = Rect::from_xywh(0, 0, 300, 25);
  display_->invalidate(a, &keep);
  display_->validate(a, &drop);
  EXPECT_EQ(display_->update_rect(a), Rect::from_xywh(0, 25, 50, 25));
}

TEST_P(DisplayExposure, PendingPaintKeepsTheDescriptorReadableUntilDelivered) {
  const WindowId a = shown(Rect::from_xywh(0, 0, 30, 30));
  settle();
  display_->invalidate(a);
  // A port wait that sleeps wakes for it.
  Message m;
  EXPECT_EQ(wait_message(&m, 2000), Wait::Fd);
  EXPECT_EQ(wait_message(&m, 10), Wait::Fd);  // and again: nothing was taken
  RecordingSink sink;  // does not validate: the region stays, its Paint was delivered
  EXPECT_EQ(loop_->wait(100, sink), 1);
  EXPECT_EQ(wait_message(&m, 50), Wait::Timeout);
  EXPECT_EQ(display_->update_rect(a), Rect::from_xywh(0, 0, 30, 30));
}

TEST_P(DisplayExposure, PumpDeliversPaintLastAndSaysWhetherAWaitShouldEnd) {
  // Shown without activation, so that the first round has only a Paint.
  const WindowId a = display_->create_window(Rect::from_xywh(0, 0, 30, 30), WindowKind::Normal);
  display_->show(a, ShowCommand::ShowNoActivate);
  RecordingSink sink(display_.get());
  EXPECT_FALSE(loop_->pump(sink));  // only a Paint
  EXPECT_EQ(sink.count(EventType::Paint, a), 1);
  ASSERT_TRUE(loop_->set_timer(a, 7, 10));
  usleep(20000);
  display_->invalidate(a);
  EXPECT_TRUE(loop_->pump(sink));
  ASSERT_GE(sink.events.size(), 3u);
  EXPECT_EQ(sink.events[1].type, EventType::Timer);
  EXPECT_EQ(sink.events[1].timer, 7u);
  EXPECT_EQ(sink.events.back().type, EventType::Paint);
}

TEST_P(DisplayExposure, TimersRepeatUntilKilled) {
  const WindowId a = shown(Rect::from_xywh(0, 0, 10, 10));
  settle();
  loop_->set_timer(a, 1, 10);
  RecordingSink sink(display_.get());
  for (int i = 0; i < 100 && sink.count(EventType::Timer) < 3; ++i) loop_->wait(50, sink);
  EXPECT_GE(sink.count(EventType::Timer, a), 3);
  EXPECT_TRUE(loop_->kill_timer(a, 1));
  EXPECT_FALSE(loop_->kill_timer(a, 1));
  RecordingSink after(display_.get());
  loop_->wait(60, after);
  EXPECT_EQ(after.count(EventType::Timer), 0);
}

TEST_P(DisplayExposure, DrawingReachesTheScreenAtTheEndOfARound) {
  const WindowId a = shown(Rect::from_xywh(20, 20, 40, 40));
  settle();
  display_->client_canvas(a)->fill_rect(Rect::from_xywh(0, 0, 40, 40), Rgb{0, 0, 255});
  RecordingSink sink(display_.get());
  ASSERT_TRUE(post_message(getpid(), Message{1025, 0, 0, 0}));
  loop_->wait(100, sink);
  EXPECT_EQ(test::screen_pixel(*display_, 30, 30), (Rgb{0, 0, 255}));
}

INSTANTIATE_TEST_SUITE_P(Backends, DisplayExposure, ::testing::Values(test::Backend::Memory, test::Backend::X11),
                         [](const auto& info) { return info.param == test::Backend::X11 ? "X11" : "Memory"; });

}  // namespace
}  // namespace qe::platform
