// The demonstration panel seen and operated through the web display: a real
// server on the display in memory, qe_demo on it, and a browser that speaks
// WebSocket over a socket.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/images/bitmap.h"
#include "tests/server/server_support.h"
#include "tests/server/web/web_support.h"
#include "tests/support/poll.h"
#include "tools/demo/demo_panel.h"

namespace {

using qe::test::Browser;
using qe::test::ServerGuard;
using qe::test::SentCommand;
using qe::test::attribute;
using qe::test::read_commands;

class WebDemo : public testing::Test {
 protected:
  void SetUp() override {
    // The build's installation with the page of the sources.
    namespace fs = std::filesystem;
    for (const fs::directory_entry& e : fs::directory_iterator(QE_BINARY_DIR))
      if (e.path().filename() != "WebVisu") fs::create_directory_symlink(e.path(), dir_.file(e.path().filename()));
    fs::create_directory(dir_.file("WebVisu"));
    fs::copy_file(QE_TEST_SOURCE_DIR "/../server/web/WebVisu/index.htm", dir_.file("WebVisu/index.htm"));
    write_file(dir_.file("WebVisu/WhiteList.txt"), "Synchronous display: yes\nDisplays: 2\n");
    display_ = qe::test::unique_display("webdemo");
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{"-vga=640x480", "-httpd=127.0.0.1:0"},
                                            std::vector<std::pair<std::string, std::string>>{{"SARVINT9", dir_.path()}});
    port_ = qe::test::listening_port([&] { return server_->output(); });
    ASSERT_NE(port_, 0) << server_->output();
    log_ = dir_.file("demo.txt");
    demo_ = qe::test::start_process({QE_BINARY_DIR "/bin/qe_demo", "-hold"}, {{"QEDISPLAY", display_}}, log_);
    ASSERT_GT(demo_, 0);
    ASSERT_TRUE(qe::test::poll_for([&] { return output().find("waiting for the panel's events") != std::string::npos; },
                                   std::chrono::seconds(30)))
        << output();
    Browser page(port_);
    ASSERT_EQ(page.request("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").rfind("HTTP/1.1 200 OK", 0), 0u);
  }
  void TearDown() override {
    if (demo_ > 0) {
      kill(demo_, SIGKILL);
      qe::test::wait_child(demo_, 5000);
    }
    server_.reset();
  }
  std::string output() const { return qe::test::slurp(log_); }
  static void write_file(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  qe::test::TempDir dir_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  int port_ = 0;
  std::string log_;
  pid_t demo_ = -1;
};

TEST_F(WebDemo, PanelArrivesAndItsButtonWorksFromTheBrowser) {
  Browser b(port_);
  ASSERT_TRUE(b.upgrade());
  ASSERT_EQ(b.next_command(), "V\"/>");
  // The panel's window: created with its picture.
  std::vector<SentCommand> got = read_commands(b, [](const SentCommand& c) {
    return c.text.rfind("create\" N=\"W", 0) == 0 && c.text.find('+') == std::string::npos && !c.picture.empty() &&
           attribute(c.text, "R", 2) == qe::demo::kPanelWidth;
  });
  ASSERT_FALSE(got.empty()) << server_->output();
  const SentCommand& window = got.back();
  std::string all;
  for (const SentCommand& c : got) all += c.text + "\n";
  ASSERT_EQ(window.text.rfind("create\" N=\"W", 0), 0u) << all;
  const int left = attribute(window.text, "R", 0), top = attribute(window.text, "R", 1);
  const int w = attribute(window.text, "R", 2), h = attribute(window.text, "R", 3);
  // The picture, its merged rows and columns spread again, equals the
  // server's own screen copy of the window.
  setenv("QEDISPLAY", display_.c_str(), 1);
  char name[] = "web_demo_test";
  char* argv[] = {name, nullptr};
  ASSERT_GE(qe_init_appl(1, argv), 1);
  const std::string copy = dir_.file("copy.bmp");
  ASSERT_EQ(qe_hardcopyA(left, 480 - top - h, w, h, 24, copy.c_str()), 0);
  qe_deinit_appl();
  EXPECT_EQ(qe::test::pixels_differing_from_copy(window, qe::test::slurp(copy), w, h), 0) << window.text;
  // The button's middle, as the browser counts (client area at the window's bottom).
  const int x = left + qe::demo::kButtonBox.x + qe::demo::kButtonBox.width / 2;
  const int y = top + h - qe::demo::kPanelHeight + qe::demo::kButtonBox.top + qe::demo::kButtonBox.height / 2;
  b.send_bytes(Browser::frame(0x81, "Mouse=" + std::to_string(x) + "," + std::to_string(y) + ",0"));
  b.send_bytes(Browser::frame(0x81, "Mouse=" + std::to_string(x) + "," + std::to_string(y) + ",1"));
  b.send_bytes(Browser::frame(0x81, "Mouse=" + std::to_string(x) + "," + std::to_string(y) + ",0"));
  const std::string status = "qe_demo: status \"Pump started: button pressed 1 time.\"";
  std::vector<SentCommand> after;
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        std::vector<SentCommand> more = read_commands(b, [](const SentCommand&) { return false; }, 200);
        after.insert(after.end(), more.begin(), more.end());
        return output().find(status) != std::string::npos;
      },
      std::chrono::seconds(30)))
      << output() << "\n" << all;
  // The browser sees the new status: its object is sent again with a picture.
  auto status_refreshed = [&] {
    for (const SentCommand& c : after)
      if (c.text.rfind("refresh\" N=\"W", 0) == 0 && c.text.find("+00007\"") != std::string::npos && !c.picture.empty())
        return true;
    return false;
  };
  EXPECT_TRUE(qe::test::poll_for(
      [&] {
        std::vector<SentCommand> more = read_commands(b, [](const SentCommand&) { return false; }, 200);
        after.insert(after.end(), more.begin(), more.end());
        return status_refreshed();
      },
      std::chrono::seconds(30)));
}

}  // namespace
