// The web display of a real server on the display in memory: a greeted
// browser is sent the whole display alone, answers, and leaves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/server/server_support.h"
#include "tests/server/web/web_support.h"

namespace {

using qe::test::Browser;
using qe::test::ServerGuard;
using qe::test::WebInstallation;

class WebDisplayServer : public testing::Test {
 protected:
  void SetUp() override {
    install_.white_list("Synchronous display: yes\nDisplays: 4\n");
    server_ = std::make_unique<ServerGuard>(qe::test::unique_display("webdisp"),
                                            std::vector<std::string>{"-ram", "-vga=800x600", "-httpd=127.0.0.1:0"},
                                            std::vector<std::pair<std::string, std::string>>{
                                                {"SARVINT9", install_.path("")}});
    port_ = qe::test::listening_port([&] { return server_->output(); });
    ASSERT_NE(port_, 0) << server_->output();
    Browser page(port_);
    ASSERT_EQ(page.request("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").rfind("HTTP/1.1 200 OK", 0), 0u);
  }
  // Commands up to the background of the display, answering each.
  static std::vector<std::string> until_background(Browser& b) {
    std::vector<std::string> seen;
    for (int i = 0; i < 500; ++i) {
      auto [op, text] = b.next_frame();
      if (op == 2) {
        seen.push_back("(picture)");
        continue;
      }
      if (op != 1) break;
      const size_t n = text.find("<cmd=\"");
      const size_t a = text.find(" A=\"");
      if (n != 0 || a == std::string::npos) break;
      b.send_bytes(Browser::frame(0x81, "OK=" + text.substr(6, text.find('"', 6) - 6)));
      seen.push_back(text.substr(a + 4));
      if (seen.back().rfind("background\"", 0) == 0) break;
    }
    return seen;
  }
  WebInstallation install_;
  int port_ = 0;
  std::unique_ptr<ServerGuard> server_;
};

TEST_F(WebDisplayServer, GreetedBrowserGetsTheDisplayAlone) {
  Browser first(port_);
  ASSERT_TRUE(first.upgrade());
  EXPECT_EQ(first.next_command(), "V\"/>");
  std::vector<std::string> seen = until_background(first);
  ASSERT_FALSE(seen.empty()) << server_->output();
  EXPECT_EQ(seen.back().rfind("background\" W=\"800\" H=\"600\" COLOR=\"#", 0), 0u) << seen.back();
  // A picture is always followed by the command that places it.
  for (size_t i = 0; i + 1 < seen.size(); ++i)
    if (seen[i] == "(picture)") {
      EXPECT_NE(seen[i + 1], "(picture)");
    }

  Browser second(port_);
  ASSERT_TRUE(second.upgrade());
  EXPECT_EQ(second.next_command(), "V\"/>");
  EXPECT_FALSE(until_background(second).empty());
  // The second's welcome went to it alone.
  EXPECT_EQ(first.next_non_drawing_command(1000), "(none)");
  EXPECT_TRUE(server_->running());
}

TEST_F(WebDisplayServer, ExitEndsTheConnectionNotTheServer) {
  Browser b(port_);
  ASSERT_TRUE(b.upgrade());
  EXPECT_EQ(b.next_command(), "V\"/>");
  until_background(b);
  b.send_bytes(Browser::frame(0x81, "Mouse=10,20,1"));
  b.send_bytes(Browser::frame(0x81, "Mouse=10,20,0"));
  b.send_bytes(Browser::frame(0x81, "Mouse=" + std::string(40, '9') + ",1,1"));
  b.send_bytes(Browser::frame(0x81, "Exit now"));
  auto [op, payload] = b.next_control_frame();
  EXPECT_EQ(op, 8);
  EXPECT_TRUE(payload.empty());
  EXPECT_EQ(b.next_frame(5000).first, -2);
  EXPECT_TRUE(server_->running());
  Browser again(port_);
  ASSERT_TRUE(again.upgrade());
  EXPECT_EQ(again.next_command(), "V\"/>");
}

}  // namespace
