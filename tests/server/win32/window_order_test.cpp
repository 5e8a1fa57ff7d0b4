// The stack in the display's stacking order, guarded moves, the request
// service of nested pumps and the delayed redraws.
#include <gtest/gtest.h>

#include <vector>

#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/win32/delayed_redraw.h"
#include "server/win32/display_open.h"
#include "server/win32/window_order.h"
#include "server/win32/windows.h"
#include "tests/server/turn_clock.h"

namespace qe {
namespace {

using platform::Rect;

class WindowOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* args[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_windows_display(3, const_cast<char**>(args), nullptr), 0);
    window_stack().clear();
    window_stack().push_back(window_rec{});
    window_stack()[0].window = int32_t(s.server_window);
  }
  void TearDown() override {
    window_stack().clear();
    EXPECT_EQ(close_display(), 1);
  }
  int32_t add_window(int32_t x, int32_t y) {
    const platform::WindowId id = s.display->create_window(Rect::from_xywh(x, y, 100, 80), platform::WindowKind::Normal);
    s.display->show(id, platform::ShowCommand::ShowNoActivate);
    window_rec w;
    w.window = int32_t(id);
    window_stack().push_back(w);
    return int32_t(id);
  }
  std::vector<int32_t> stack_ids() const {
    std::vector<int32_t> ids;
    for (const window_rec& w : window_stack()) ids.push_back(w.window);
    return ids;
  }
  ScreenState& s = screen_state();
};

TEST_F(WindowOrder, SortFollowsTheDisplayWithTheTopmostLast) {
  const int32_t a = add_window(10, 10), b = add_window(30, 30), c = add_window(50, 50);
  // A raised, C pushed under everything: the stack must follow.
  s.display->restack(platform::WindowId(a), platform::Restack::Top);
  s.display->restack(platform::WindowId(c), platform::Restack::Bottom);
  sort_windows_by_z_order();
  EXPECT_EQ(stack_ids(), (std::vector<int32_t>{int32_t(s.server_window), c, b, a}));
  // A record whose window the display does not know goes to the bottom.
  window_stack().insert(window_stack().end(), window_rec{});
  window_stack().back().window = 0x7fff;
  sort_windows_by_z_order();
  EXPECT_EQ(stack_ids(), (std::vector<int32_t>{int32_t(s.server_window), 0x7fff, c, b, a}));
  EXPECT_EQ(compare_z_order(1, 2), -1);
  EXPECT_EQ(compare_z_order(2, 2), 0);
  EXPECT_EQ(compare_z_order(3, 2), 1);
}

TEST_F(WindowOrder, AThirdNestedMoveDoesNotMove) {
  const auto id = platform::WindowId(add_window(10, 10));
  EXPECT_EQ(move_window_guarded(id, 20, 20, 100, 80, true), 1);
  EXPECT_EQ(s.display->client_rect(id)->left, 20);
  {
    MoveNesting outer, inner;
    EXPECT_EQ(move_window_guarded(id, 40, 40, 100, 80, true), 0);
    EXPECT_EQ(s.display->client_rect(id)->left, 20);
  }
  {
    MoveNesting outer;
    EXPECT_EQ(move_window_guarded(id, 60, 60, 100, 80, true), 1);
  }
  EXPECT_EQ(s.display->client_rect(id)->left, 60);
  EXPECT_EQ(MoveNesting::depth(), 0);
}

TEST_F(WindowOrder, DrawingRecordIndexBelowTheTop) {
  WindowRecords& r = window_records();
  ASSERT_GE(r.count, 1);
  EXPECT_EQ(window_dc_index(s.server_window), 0);  // a single record
  const int32_t count = r.count;
  r.records[count].window = 0x501;
  r.records[count + 1].window = 0x502;
  r.count = count + 2;
  EXPECT_EQ(window_dc_index(0x501), count);
  EXPECT_EQ(window_dc_index(0x502), count + 1);  // the top one
  EXPECT_EQ(window_dc_index(0x999), count + 1);  // not found
  r.records[count] = {};
  r.records[count + 1] = {};
  r.count = count;
}

