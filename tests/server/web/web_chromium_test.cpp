// The demonstration panel in a real browser: headless Chromium loads the
// installed page from a real server with the web display, shows the panel as
// the server's own screen copy has it, and its clicks operate qe_demo.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/images/bitmap.h"
#include "tests/server/server_support.h"
#include "tests/server/web/cdp_browser.h"
#include "tests/server/web/web_support.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/poll.h"
#include "tools/demo/demo_panel.h"

namespace {

using qe::test::CdpBrowser;
using qe::test::ServerGuard;

constexpr int kDisplayW = 640, kDisplayH = 480;

struct Box {
  int left = 0, top = 0, w = 0, h = 0;
};

class WebChromium : public testing::Test {
 protected:
  void SetUp() override {
    if (qe::test::chromium_binary().empty()) GTEST_SKIP() << "chromium is not installed";
    namespace fs = std::filesystem;
    for (const fs::directory_entry& e : fs::directory_iterator(QE_BINARY_DIR))
      if (e.path().filename() != "WebVisu") fs::create_directory_symlink(e.path(), dir_.file(e.path().filename()));
    fs::create_directory(dir_.file("WebVisu"));
    fs::copy_file(QE_TEST_SOURCE_DIR "/../server/web/WebVisu/index.htm", dir_.file("WebVisu/index.htm"));
    write_file(dir_.file("WebVisu/WhiteList.txt"), "Synchronous display: yes\nDisplays: 2\n");
    display_ = qe::test::unique_display("webchrome");
    server_ = std::make_unique<ServerGuard>(
        display_,
        std::vector<std::string>{"-vga=" + std::to_string(kDisplayW) + "x" + std::to_string(kDisplayH),
                                 "-httpd=127.0.0.1:0"},
        std::vector<std::pair<std::string, std::string>>{{"SARVINT9", dir_.path()}});
    port_ = qe::test::listening_port([&] { return server_->output(); });
    ASSERT_NE(port_, 0) << server_->output();
    log_ = dir_.file("demo.txt");
    demo_ = qe::test::start_process({QE_BINARY_DIR "/bin/qe_demo", "-hold"}, {{"QEDISPLAY", display_}}, log_);
    ASSERT_GT(demo_, 0);
    ASSERT_TRUE(qe::test::poll_for([&] { return demo_output().find("waiting for the panel's events") != std::string::npos; },
                                   std::chrono::seconds(30)))
        << demo_output();
    setenv("QEDISPLAY", display_.c_str(), 1);
    char name[] = "web_chromium_test";
    char* argv[] = {name, nullptr};
    ASSERT_GE(qe_init_appl(1, argv), 1);
    attached_ = true;
    browser_ = std::make_unique<CdpBrowser>(dir_.file("profile"), kDisplayW, kDisplayH);
    ASSERT_TRUE(browser_->ok());
  }
  void TearDown() override {
    browser_.reset();
    if (attached_) qe_deinit_appl();
    if (demo_ > 0) {
      kill(demo_, SIGKILL);
      qe::test::wait_child(demo_, 5000);
    }
    server_.reset();
  }
  std::string demo_output() const { return qe::test::slurp(log_); }
  static void write_file(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }

  // The server's own copy of a box given in browser coordinates (y from the top).
  qe::test::BmpCopy server_copy(const Box& b) {
    const std::string path = dir_.file("copy.bmp");
    std::remove(path.c_str());
    if (qe_hardcopyA(b.left, kDisplayH - b.top - b.h, b.w, b.h, 24, path.c_str()) != 0) return {};
    return qe::test::BmpCopy::read(path);
  }
  // Pixels where the page's picture of the box differs from the server's
  // copy; -1 when either is missing.
  int differing(const Box& b, std::string* shot = nullptr) {
    const std::string png = browser_->screenshot(b.left, b.top, b.w, b.h);
    if (shot) *shot = png;
    const qe::test::BmpCopy copy = server_copy(b);
    image_buffer img{};
    if (png.empty() || copy.w != b.w || copy.h != b.h || qe_read_png(png.data(), long(png.size()), &img) != 1) return -1;
    int n = -1;
    if (img.width == b.w && img.height == b.h && img.bit_count >= 24) {
      n = 0;
      const int step = img.bit_count / 8;
      for (int y = 0; y < b.h; ++y) {
        const uint8_t* row = img.rows[img.top_down ? y : b.h - 1 - y];
        for (int x = 0; x < b.w; ++x) {
          const uint8_t* p = row + size_t(x) * size_t(step);
          const uint32_t rgb = copy.at(x, y);
          // The decoded rows are blue, green, red.
          const bool d = p[2] != (rgb >> 16 & 0xFF) || p[1] != (rgb >> 8 & 0xFF) || p[0] != (rgb & 0xFF);
          n += d;
        }
      }
    }
    qe_read_png(nullptr, 0, &img);
    return n;
  }

