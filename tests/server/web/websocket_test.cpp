#include "server/web/websocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

#include <string>
#include <thread>
#include <vector>

#include "library/core/signals.h"
#include "server/core/server.h"
#include "server/web/web_clients.h"
#include "server/web/web_output.h"
#include "server/web/web_state.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A browser frame: FIN, opcode, masked with key 1 2 3 4.
Bytes browser_frame(uint8_t first, const std::string& payload, bool masked = true) {
  Bytes f{first};
  size_t n = payload.size();
  uint8_t mask = masked ? 0x80 : 0;
  if (n <= 125) {
    f.push_back(static_cast<uint8_t>(mask | n));
  } else if (n <= 0xFFFF) {
    f.insert(f.end(), {static_cast<uint8_t>(mask | 126), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
  } else {
    f.push_back(static_cast<uint8_t>(mask | 127));
    for (int s = 56; s >= 0; s -= 8) f.push_back(static_cast<uint8_t>(uint64_t{n} >> s));
  }
  const uint8_t key[4] = {1, 2, 3, 4};
  if (masked) f.insert(f.end(), key, key + 4);
  for (size_t i = 0; i < n; ++i) f.push_back(static_cast<uint8_t>(payload[i] ^ (masked ? key[i % 4] : 0)));
  return f;
}

// All the other end receives until the connection ends (bounded by 5 s).
Bytes received_until_end(int fd) {
  Bytes got;
  uint8_t buf[256];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 5000) > 0) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.insert(got.end(), buf, buf + n);
  }
  return got;
}

// A connection in the client table, served end and browser end of a socket pair.
class Frames : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair_), 0);
    qe::web_state() = qe::WebState{};
    qe::append_web_client(pair_[0], 0x0100007F);
    qe::current_connection() = pair_[0];
  }
  void TearDown() override {
    if (qe::find_web_client(pair_[0])) qe::httpd_close_client(pair_[0]);
    qe::web_clients().clear();
    qe::current_connection() = -1;
    close(pair_[0]);
    close(pair_[1]);
  }
  void browser_sends(const Bytes& b) { ASSERT_EQ(send(pair_[1], b.data(), b.size(), 0), static_cast<ssize_t>(b.size())); }
  // What the browser end has received, waiting up to `ms` for the first byte.
  Bytes browser_receives(int ms = 200) {
    Bytes out;
    uint8_t buf[4096];
    pollfd p{pair_[1], POLLIN, 0};
    while (poll(&p, 1, out.empty() ? ms : 0) > 0) {
      ssize_t n = recv(pair_[1], buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }
  bool browser_sees_close() {
    uint8_t b;
    pollfd p{pair_[1], POLLIN, 0};
    return poll(&p, 1, 200) > 0 && recv(pair_[1], &b, 1, MSG_DONTWAIT) == 0;
  }
  int pair_[2] = {-1, -1};
};

TEST_F(Frames, SentFramesCarryTheirLength) {
  const struct {
    int opcode;
    size_t length;
    Bytes head;
  } cases[] = {
      {qe::kWsText, 2, {0x81, 0x02}},
      {qe::kWsBinary, 125, {0x82, 0x7D}},
      {qe::kWsBinary, 300, {0x82, 0x7E, 0x01, 0x2C}},
      {qe::kWsBinary, 65535, {0x82, 0x7E, 0xFF, 0xFF}},
      {qe::kWsBinary, 70000, {0x82, 0x7F, 0, 0, 0, 0, 0x00, 0x01, 0x11, 0x70}},
      {qe::kWsClose, 0, {0x88, 0x00}},
  };
  for (const auto& c : cases) {
    std::string payload(c.length, 'p');
    Bytes got;
    std::thread reader([&] {
      uint8_t buf[65536];
      while (got.size() < c.head.size() + c.length) {
        ssize_t n = recv(pair_[1], buf, sizeof buf, 0);
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
      }
    });
    EXPECT_EQ(qe::ws_send_frame(c.opcode, payload.data(), payload.size()), static_cast<int>(c.length));
    reader.join();
    ASSERT_EQ(got.size(), c.head.size() + c.length) << c.length;
    EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<long>(c.head.size())), c.head) << c.length;
  }
  qe::current_connection() = -1;
  EXPECT_EQ(qe::ws_send_frame(qe::kWsText, "x", 1), -1);
}

