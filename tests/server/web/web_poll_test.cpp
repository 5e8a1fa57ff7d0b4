// The web server's pass in this process, on real loopback connections.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "library/core/signals.h"
#include "platform/clock.h"
#include "server/web/web_clients.h"
#include "server/web/web_server.h"
#include "server/web/web_state.h"
#include "tests/server/web/web_support.h"

namespace {

using qe::test::Browser;
using qe::test::WebInstallation;

class WebPoll : public testing::Test {
 protected:
  void TearDown() override {
    std::vector<int> fds;
    for (const qe::WebClient& c : qe::web_clients()) fds.push_back(c.fd);
    for (int fd : fds) {
      qe::current_connection() = fd;
      qe::httpd_close_client(fd);
    }
    qe::httpd_close_listener();
  }
  // Passes until `done` or `ms` have gone by.
  template <typename Done>
  bool poll_until(Done done, int ms = 2000) {
    uint32_t start = qe_get_ticks();
    while (qe_get_ticks() - start < static_cast<uint32_t>(ms)) {
      qe::httpd_poll();
      if (done()) return true;
      qe::platform::sleep_ms(5);
    }
    return done();
  }
  WebInstallation install_;
};

TEST_F(WebPoll, OffItDoesNothing) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  qe::append_web_client(pair[0], 0);
  qe::web_clients().back().last_activity = qe_get_ticks() - 20000;
  const char ping[] = {char(0x89), char(0x80), 0, 0, 0, 0};
  send(pair[1], ping, sizeof ping, 0);
  EXPECT_EQ(qe::httpd_poll(), 0);
  char b;
  EXPECT_EQ(recv(pair[1], &b, 1, MSG_DONTWAIT), -1);  // no answer, no ping
  qe::web_state().display_on = true;
  EXPECT_EQ(qe::httpd_poll(), 1);
  qe::web_clients().clear();
  close(pair[0]);
  close(pair[1]);
}

TEST_F(WebPoll, SilentBrowsersArePinged) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  qe::web_state().display_on = true;
  qe::web_state().clients_present = true;
  qe::append_web_client(pair[0], 0).ready = 1;
  qe::web_clients().back().last_activity = qe_get_ticks() - qe::kPingMs + 500;
  qe::httpd_poll();
  char buf[64];
  EXPECT_EQ(recv(pair[1], buf, sizeof buf, MSG_DONTWAIT), -1);  // not yet
  qe::web_clients().back().last_activity = qe_get_ticks() - qe::kPingMs - 1;
  qe::httpd_poll();
  qe::httpd_poll();
  ssize_t n = recv(pair[1], buf, sizeof buf, MSG_DONTWAIT);
  ASSERT_GT(n, 2);
  std::string text(buf + 2, static_cast<size_t>(n) - 2);
  EXPECT_NE(text.find(" A=\"ping\"/>"), std::string::npos) << text;
  EXPECT_EQ(text.find("ping", text.find("ping") + 1), std::string::npos) << "one ping only";
  close(pair[1]);
}

TEST_F(WebPoll, ConnectionsBeyond32AreClosed) {
  ASSERT_TRUE(qe::httpd_listen("127.0.0.1:0"));
  std::vector<std::unique_ptr<Browser>> browsers;
  // From as many addresses: one address may hold only a few that do nothing.
  std::vector<std::string> from;
  for (int i = 0; i < 33; ++i) from.push_back("127.0.1." + std::to_string(i + 1));
  for (int i = 0; i < 33; ++i) {
    browsers.push_back(std::make_unique<Browser>(qe::httpd_port(), from[i].c_str()));
    qe::httpd_poll();
  }
  char b;
  for (int i = 0; i < 32; ++i) EXPECT_EQ(recv(browsers[i]->fd(), &b, 1, MSG_DONTWAIT), -1) << i;
  // A connection the kernel queued late is accepted by a later pass.
  EXPECT_TRUE(poll_until([&] {
    qe::httpd_poll();
    return recv(browsers[32]->fd(), &b, 1, MSG_DONTWAIT) == 0;
  }));
}