  // The box of the page's canvas for the panel window, once it is there.
  bool panel_box(Box& out) {
    const std::string text = browser_->eval(
        "(function(){var w=Visu.windows;for(var k in w){var c=w[k];"
        "if(c.width===" + std::to_string(qe::demo::kPanelWidth) + ")"
        "return [parseInt(c.style.left,10),parseInt(c.style.top,10),c.width,c.height].join(',');}return '';})()");
    return std::sscanf(text.c_str(), "%d,%d,%d,%d", &out.left, &out.top, &out.w, &out.h) == 4;
  }

  qe::test::TempDir dir_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  int port_ = 0;
  std::string log_;
  pid_t demo_ = -1;
  bool attached_ = false;
  std::unique_ptr<CdpBrowser> browser_;
};

TEST_F(WebChromium, PageShowsThePanelAndItsButtonWorks) {
  CdpBrowser& page = *browser_;
  ASSERT_TRUE(page.open("http://127.0.0.1:" + std::to_string(port_) + "/"));
  ASSERT_TRUE(qe::test::poll_for(
      [&] { return page.eval("document.readyState+(document.getElementById('StartButton')?'+':'')") == "complete+"; },
      std::chrono::seconds(30)));
  // "Attach local display" when the page offers a choice, then the start
  // button pressed as a user does.
  page.eval("(function(){var s=document.getElementById('CommandSelector');if(s){s.value='0';"
            "s.dispatchEvent(new Event('change'));}return '';})()");
  int bx = 0, by = 0;
  ASSERT_EQ(std::sscanf(page.eval("(function(){var r=document.getElementById('StartButton').getBoundingClientRect();"
                                  "return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()")
                            .c_str(),
                        "%d,%d", &bx, &by),
            2);
  ASSERT_TRUE(page.click(bx, by));

  Box panel;
  ASSERT_TRUE(qe::test::poll_for([&] { return panel_box(panel); }, std::chrono::seconds(30)))
      << server_->output() << page.eval("document.body.outerHTML");
  ASSERT_EQ(panel.w, qe::demo::kPanelWidth);
  ASSERT_GE(panel.h, qe::demo::kPanelHeight);
  // What the browser shows equals the server's screen, pixel for pixel.
  int last = -1;
  std::string before;
  EXPECT_TRUE(qe::test::poll_for([&] { return (last = differing(panel, &before)) == 0; }, std::chrono::seconds(30)))
      << "differing pixels: " << last;

  // "Start pump" clicked in the page reaches qe_demo.
  const int x = panel.left + qe::demo::kButtonBox.x + qe::demo::kButtonBox.width / 2;
  const int y = panel.top + panel.h - qe::demo::kPanelHeight + qe::demo::kButtonBox.top + qe::demo::kButtonBox.height / 2;
  ASSERT_TRUE(page.click(x, y));
  const std::string status = "qe_demo: status \"Pump started: button pressed 1 time.\"";
  ASSERT_TRUE(qe::test::poll_for([&] { return demo_output().find(status) != std::string::npos; },
                                 std::chrono::seconds(30)))
      << demo_output();
  // The page then shows the new status: the panel equals the server's again
  // and no longer the picture from before the click.
  std::string shot;
  EXPECT_TRUE(qe::test::poll_for([&] { return (last = differing(panel, &shot)) == 0 && shot != before; },
                                 std::chrono::seconds(30)))
      << "differing pixels: " << last;
}

}  // namespace