TEST_F(Frames, ReadFrames) {
  const struct {
    const char* name;
    Bytes in;
    int opcode;
    std::optional<std::string> payload;
    Bytes answer;
  } cases[] = {
      {"masked text", browser_frame(0x81, "OK=17"), qe::kWsText, "OK=17", {}},
      {"16-bit length", browser_frame(0x81, std::string(300, 't')), qe::kWsText, std::string(300, 't'), {}},
      {"largest payload", browser_frame(0x82, std::string(65535, 'b')), qe::kWsBinary, std::string(65535, 'b'), {}},
      {"ping", browser_frame(0x89, "x"), qe::kWsPing, std::nullopt, {0x8A, 0x01, 'x'}},
      {"empty ping", browser_frame(0x89, ""), qe::kWsPing, std::nullopt, {}},
      {"pong", browser_frame(0x8A, "y"), qe::kWsPong, std::nullopt, {}},
      {"empty text", browser_frame(0x81, ""), qe::kWsText, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    browser_sends(c.in);
    int opcode = 0;
    std::optional<std::string> p = qe::ws_read_frame(opcode);
    EXPECT_EQ(opcode, c.opcode) << c.name;
    EXPECT_EQ(p, c.payload) << c.name;
    EXPECT_EQ(browser_receives(c.answer.empty() ? 20 : 500), c.answer) << c.name;
    ASSERT_NE(qe::find_web_client(pair_[0]), nullptr) << c.name;
  }
}

TEST_F(Frames, FramesArriveInPieces) {
  Bytes two = browser_frame(0x81, "first");
  Bytes second = browser_frame(0x81, "second");
  two.insert(two.end(), second.begin(), second.end());
  browser_sends(Bytes(two.begin(), two.begin() + 3));
  int opcode = 0;
  EXPECT_EQ(qe::ws_read_frame(opcode), std::nullopt);
  EXPECT_EQ(opcode, qe::kWsIncomplete);
  EXPECT_FALSE(qe::ws_frame_buffered());
  browser_sends(Bytes(two.begin() + 3, two.end()));
  EXPECT_EQ(qe::ws_read_frame(opcode), "first");
  EXPECT_TRUE(qe::ws_frame_buffered());
  EXPECT_EQ(qe::ws_read_frame(opcode), "second");

  // Half a frame waits 900 ms at most.
  browser_sends(Bytes(two.begin(), two.begin() + 4));
  EXPECT_EQ(qe::ws_read_frame(opcode), std::nullopt);
  uint32_t now = qe_get_ticks();
  qe::ws_check_incomplete_frame(now + 100);
  EXPECT_NE(qe::find_web_client(pair_[0]), nullptr);
  qe::ws_check_incomplete_frame(now + qe::kWsFrameWaitMs + 100);
  EXPECT_EQ(qe::find_web_client(pair_[0]), nullptr);
  EXPECT_TRUE(browser_sees_close());
}

// A close frame, with or without status and reason, is answered with an empty
// close and ends the connection; its payload is never handed on.
TEST_F(Frames, CloseEndsTheConnection) {
  const struct {
    const char* name;
    Bytes in;
  } cases[] = {
      {"empty close", browser_frame(0x88, "")},
      {"close with status", browser_frame(0x88, "\x03\xe8")},
      {"close with status and reason", browser_frame(0x88, "\x03\xe9" "bye")},
      {"close after text", [] {
         Bytes b = browser_frame(0x81, "OK=1");
         Bytes c = browser_frame(0x88, "\x03\xe8");
         b.insert(b.end(), c.begin(), c.end());
         return b;
       }()},
  };
  for (const auto& c : cases) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    qe::append_web_client(sv[0], 0x0100007F);
    qe::current_connection() = sv[0];
    ASSERT_EQ(send(sv[1], c.in.data(), c.in.size(), 0), static_cast<ssize_t>(c.in.size()));
    int opcode = 0;
    std::vector<std::string> handed_on;
    for (int i = 0; i < 10 && qe::find_web_client(sv[0]) && opcode != qe::kWsClose; ++i) {
      qe::current_connection() = sv[0];
      if (std::optional<std::string> p = qe::ws_read_frame(opcode)) handed_on.push_back(*p);
    }
    EXPECT_EQ(opcode, qe::kWsClose) << c.name;
    EXPECT_EQ(handed_on.size(), c.in[0] == 0x81 ? 1u : 0u) << c.name;
    EXPECT_EQ(qe::find_web_client(sv[0]), nullptr) << c.name;
    if (qe::find_web_client(sv[0])) {
      qe::current_connection() = sv[0];
      qe::httpd_close_client(sv[0]);
    }
    EXPECT_EQ(received_until_end(sv[1]), (Bytes{0x88, 0x00})) << c.name;
    close(sv[1]);
  }
}