class RequestService : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = serve_one_request();
    serve_one_request() = [this] {
      ++served_;
      // A request whose handling pumps events and so meets the service again.
      if (reenter_) {
        EXPECT_EQ(serve_requests_now(), 0);
      }
      return true;
    };
  }
  void TearDown() override { serve_one_request() = saved_; }
  std::function<bool()> saved_;
  int served_ = 0;
  bool reenter_ = false;
};

TEST_F(RequestService, ReentryServesNothing) {
  reenter_ = true;
  EXPECT_EQ(serve_requests_now(), 1);
  EXPECT_EQ(served_, 1);
  EXPECT_FALSE(test_state_flag(25));
  EXPECT_FALSE(test_state_flag(7));
}

TEST_F(RequestService, AGuardedPumpServesFiveAtMost) {
  {
    GuardedPump pump;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(serve_requests_now(), 1);
    EXPECT_EQ(serve_requests_now(), 0);  // the sixth waits for the main loop
    EXPECT_EQ(served_, 5);
    {
      GuardedPump inner;  // a new pump counts from 0
      EXPECT_EQ(serve_requests_now(), 1);
    }
    EXPECT_EQ(serve_requests_now(), 0);
  }
  EXPECT_EQ(serve_requests_now(), 1);  // outside any pump: no limit
  EXPECT_EQ(served_, 7);
}

TEST_F(RequestService, BlockedServiceServesNothing) {
  set_state_flag(7);
  EXPECT_EQ(serve_requests_now(), 0);
  clear_state_flag(7);
  EXPECT_EQ(served_, 0);
}

struct RedrawRecord {
  int32_t window;
  uint32_t tick;
};

void empty_redraw_fifo() {
  void*& fifo = delayed_redraw_fifo();
  if (!fifo) fifo = qe_fifo_create(8000);
  qe_fifo_init(fifo, 8000);
}

std::vector<RedrawRecord> queued_redraws() {
  void* fifo = delayed_redraw_fifo();
  std::vector<RedrawRecord> out(size_t(qe_fifo_info(fifo)) / sizeof(RedrawRecord));
  qe_fifo_read(fifo, out.data(), long(out.size() * sizeof(RedrawRecord)));
  qe_fifo_write(fifo, out.data(), long(out.size() * sizeof(RedrawRecord)));
  return out;
}

// The clock stands still: records made one after the other share a tick.
class DelayedRedraw : public ::testing::Test {
  qe::test::TurnClock clock_;
};

TEST_F(DelayedRedraw, AWindowQueuedTwiceKeepsOneRecordWithTheLaterTick) {
  empty_redraw_fifo();
  queue_delayed_redraw(0x101);
  queue_delayed_redraw(0x102);
  auto before = queued_redraws();
  ASSERT_EQ(before.size(), 2u);
  // Age the records so that the renewal shows.
  for (RedrawRecord& r : before) r.tick -= 300;
  empty_redraw_fifo();
  qe_fifo_write(delayed_redraw_fifo(), before.data(), long(before.size() * sizeof(RedrawRecord)));
  queue_delayed_redraw(0x101);
  const auto after = queued_redraws();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].window, 0x101);
  EXPECT_EQ(after[0].tick - before[0].tick, 300u);
  EXPECT_EQ(after[1].tick, before[1].tick);
  empty_redraw_fifo();
}

TEST_F(DelayedRedraw, DueRecordsGoFreshOnesWait) {
  window_stack().clear();
  const uint32_t now = qe_get_ticks();
  // Due, but its window is gone: dropped. Fresh: stays queued.
  const RedrawRecord records[] = {{0x201, now - 600}, {0x202, now}};
  empty_redraw_fifo();
  qe_fifo_write(delayed_redraw_fifo(), records, sizeof records);
  run_delayed_redraws();
  const auto left = queued_redraws();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].window, 0x202);
  empty_redraw_fifo();
}

}  // namespace
}  // namespace qe
