// The web server inside a real server process: mirror browsers over TCP.
#include "server/web/web_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/server_support.h"
#include "tests/server/web/web_support.h"

namespace {

using qe::test::AreaView;
using qe::test::Browser;
using qe::test::RawClient;
using qe::test::ServerGuard;
using qe::test::WebInstallation;

class WebServer : public testing::Test {
 protected:
  // A server listening for browsers, with `white_list` in its web directory.
  void start(const std::string& white_list) {
    install_.white_list(white_list);
    server_ = std::make_unique<ServerGuard>(qe::test::unique_display("web"),
                                            std::vector<std::string>{"-httpd=127.0.0.1:0"},
                                            std::vector<std::pair<std::string, std::string>>{
                                                {"SARVINT9", install_.path("")}});
    ASSERT_TRUE(area_.open(server_->display()));
    port_ = qe::test::listening_port([&] { return server_->output(); });
    ASSERT_NE(port_, 0) << server_->output();
    // A start page sets the display slots.
    Browser page(port_);
    std::string answer = page.request("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_EQ(answer.rfind("HTTP/1.1 200 OK", 0), 0u) << answer << "\n" << server_->output();
  }
  WebInstallation install_;
  int port_ = 0;
  std::unique_ptr<ServerGuard> server_;
  AreaView area_;
};

TEST_F(WebServer, MirrorBrowsersUpToTheSlots) {
  start("Synchronous display: yes\nDisplays: 2\n");
  Browser one(port_), two(port_), three(port_);
  ASSERT_TRUE(one.upgrade());
  EXPECT_EQ(one.next_command(), "V\"/>");
  ASSERT_TRUE(two.upgrade());
  EXPECT_EQ(two.next_command(), "V\"/>");
  // The table is full and the address is one of theirs: held back, then refused.
  ASSERT_TRUE(three.upgrade());
  EXPECT_EQ(three.next_command(3000), "(none)");
  EXPECT_EQ(three.next_command(), "E1\"/>");
}

TEST_F(WebServer, NoMirrorSlots) {
  for (const char* list : {"Synchronous display: yes\nDisplays: 0\n",
                           // A page that offered a program opens no mirror display.
                           "Synchronous display: no\nAsynchronous display: yes\nProgram: DeDovu\n"}) {
    start(list);
    Browser b(port_);
    ASSERT_TRUE(b.upgrade()) << list;
    EXPECT_EQ(b.next_command(), "E2\"/>") << list;
    server_.reset();
    area_.close();
  }
}

// A login that nothing checks refuses the mirror display itself, whatever
// slots are free: not "too many users".
TEST_F(WebServer, MirrorNeedsNoLoginThatNothingChecks) {
  for (const char* list : {"Synchronous display: yes\nUser: operator\nPassword: x\n",
                           "Synchronous display: yes\nDisplays: 2\nUser: operator\n",
                           "Synchronous display: yes\nDisplays: 2\nPassword: x\n"}) {
    start(list);
    Browser b(port_);
    ASSERT_TRUE(b.upgrade()) << list;
    EXPECT_EQ(b.next_command(), "E2\"/>") << list;
    server_.reset();
    area_.close();
  }
}

TEST_F(WebServer, AMirrorBrowserLeavesAndTheServerGoesOn) {
  start("Synchronous display: yes\n");
  {
    Browser b(port_);
    ASSERT_TRUE(b.upgrade());
    EXPECT_EQ(b.next_command(), "V\"/>");
    b.send_bytes(Browser::frame(0x88, ""));
    EXPECT_EQ(b.next_control_frame().first, 8);
  }
  qe::platform::sleep_ms(100);
  EXPECT_TRUE(server_->running());
  RawClient client(area_);
  EXPECT_GE(client.register_as("web_server_test"), 1);
  // A new browser is still greeted.
  Browser again(port_);
  ASSERT_TRUE(again.upgrade());
  EXPECT_EQ(again.next_command(), "V\"/>");
}

// Frames a browser must not send, and a close with its status: each is
// answered with a close and ends that connection, never the server.
TEST_F(WebServer, FramesThatEndTheConnection) {
  std::string unmasked = Browser::frame(0x81, "");
  unmasked[1] = 0;  // an empty text frame without mask
  const struct {
    const char* name;
    std::string frame;
    std::string status;
  } cases[] = {
      {"close with status and reason", Browser::frame(0x88, "\x03\xe8" "bye"), ""},
      {"unmasked text", unmasked, "\x03\xea"},
      {"fragmented ping", Browser::frame(0x09, "p"), "\x03\xea"},
  };
  start("Synchronous display: yes\n");
  for (const auto& c : cases) {
    Browser b(port_);
    ASSERT_TRUE(b.upgrade()) << c.name;
    EXPECT_EQ(b.next_command(), "V\"/>") << c.name;
    b.send_bytes(c.frame);
    auto [op, payload] = b.next_control_frame();
    EXPECT_EQ(op, 8) << c.name;
    EXPECT_EQ(payload, c.status) << c.name;
    EXPECT_EQ(b.next_frame(5000).first, -2) << c.name;
  }
  EXPECT_TRUE(server_->running());
}

TEST_F(WebServer, HalfAFrameStopsNobody) {
  start("Synchronous display: yes\n");
  Browser slow(port_), other(port_);
  ASSERT_TRUE(slow.upgrade());
  ASSERT_TRUE(other.upgrade());
  EXPECT_EQ(slow.next_command(), "V\"/>");
  EXPECT_EQ(other.next_command(), "V\"/>");
  std::string half = Browser::frame(0x81, "OK=1");
  slow.send_bytes(half.substr(0, 3));
  other.send_bytes(Browser::frame(0x89, "p"));
  // At once, not after the half frame's 900 ms (a loaded machine gets some slack).
  auto [op, payload] = other.next_control_frame(500);
  EXPECT_EQ(op, 10);
  EXPECT_EQ(payload, "p");
  RawClient client(area_);
  EXPECT_GE(client.register_as("web_server_test"), 1);
  // The rest never comes: the connection is closed.
  EXPECT_EQ(slow.next_control_frame(5000).first, -2);
}

TEST_F(WebServer, ShutdownTellsTheBrowsers) {
  start("Synchronous display: yes\n");
  Browser b(port_);
  ASSERT_TRUE(b.upgrade());
  EXPECT_EQ(b.next_command(), "V\"/>");
  ::kill(server_->pid(), SIGTERM);
  EXPECT_EQ(b.next_non_drawing_command(), "E0\"/>");
}

// Nothing but the ping keeps a silent browser's connection alive: one per 10 s.
TEST_F(WebServer, SilentBrowserIsPinged) {
  start("Synchronous display: yes\n");
  Browser b(port_);
  ASSERT_TRUE(b.upgrade());
  EXPECT_EQ(b.next_command(), "V\"/>");
  EXPECT_EQ(b.next_non_drawing_command(9000), "(none)");
  EXPECT_EQ(b.next_non_drawing_command(3000), "ping\"/>");
}

// A browser that sends without pause shares the server with its API clients.
TEST_F(WebServer, FloodingBrowserDoesNotHoldUpClients) {
  start("Synchronous display: yes\n");
  Browser b(port_);
  ASSERT_TRUE(b.upgrade());
  EXPECT_EQ(b.next_command(), "V\"/>");
  RawClient client(area_);
  ASSERT_GE(client.register_as("web_server_test"), 1);
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    std::string frames;
    for (int i = 0; i < 100; ++i) frames += Browser::frame(0x81, "Msg=x");
    while (!stop) b.send_bytes(frames);
  });
  std::vector<uint32_t> waits;
  for (int i = 0; i < 20; ++i) {
    client.lay_out({{62, {0, 0}}});  // the screen size, answered without replies
    uint32_t t0 = qe_get_ticks();
    bool answered = client.send(5000);
    waits.push_back(qe_get_ticks() - t0);
    EXPECT_TRUE(answered) << i;
  }
  stop = true;
  flood.join();
  std::sort(waits.begin(), waits.end());
  EXPECT_LT(waits[waits.size() / 2], 100u);
}

}  // namespace
