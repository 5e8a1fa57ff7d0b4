// TCP ports against listeners of the test on the loopback.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <thread>

#include "tests/toollink/toollink_support.h"
#include "toollink/port.h"

namespace {

using qe::test::eventually;
using qe::test::SyslogListener;
using qe::test::TcpListener;

bool is_connected(PORT_HANDLE* h) { return port_getStatus(h) & PORT_STATUS_CONNECTED; }

class TcpPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(syslog.opened());
    ASSERT_EQ(port_startup(), 1);
    ASSERT_EQ(port_open(&h, listener.uri().c_str()), 1);
    ASSERT_GE(listener.accept_peer(2500), 0);
    ASSERT_TRUE(eventually([&] { return is_connected(&h); }, 1000));
  }
  void TearDown() override { port_cleanup(); }

  SyslogListener syslog;
  TcpListener listener;
  PORT_HANDLE h = INVALID_PORT_HANDLE;
};

TEST_F(TcpPortTest, BytesBothWaysInExactCounts) {
  EXPECT_TRUE(syslog.wait_for("Socket ", 1000));
  uint32_t n = 0;
  ASSERT_EQ(port_write(&h, "hello", 5, &n, 100), 1);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(listener.receive(5, 1000), "hello");
  EXPECT_EQ(port_flush(&h, 1), 1);

  listener.send("0123456789");
  ASSERT_TRUE(eventually([&] { return port_getAvailBytes(&h) == 10; }, 1000));
  char buf[16] = {};
  ASSERT_EQ(port_read(&h, buf, 4, &n, clock_getTick(), 100), 1);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::string(buf, 4), "0123");
  EXPECT_EQ(port_getAvailBytes(&h), 6);
  // More than there is: nothing is taken, -1 at the deadline.
  const uint32_t start = clock_getTick();
  EXPECT_EQ(port_read(&h, buf, 7, &n, start, 10), -1);
  EXPECT_GE(clock_getTick() - start, 95u);
  EXPECT_EQ(port_getAvailBytes(&h), 6);
  ASSERT_EQ(port_read(&h, buf, 6, &n, clock_getTick(), 100), 1);
  EXPECT_EQ(std::string(buf, 6), "456789");
  uint32_t tick = 0;
  ASSERT_EQ(port_getLastReadTick(&h, &tick), 1);
  EXPECT_LT(clock_getTick() - tick, 1000u);
}

// Bytes that are waiting do not extend a deadline that has passed.
TEST_F(TcpPortTest, ReadPastTheDeadlineTakesNothing) {
  listener.send("abc");
  ASSERT_TRUE(eventually([&] { return port_getAvailBytes(&h) == 3; }, 1000));
  char c = 0;
  uint32_t n = 0;
  EXPECT_EQ(port_read(&h, &c, 1, &n, clock_getTick() - 1000, 10), -1);
  EXPECT_EQ(port_getAvailBytes(&h), 3);
  ASSERT_EQ(port_read(&h, &c, 1, &n, clock_getTick(), 10), 1);
  EXPECT_EQ(c, 'a');
}

TEST_F(TcpPortTest, LargeWriteToASlowReaderArrivesWhole) {
  const int small = 4096;
  ::setsockopt(listener.peer(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::string block(65536, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 13 + i / 256);
  std::string got;
  std::thread reader([&] {
    while (got.size() < block.size()) {
      const std::string part = listener.receive(std::min<size_t>(4096, block.size() - got.size()), 2000);
      if (part.empty()) break;
      got += part;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  uint32_t n = 0;
  EXPECT_EQ(port_write(&h, block.data(), static_cast<uint32_t>(block.size()), &n, 300), 1);
  EXPECT_EQ(n, block.size());
  reader.join();
  EXPECT_EQ(got, block);
}

TEST_F(TcpPortTest, PeerCloseLeadsToResetAndReconnect) {
  listener.close_peer();
  // An empty read alone changes nothing.
  char c;
  uint32_t n = 0;
  EXPECT_EQ(port_read(&h, &c, 1, &n, clock_getTick(), 5), -1);
  EXPECT_EQ(port_getStatus(&h) & (PORT_STATUS_CONNECTED | PORT_STATUS_RESET), PORT_STATUS_CONNECTED);
  // The first write may still be taken by the kernel; a later one fails.
  int rc = 1;
  for (int i = 0; i < 10 && rc == 1; ++i) {
    rc = port_write(&h, "ping", 4, &n, 50);
    if (rc == 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(rc, -2);
  std::vector<std::string> seen;
  EXPECT_TRUE(syslog.wait_for("Send error ", 1000, &seen));
  EXPECT_NE(seen.back().find(" - port: " + listener.uri()), std::string::npos) << seen.back();
  EXPECT_TRUE(syslog.wait_for("port_write failed: -2", 1000));
  // The worker connects again.
  ASSERT_GE(listener.accept_peer(3000), 0);
  ASSERT_TRUE(eventually([&] { return port_getStatus(&h) == PORT_STATUS_CONNECTED; }, 1000));
  ASSERT_EQ(port_write(&h, "again", 5, &n, 100), 1);
  EXPECT_EQ(listener.receive(5, 1000), "again");
}

TEST_F(TcpPortTest, ResetOnRequest) {
  EXPECT_EQ(port_reset(&h), 1);
  EXPECT_TRUE(syslog.wait_for("Port reset requested - port: " + listener.uri(), 1000));
  ASSERT_GE(listener.accept_peer(3000), 0);
  ASSERT_TRUE(eventually([&] { return port_getStatus(&h) == PORT_STATUS_CONNECTED; }, 1000));
}

// A peer that is down: one log line, attempts about 2 s apart.
TEST(TcpPortDown, TimeoutLoggedOnceWhileRetrying) {
  SyslogListener syslog;
  ASSERT_TRUE(syslog.opened());
  ASSERT_EQ(port_startup(), 1);
  const uint16_t port = qe::test::closed_port();
  const std::string uri = "tcp://127.0.0.1:" + std::to_string(port);
  PORT_HANDLE h = INVALID_PORT_HANDLE;
  const uint32_t opened = clock_getTick();
  ASSERT_EQ(port_open(&h, uri.c_str()), 1);
  // Attempts at about 0.2, 2.2 and 4.2 s.
  int lines = 0;
  for (std::string m; clock_getTick() - opened < 4400;)
    if (syslog.next(m, 50) && m.find("port_proc: Connect") != std::string::npos) {
      EXPECT_NE(m.find("port_proc: Connect Timeout - port: " + uri), std::string::npos) << m;
      ++lines;
    }
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(port_getStatus(&h), PORT_STATUS_CONNECTION_TIMED_OUT);
  EXPECT_EQ(port_getLastOpenState(&h), PORT_STATUS_CONNECTION_TIMED_OUT);
  char buf[4];
  uint32_t n = 0;
  EXPECT_EQ(port_read(&h, buf, 1, &n, clock_getTick(), 1), -1);
  // A listener now: the next attempt comes on the 2 s beat, not at once.
  TcpListener listener(port);
  const uint32_t listening = clock_getTick();
  ASSERT_GE(listener.accept_peer(3000), 0);
  const uint32_t waited = clock_getTick() - listening;
  EXPECT_GT(waited, 1000u);
  EXPECT_LT(waited, 2500u);
  port_cleanup();
}

}  // namespace
