// Commands waiting for acknowledgements, and the throttle that slows the
// server while browsers lag, with send ticks set by the test.
#include <gtest/gtest.h>

#include <chrono>

#include "library/core/signals.h"
#include "server/web/web_pending.h"
#include "tests/server/web/display_support.h"

namespace {

using qe::test::PeerBrowser;

class Pending : public testing::Test {
 protected:
  // `count` records 1..count, the oldest `oldest_ms` old, the rest new.
  static void fill(int count, uint32_t oldest_ms, uint64_t owing) {
    for (int i = 1; i <= count; ++i) {
      qe::pending_command& r = qe::httpd_pending_slot(i);
      r.owing = owing;
      if (i == 1) r.sent = qe_get_ticks() - oldest_ms;
    }
  }
  static long throttle_ms() {
    auto t0 = std::chrono::steady_clock::now();
    qe::httpd_throttle(0);
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
  }
  qe::test::WebDisplayState state_;
};

TEST_F(Pending, ThrottleWaitsOnlyForManyOldCommands) {
  struct Case {
    int count;
    uint32_t oldest_ms;
    bool waits;
    long at_least_ms;
  } cases[] = {
      {21, 600, true, 60}, {21, 1200, true, 120}, {21, 400, false, 0}, {20, 5000, false, 0},
  };
  for (const Case& c : cases) {
    PeerBrowser b;
    fill(c.count, c.oldest_ms, qe::client_slot_bit(b.served()));
    const long waited = throttle_ms();
    if (c.waits) {
      EXPECT_GE(waited, c.at_least_ms) << c.count << "/" << c.oldest_ms;
      ASSERT_EQ(qe::pending_commands().size(), size_t(c.count - 1));
      EXPECT_EQ(qe::pending_commands().front().number, 2) << "the oldest is given up";
    } else {
      EXPECT_EQ(qe::pending_commands().size(), size_t(c.count));
    }
    qe::discard_pending_commands();
  }
}

TEST_F(Pending, ThrottleIdleWithoutReadyBrowserOrWithFlag) {
  {
    PeerBrowser b(false);
    fill(30, 900, qe::client_slot_bit(b.served()));
    qe::httpd_throttle(0);
    EXPECT_EQ(qe::pending_commands().size(), 30u);
    qe::discard_pending_commands();
  }
  PeerBrowser b;
  fill(30, 900, qe::client_slot_bit(b.served()));
  qe::httpd_throttle(1);
  EXPECT_EQ(qe::pending_commands().size(), 30u);
}

TEST_F(Pending, AcknowledgementNeedsEveryBrowser) {
  PeerBrowser a, b;
  const uint64_t both = qe::client_slot_bit(a.served()) | qe::client_slot_bit(b.served());
  fill(6, 0, both);
  qe::httpd_ack_command(5, a.served());
  ASSERT_EQ(qe::pending_commands().size(), 6u);
  qe::httpd_ack_command(5, b.served());
  ASSERT_EQ(qe::pending_commands().size(), 5u);
  for (const qe::pending_command& r : qe::pending_commands()) EXPECT_NE(r.number, 5);
  qe::httpd_ack_command(3, 0);  // everyone at once
  EXPECT_EQ(qe::pending_commands().size(), 4u);
}

TEST_F(Pending, AnyAcknowledgementExpiresOldRecords) {
  PeerBrowser a;
  fill(4, 2500, qe::client_slot_bit(a.served()));
  qe::pending_commands()[2].sent = qe_get_ticks() - 1900;
  qe::httpd_ack_command(77, a.served());
  ASSERT_EQ(qe::pending_commands().size(), 3u);
  EXPECT_EQ(qe::pending_commands().front().number, 2);
}

TEST_F(Pending, TableHoldsAtMost999) {
  PeerBrowser a;
  fill(1005, 0, 1);
  ASSERT_EQ(qe::pending_commands().size(), 999u);
  EXPECT_EQ(qe::pending_commands().back().number, 1005) << "the newest overwrites the last";
  EXPECT_EQ(qe::pending_commands()[997].number, 998);
}

TEST_F(Pending, ClosingOneBrowserEmptiesTheTable) {
  PeerBrowser a;
  auto b = std::make_unique<PeerBrowser>();
  fill(3, 0, qe::client_slot_bit(a.served()));
  qe::current_connection() = b->served();
  qe::httpd_close_client(b->served());
  EXPECT_TRUE(qe::pending_commands().empty());
}

}  // namespace