TEST_F(WebPoll, RequestsInPiecesAndRequestsThatNeverEnd) {
  ASSERT_TRUE(qe::httpd_listen("127.0.0.1:0"));
  install_.white_list("Synchronous display: yes\n");
  qe::web_state().display_slots = 1;
  Browser pieces(qe::httpd_port()), never(qe::httpd_port()), too_long(qe::httpd_port());
  pieces.send_bytes("GET / HTTP/1.1\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n");
  never.send_bytes("GET / HTTP/1.1\r\n");
  too_long.send_bytes("GET /" + std::string(10001, 'a'));
  qe::httpd_poll();
  pieces.send_bytes("\r\n");
  char b;
  EXPECT_TRUE(poll_until([&] { return !qe::web_clients().empty(); }));
  EXPECT_EQ(pieces.request("").rfind("HTTP/1.1 101 Switching Protocols\r\n", 0), 0u);
  EXPECT_EQ(pieces.next_command(), "V\"/>");
  EXPECT_TRUE(poll_until([&] { return recv(too_long.fd(), &b, 1, MSG_DONTWAIT) == 0; }));
  uint32_t sent = qe_get_ticks();
  EXPECT_TRUE(poll_until([&] { return recv(never.fd(), &b, 1, MSG_DONTWAIT) == 0; }, 8000));
  // Closed when its 5 s were up, not before.
  EXPECT_GE(qe_get_ticks() - sent, qe::kRequestMs - 1000);
}

TEST_F(WebPoll, ACloseFrameRemovesTheBrowser) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  qe::web_state().display_on = true;
  qe::append_web_client(pair[0], 0).ready = 1;
  const char close_frame[] = {char(0x88), char(0x80), 1, 2, 3, 4};
  send(pair[1], close_frame, sizeof close_frame, 0);
  EXPECT_EQ(qe::httpd_poll(), 1);
  EXPECT_EQ(qe::find_web_client(pair[0]), nullptr);
  EXPECT_FALSE(qe::web_state().clients_present);
  char buf[8];
  EXPECT_EQ(recv(pair[1], buf, sizeof buf, 0), 2);
  EXPECT_EQ(buf[0], char(0x88));
  EXPECT_EQ(buf[1], 0);
  EXPECT_EQ(recv(pair[1], buf, sizeof buf, 0), 0);  // and the connection ends
  close(pair[1]);
}

// A mirror browser held back for a slot gets it as soon as one is free.
TEST_F(WebPoll, HeldBackUntilASlotIsFree) {
  ASSERT_TRUE(qe::httpd_listen("127.0.0.1:0"));
  install_.white_list("Synchronous display: yes\nDisplays: 1\n");
  qe::web_state().display_slots = 1;
  Browser first(qe::httpd_port()), second(qe::httpd_port());
  first.send_bytes("GET / HTTP/1.1\r\nSec-WebSocket-Key: a\r\n\r\n");
  ASSERT_TRUE(poll_until([&] { return qe::web_clients().size() == 1; }));
  EXPECT_EQ(first.request("").rfind("HTTP/1.1 101", 0), 0u);
  EXPECT_EQ(first.next_command(), "V\"/>");
  second.send_bytes("GET / HTTP/1.1\r\nSec-WebSocket-Key: b\r\n\r\n");
  EXPECT_FALSE(poll_until([&] { return qe::web_clients().size() == 2; }, 300));
  EXPECT_EQ(second.request("").rfind("HTTP/1.1 101", 0), 0u);
  EXPECT_EQ(second.next_command(100), "(none)");
  first.send_bytes(Browser::frame(0x88, ""));
  ASSERT_TRUE(poll_until([&] { return qe::web_clients().size() == 1 && qe::browsers_to_welcome().size() == 1; }));
  EXPECT_EQ(second.next_command(), "V\"/>");
}

}  // namespace
