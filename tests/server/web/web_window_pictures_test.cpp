// A window's picture over a real WebSocket of a real server: PNG up to
// 249,750 pixels (499 x 499), equal to the server's screen copy; a larger
// opaque window goes as JPEG.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/images/bitmap.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "tests/server/server_support.h"
#include "tests/server/web/web_support.h"
#include "tools/demo/demo_panel.h"

namespace {

using qe::test::Browser;
using qe::test::SentCommand;
using qe::test::ServerGuard;
using qe::test::WebInstallation;
using qe::test::attribute;

constexpr int kScreenW = 800, kScreenH = 600;

class WebWindowPictures : public testing::Test {
 protected:
  void SetUp() override {
    install_.white_list("Synchronous display: yes\nDisplays: 4\n");
    display_ = qe::test::unique_display("webwinpic");
    server_ = std::make_unique<ServerGuard>(
        display_, std::vector<std::string>{"-vga=" + std::to_string(kScreenW) + "x" + std::to_string(kScreenH), "-httpd=127.0.0.1:0"},
        std::vector<std::pair<std::string, std::string>>{{"SARVINT9", install_.path("")}});
    port_ = qe::test::listening_port([&] { return server_->output(); });
    ASSERT_NE(port_, 0) << server_->output();
    Browser page(port_);
    ASSERT_EQ(page.request("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").rfind("HTTP/1.1 200 OK", 0), 0u);
    setenv("QEDISPLAY", display_.c_str(), 1);
    char name[] = "web_window_pictures_test";
    char* argv[] = {name, nullptr};
    ASSERT_GE(qe_init_appl(1, argv), 1);
    client_ = true;
    const std::string rsc = std::string(QE_BINARY_DIR) + "/" + qe::demo::kPanelDir + "/" + qe::demo::kPanelName + ".rsc";
    ASSERT_GE(qe_rs_loadA(rsc.c_str()), 0) << rsc;
  }
  void TearDown() override {
    if (client_) qe_deinit_appl();
    unsetenv("QEDISPLAY");
    server_.reset();
  }
  // The panel's window opened anew, w x h, near the top left.
  int show_window(int w, int h) {
    if (window_ > 0) (void)qe_form_redraw(window_);  // closes it
    qe::Object d{};
    if (qe_get_obj_desc(qe::demo::kPanelTree, -1, &d) < 0) return -1;
    d.x = 10, d.y = kScreenH - 10 - h;  // server rows count upwards
    d.width = w, d.height = h;
    if (qe_set_obj_desc(qe::demo::kPanelTree, -1, &d) < 0) return -1;
    return window_ = qe_form_draw(qe::demo::kPanelTree);
  }
  WebInstallation install_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  int port_ = 0;
  bool client_ = false;
  int window_ = -1;
};

bool is_png(const std::string& b) { return b.rfind("\x89PNG", 0) == 0; }
bool is_jpeg(const std::string& b) { return b.rfind("\xFF\xD8", 0) == 0; }

TEST_F(WebWindowPictures, PngUpTo249750PixelsJpegBeyond) {
  struct Case {
    int w, h;
    bool jpeg;
  } cases[] = {
      {499, 499, false},  // 249,001 pixels
      {640, 390, false},  // 249,600
      {500, 500, true},   // 250,000
      {700, 400, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    ASSERT_GT(show_window(c.w, c.h), 0);
    // A browser greeted now gets the whole display: the window's create
    // with its picture ahead of it.
    Browser b(port_);
    ASSERT_TRUE(b.upgrade());
    ASSERT_EQ(b.next_command(), "V\"/>");
    const std::string name = "create\" N=\"W" + std::to_string(window_) + "\"";
    std::vector<SentCommand> got =
        qe::test::read_commands(b, [&](const SentCommand& s) { return s.text.rfind(name, 0) == 0; }, 30000);
    ASSERT_FALSE(got.empty()) << server_->output();
    const SentCommand& created = got.back();
    std::string all;
    for (const SentCommand& s : got) all += s.text + "\n";
    ASSERT_EQ(created.text.rfind(name, 0), 0u) << all << server_->output();
    ASSERT_EQ(attribute(created.text, "R", 2), c.w) << created.text;
    ASSERT_EQ(attribute(created.text, "R", 3), c.h) << created.text;
    if (c.jpeg) {
      ASSERT_TRUE(is_jpeg(created.picture)) << created.text;
      image_buffer img{};
      ASSERT_EQ(qe_read_jpeg(created.picture.data(), long(created.picture.size()), &img), 1);
      // Its rows and columns, spread again, are the window's.
      EXPECT_EQ(qe::test::expanded(qe::test::text_attribute(created.text, "Y"), img.height).size(), size_t(c.h));
      EXPECT_EQ(qe::test::expanded(qe::test::text_attribute(created.text, "X"), img.width).size(), size_t(c.w));
      qe_read_jpeg(nullptr, 0, &img);
      continue;
    }
    ASSERT_TRUE(is_png(created.picture)) << created.text;
    qe::test::TempDir dir;
    const std::string copy = dir.file("copy.bmp");
    const int left = attribute(created.text, "R", 0), top = attribute(created.text, "R", 1);
    ASSERT_EQ(qe_hardcopyA(left, kScreenH - top - c.h, c.w, c.h, 24, copy.c_str()), 0);
    EXPECT_EQ(qe::test::pixels_differing_from_copy(created, qe::test::slurp(copy), c.w, c.h), 0) << created.text;
  }
}

}  // namespace