TEST_F(Frames, RefusedFramesCloseTheConnection) {
  Bytes huge_length{0x82, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 1, 2, 3, 4, 'a'};
  const Bytes too_big{0x88, 0x02, 0x03, 0xF1};         // 1009
  const Bytes protocol_error{0x88, 0x02, 0x03, 0xEA};  // 1002
  const struct {
    const char* name;
    Bytes in;
    Bytes answer;
  } cases[] = {
      {"payload above 65,535", browser_frame(0x82, std::string(65536, 'x')), too_big},
      {"upper length bits", huge_length, too_big},
      {"unmasked text", browser_frame(0x81, "OK=1", false), protocol_error},
      {"unmasked empty ping", browser_frame(0x89, "", false), protocol_error},
      {"fragmented ping", browser_frame(0x09, "x"), protocol_error},
      {"fragmented close", browser_frame(0x08, "\x03\xe8"), protocol_error},
      {"first fragment of a text", browser_frame(0x01, "OK="), protocol_error},
      {"continuation", browser_frame(0x80, "x"), protocol_error},
      {"reserved bit", browser_frame(0xC1, "x"), protocol_error},
      {"reserved data opcode", browser_frame(0x83, "x"), protocol_error},
      {"reserved control opcode", browser_frame(0x8B, "x"), protocol_error},
      {"long control frame", browser_frame(0x89, std::string(126, 'x')), protocol_error},
      {"close with one byte", browser_frame(0x88, "\x03"), protocol_error},
  };
  for (const auto& c : cases) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    qe::append_web_client(sv[0], 0x0100007F);
    qe::current_connection() = sv[0];
    std::thread writer([&] { send(sv[1], c.in.data(), c.in.size(), MSG_NOSIGNAL); });
    int opcode = 0;
    std::vector<std::string> handed_on;
    for (int i = 0; i < 200 && opcode != qe::kWsGone; ++i) {
      qe::current_connection() = sv[0];
      if (std::optional<std::string> p = qe::ws_read_frame(opcode)) handed_on.push_back(*p);
      if (opcode != qe::kWsGone) usleep(5000);
    }
    writer.join();
    if (qe::find_web_client(sv[0])) {
      qe::current_connection() = sv[0];
      qe::httpd_close_client(sv[0]);
    }
    EXPECT_EQ(opcode, qe::kWsGone) << c.name;
    EXPECT_TRUE(handed_on.empty()) << c.name;
    EXPECT_EQ(received_until_end(sv[1]), c.answer) << c.name;
    close(sv[1]);
  }
}

TEST_F(Frames, PeerGoneAndExactMoves) {
  char buf[8];
  browser_sends({'a', 'b', 'c'});
  EXPECT_EQ(qe::ws_read_exact(buf, 3), 3);
  EXPECT_EQ(qe::ws_write_all("xyz", 3), 3);
  EXPECT_EQ(browser_receives(), (Bytes{'x', 'y', 'z'}));
  close(pair_[1]);
  pair_[1] = -1;
  int opcode = 0;
  EXPECT_EQ(qe::ws_read_frame(opcode), std::nullopt);
  EXPECT_EQ(opcode, qe::kWsGone);
  EXPECT_EQ(qe::find_web_client(pair_[0]), nullptr);
  EXPECT_EQ(qe::current_connection(), -1);
  pair_[0] = -1;
}

