// Browsers that cannot lock the web display out: a real server process, and
// browsers on real loopback connections, from more than one address.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "library/core/signals.h"
#include "tests/server/server_support.h"
#include "tests/server/web/web_support.h"

namespace {

using qe::test::AreaView;
using qe::test::Browser;
using qe::test::RawClient;
using qe::test::ServerGuard;
using qe::test::WebInstallation;

const std::string kUpgrade =
    "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
const std::string kPage = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// Connections from one address that each send `request` once and then
// nothing; every one the server closes is opened again at once.
class Crowd {
 public:
  Crowd(int port, const char* from, size_t n, std::string request)
      : port_(port), from_(from), request_(std::move(request)), conns_(n) {
    for (Conn& c : conns_) open(c);
    thread_ = std::thread([this] { run(); });
  }
  ~Crowd() {
    stop_ = true;
    thread_.join();
    for (Conn& c : conns_) close(c.fd);
  }
  int answered() const { return answered_; }  // connections that got bytes back
  int reopened() const { return reopened_; }

 private:
  struct Conn {
    int fd = -1;
    bool sent = false;
    bool answered = false;
  };
  void open(Conn& c) {
    c = Conn{};
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    inet_pton(AF_INET, from_, &own.sin_addr);
    bind(c.fd, reinterpret_cast<sockaddr*>(&own), sizeof own);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port_));
    connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  void reopen(Conn& c) {
    close(c.fd);
    open(c);
    ++reopened_;
  }
  void run() {
    std::vector<pollfd> p(conns_.size());
    char buf[4096];
    while (!stop_) {
      for (size_t i = 0; i < conns_.size(); ++i)
        p[i] = pollfd{conns_[i].fd, static_cast<short>(POLLIN | (conns_[i].sent ? 0 : POLLOUT)), 0};
      poll(p.data(), p.size(), 20);
      for (size_t i = 0; i < conns_.size(); ++i) {
        Conn& c = conns_[i];
        if (p[i].revents & (POLLIN | POLLERR | POLLHUP)) {
          ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
          if (n > 0 && !c.answered) ++answered_;
          if (n > 0) c.answered = true;
          if (n == 0 || (n < 0 && errno != EAGAIN)) reopen(c);
        } else if (!c.sent && (p[i].revents & POLLOUT)) {
          send(c.fd, request_.data(), request_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          c.sent = true;
        }
      }
    }
  }
  int port_;
  const char* from_;
  std::string request_;
  std::vector<Conn> conns_;
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0}, reopened_{0};
  std::thread thread_;
};

template <typename Done>
bool wait_until(Done done, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (done()) return true;
    qe::platform::sleep_ms(20);
  }
  return done();
}

class WebBounds : public testing::Test {
 protected:
  // A server listening for browsers with `white_list` and `options`; a start
  // page sets its display slots.
  void start(const std::string& white_list, std::vector<std::string> options = {}) {
    install_.white_list(white_list);
    options.insert(options.begin(), "-httpd=127.0.0.1:0");
    server_ = std::make_unique<ServerGuard>(qe::test::unique_display("wbnd"), options,
                                            std::vector<std::pair<std::string, std::string>>{
                                                {"SARVINT9", install_.path("")}});
    ASSERT_TRUE(area_.open(server_->display()));
    port_ = qe::test::listening_port([&] { return server_->output(); });
    ASSERT_NE(port_, 0) << server_->output();
    Browser page(port_);
    ASSERT_EQ(page.request(kPage).rfind("HTTP/1.1 200 OK", 0), 0u) << server_->output();
  }
  WebInstallation install_;
  int port_ = 0;
  std::unique_ptr<ServerGuard> server_;
  AreaView area_;
};

// A refused browser gets its EXIT and is let go: it keeps no place that
// browsers coming after it would need.
TEST_F(WebBounds, RefusedBrowsersLeaveAtOnce) {
  start("Synchronous display: yes\nDisplays: 0\n");
  std::vector<std::unique_ptr<Browser>> refused;
  for (int i = 0; i < 40; ++i) {
    refused.push_back(std::make_unique<Browser>(port_));
    ASSERT_TRUE(refused.back()->upgrade()) << i;
    ASSERT_EQ(refused.back()->next_command(), "E2\"/>") << i;
    ASSERT_EQ(refused.back()->next_frame(5000).first, -2) << i;
  }
}