// A loopback TCP connection: the served end and a browser end that takes
// little into its buffer.
std::pair<int, int> tcp_pair() {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return {-1, -1};
  int browser = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int small = 4096;
  setsockopt(browser, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  int served = connect(browser, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
                   ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)
                   : -1;
  close(listener);
  return {served, browser};
}

// A browser that does not read: frames beyond the output bound are dropped, the
// connection leaves the table, and what was queued goes out before the close
// with 1008 once the browser reads again.
TEST(FramesOut, BeyondTheBoundTheBrowserIsClosedWith1008) {
  qe::web_state() = qe::WebState{};
  qe::web_state().output_bound = 16 * 1024;
  auto [served, browser] = tcp_pair();
  ASSERT_GE(served, 0);
  qe::append_web_client(served, 0x0100007F);
  qe::current_connection() = served;
  const std::string text(1000, 't');
  int accepted = 0;
  while (accepted < 10000 && qe::ws_send_frame(qe::kWsText, text.data(), text.size()) == 1000) ++accepted;
  EXPECT_EQ(qe::find_web_client(served), nullptr);
  EXPECT_EQ(qe::current_connection(), -1);
  EXPECT_GE(accepted, 16);  // the bound's worth at least
  EXPECT_LT(accepted, 10000);

  Bytes got;
  uint8_t buf[4096];
  for (int i = 0; i < 2000; ++i) {
    qe::serve_lingering(qe_get_ticks(), 60000);
    ssize_t n = recv(browser, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0) break;
    if (n > 0) got.insert(got.end(), buf, buf + n);
    else usleep(1000);
  }
  // Closed once the browser has everything.
  for (int i = 0; i < 2000 && !qe::lingering_connections().empty(); ++i) {
    qe::serve_lingering(qe_get_ticks(), 60000);
    usleep(1000);
  }
  EXPECT_TRUE(qe::lingering_connections().empty());
  size_t at = 0;
  int texts = 0;
  while (at + 4 <= got.size() && got[at] == 0x81 && got[at + 1] == 126) {
    at += 4 + 1000;
    ++texts;
  }
  EXPECT_EQ(texts, accepted);
  EXPECT_EQ(Bytes(got.begin() + static_cast<long>(std::min(at, got.size())), got.end()), (Bytes{0x88, 0x02, 0x03, 0xF0}));
  close(browser);
  qe::web_state() = qe::WebState{};
}

TEST_F(Frames, ProtocolLines) {
  qe::server_state().time_stamps = true;
  testing::internal::CaptureStdout();
  browser_sends(browser_frame(0x81, "OK=17"));
  browser_sends(browser_frame(0x81, "Username=u&Password=S3cr3t"));
  int opcode = 0;
  EXPECT_EQ(qe::ws_read_frame(opcode), "OK=17");
  EXPECT_EQ(qe::ws_read_frame(opcode), "Username=u&Password=S3cr3t");
  qe::ws_send_frame(qe::kWsText, "hello", 5);
  qe::ws_send_frame(qe::kWsBinary, "bin", 3);
  std::string out = testing::internal::GetCapturedStdout();
  qe::server_state().time_stamps = false;
  EXPECT_NE(out.find("127.0.0.1.Read: \"OK=17\""), std::string::npos) << out;
  EXPECT_NE(out.find("127.0.0.1.Read: \"Username=u&Password\""), std::string::npos) << out;
  EXPECT_EQ(out.find("S3cr3t"), std::string::npos) << out;
  EXPECT_NE(out.find("127.0.0.1.Write: hello"), std::string::npos) << out;
  EXPECT_EQ(out.find("Binary"), std::string::npos) << out;  // only with the debug print
}

}  // namespace