// Silent WebSockets from one address, opened again as they are closed: a
// browser of another address is answered at once all the while.
TEST_F(WebBounds, SilentUpgradesLeaveRoomForAnotherAddress) {
  start("Synchronous display: yes\nDisplays: 2\n");
  Crowd crowd(port_, "127.0.0.1", 40, kUpgrade);
  ASSERT_TRUE(wait_until([&] { return crowd.answered() >= 4 && crowd.reopened() >= 36; }));
  uint32_t worst = 0;
  for (int round = 0; round < 10; ++round) {
    uint32_t t0 = qe_get_ticks();
    Browser b(port_, "127.0.0.2");
    ASSERT_TRUE(b.upgrade()) << round;
    // Greeted, or told that the slots are taken: answered either way.
    std::string command = b.next_command();
    EXPECT_TRUE(command == "V\"/>" || command == "E1\"/>") << round << ": " << command;
    worst = std::max(worst, qe_get_ticks() - t0);
    qe::platform::sleep_ms(300);
  }
  // Within 1 s; 2 s allow for a loaded machine.
  EXPECT_LT(worst, 2000u);
  std::printf("slowest answer to another address beside the silent ones: %u ms\n", worst);
  EXPECT_GE(crowd.answered(), 4);
}

// Requests that never end, from one address, opened again as they are
// closed: every ordinary request of another address is served.
TEST_F(WebBounds, HalfOpenRequestsLeaveRoomForAnotherAddress) {
  start("Synchronous display: yes\n");
  Crowd crowd(port_, "127.0.0.1", 200, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  ASSERT_TRUE(wait_until([&] { return crowd.reopened() >= 196; }));
  int served = 0;
  for (int i = 0; i < 38; ++i) {
    Browser b(port_, "127.0.0.2");
    served += b.request(kPage, 5000).rfind("HTTP/1.1 200 OK", 0) == 0;
  }
  EXPECT_EQ(served, 38);
}

// Browsers that never read while they make the server write to them (each
// ping is answered): API calls go on at their pace, and each browser is
// closed with 1008 once its output is over the bound.
TEST_F(WebBounds, BrowsersThatDoNotReadHoldUpNoClient) {
  start("Synchronous display: yes\nDisplays: 40\n", {"-httpd_output=64"});
  std::vector<std::unique_ptr<Browser>> browsers;
  for (int i = 0; i < 30; ++i) {
    std::string from = "127.0.0." + std::to_string(10 + i);
    browsers.push_back(std::make_unique<Browser>(port_, from.c_str(), 4096));
    ASSERT_TRUE(browsers.back()->upgrade()) << i;
    ASSERT_EQ(browsers.back()->next_command(), "V\"/>") << i;
  }
  RawClient client(area_);
  ASSERT_GE(client.register_as("web_bounds_test"), 1);

  // Each is closed once the server has answered enough of its pings.
  auto closed = [&] {
    std::string out = server_->output();
    int n = 0;
    for (size_t at = 0; (at = out.find("reads too slowly", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  // Pings for twice the bound in answers; the first browser sends more than
  // the server's socket buffer could take of answers, where a server that
  // waits for its browsers would wait.
  std::string pings;
  for (int i = 0; i < 64; ++i) pings += Browser::frame(0x89, std::string(125, 'p'));
  std::vector<size_t> goal(browsers.size(), 160 * 1024);
  goal[0] = 8 << 20;
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    std::vector<size_t> sent(browsers.size());
    uint32_t start = qe_get_ticks();
    for (int round = 0; qe_get_ticks() - start < 30000 && (round % 64 || closed() < 30); ++round) {
      bool more = false;
      for (size_t i = 0; i < browsers.size(); ++i) {
        if (sent[i] >= goal[i]) continue;
        ssize_t n = send(browsers[i]->fd(), pings.data(), pings.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) sent[i] += static_cast<size_t>(n);
        if (n < 0 && errno != EAGAIN) sent[i] = goal[i];
        more = more || sent[i] < goal[i];
      }
      if (!more) break;
      qe::platform::sleep_ms(1);
    }
    flooding = false;
  });
  // Calls all the while the server reads the pings and writes the answers.
  uint32_t worst = 0;
  int calls = 0;
  for (uint32_t t0 = qe_get_ticks(); qe_get_ticks() - t0 < 30000 && (flooding || closed() < 30); ++calls) {
    client.lay_out({{62, {0, 0}}});  // the screen size
    uint32_t sent = qe_get_ticks();
    bool answered = client.send(5000);
    worst = std::max(worst, qe_get_ticks() - sent);
    if (!answered) {
      ADD_FAILURE() << "no answer to call " << calls;
      break;
    }
  }
  flood.join();
  EXPECT_EQ(closed(), 30);
  // Well under 100 ms; the bound leaves room for 2 loaded cores.
  EXPECT_LT(worst, 250u) << calls << " calls";
  std::printf("worst API call beside 30 browsers that do not read: %u ms of %d calls\n", worst, calls);

  for (size_t i = 0; i < browsers.size(); ++i) {
    std::pair<int, std::string> f;
    do f = browsers[i]->next_frame(5000); while (f.first == 10 || f.first == 1 || f.first == 2);
    ASSERT_EQ(f.first, 8) << i;
    EXPECT_EQ(f.second, "\x03\xF0") << i;
    EXPECT_EQ(browsers[i]->next_frame(5000).first, -2) << i;
  }
  EXPECT_TRUE(server_->running());
}

// A request that never ends goes after the request time, a WebSocket that
// sends nothing after the idle bound; one that talks stays.
TEST_F(WebBounds, StalledConnectionsAreDropped) {
  start("Synchronous display: yes\n", {"-httpd_idle=2"});
  Browser never(port_), silent(port_, "127.0.0.2"), talking(port_, "127.0.0.3");
  never.send_bytes("GET / HTTP/1.1\r\n");
  uint32_t never_since = qe_get_ticks();
  ASSERT_TRUE(silent.upgrade());
  ASSERT_TRUE(talking.upgrade());
  uint32_t silent_since = qe_get_ticks();
  EXPECT_EQ(silent.next_command(), "V\"/>");
  EXPECT_EQ(talking.next_command(), "V\"/>");

  auto ended = [](Browser& b) {
    char c;
    ssize_t n = recv(b.fd(), &c, 1, MSG_DONTWAIT | MSG_PEEK);
    return n == 0 || (n < 0 && errno != EAGAIN);
  };
  uint32_t never_ended = 0, silent_closed = 0;
  for (uint32_t t0 = qe_get_ticks(); qe_get_ticks() - t0 < 20000 && !(never_ended && silent_closed);) {
    talking.send_bytes(Browser::frame(0x81, "OK=1"));
    if (!never_ended && ended(never)) never_ended = qe_get_ticks();
    if (!silent_closed) {
      auto [op, payload] = silent.next_frame(0);
      if (op == 8) {
        EXPECT_EQ(payload, "\x03\xE9");
        silent_closed = qe_get_ticks();
      }
    }
    qe::platform::sleep_ms(200);
  }
  ASSERT_NE(never_ended, 0u);
  ASSERT_NE(silent_closed, 0u);
  EXPECT_GE(never_ended - never_since, 4000u);   // the request time: 5 s
  EXPECT_GE(silent_closed - silent_since, 1500u);  // the idle bound: 2 s
  EXPECT_EQ(silent.next_frame().first, -2);
  talking.send_bytes(Browser::frame(0x89, "still"));
  std::pair<int, std::string> f;
  do f = talking.next_frame(); while (f.first == 1 || f.first == 2);
  EXPECT_EQ(f, (std::pair<int, std::string>{10, "still"}));
}

}  // namespace
