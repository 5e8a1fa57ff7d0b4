// A symbol loaded in QeDesign's symbol dialog and confirmed with OK reaches
// the frame of another client's style-7 window: the real editor and a real
// server on an Xvfb of the test's own, the window read back through the
// server's screen copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "form_headers/QeDesign.h"
#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"
#include "tests/server/server_support.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/child.h"
#include "tests/support/file_selector.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"
#include "tests/tools/QeDesign/design_fixtures.h"
#include "tools/QeDesign/design_model.h"
#include "tools/QeDesign/symbol_file.h"

namespace {

using namespace std::chrono_literals;

constexpr int kOk = -3;
constexpr int kCloseSymbol = 3;  // the symbol a window's close button shows
constexpr uint8_t kMagenta = 13;  // entry of the icons' 16-colour palette
constexpr int32_t kCaptionSize = 24;  // byte 0 of the style's size word

// The selector: answers the path in QE_TEST_ANSWER, then leaves a mark.
QE_CHILD(symbol_varnokman) {
  const int32_t slot = qe::test::selector_slot(argc, argv);
  if (qe::test::connect_as("VarnokMan") < 1) return 40;
  std::vector<char> request(8192, 0);
  int32_t writer = 0;
  qe_read_message(slot, request.data(), 0, int32_t(request.size()), &writer);
  qe::test::answer_selector(slot, std::getenv("QE_TEST_ANSWER"), -1);
  qe_deinit_appl();
  std::ofstream(std::string(std::getenv("QE_TEST_DIR")) + "/answered") << "1\n";
  return 0;
}

// A 16-colour icon of one colour, without transparent pixels.
qe::qedesign::Image solid_icon(uint8_t colour) {
  qe::qedesign::Image icon = qe::test::marked_icon(uint8_t(colour << 4 | colour));
  std::fill(icon.end() - 128, icon.end(), uint8_t(0));  // the AND mask: all opaque
  return icon;
}

bool magenta(uint32_t rgb) { return (rgb >> 16 & 0xFF) >= 200 && (rgb >> 8 & 0xFF) <= 80 && (rgb & 0xFF) >= 200; }

int windows_shown() {
  std::vector<uint8_t> records(100 * 44);
  return qe_get_window_stack(records.data(), 100, 0);
}

class DesignSymbolsX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<qe::test::Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    path_ = std::make_unique<qe::test::PathFront>(dir_.file("bin"));
    display_ = qe::test::unique_display("qedesignx");
    server_ = std::make_unique<qe::test::ServerGuard>(
        display_, std::vector<std::string>{},
        std::vector<std::pair<std::string, std::string>>{{"DISPLAY", xvfb_->display()}, {"SARVINT9", QE_BINARY_DIR}});
    qe::test::AreaView ready;
    ASSERT_TRUE(ready.open(display_, 20000));
    setenv("QEDISPLAY", display_.c_str(), 1);
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    mkdir(dir_.file("user").c_str(), 0700);
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    ASSERT_GE(qe::test::connect_as("design_x_tester"), 1);
  }
  void TearDown() override {
    if (editor_ > 0) {
      kill(editor_, SIGTERM);
      qe::test::wait_child(editor_, 10000);
    }
    qe_deinit_appl();
    server_.reset();
    path_.reset();
    unsetenv("DISPLAY");
    unsetenv("QEDISPLAY");
    unsetenv("USER_PATH");
  }
  // The editor on a design whose window style has a caption: the previewed
  // style 7 takes its sizes, and a caption of size 0 holds no close button.
  void start_editor() {
    qe::qedesign::Working w = qe::qedesign::editor_defaults();
    w.header.design_styles[0].word[27] = kCaptionSize;
    const std::string design = dir_.file("captioned.conf");
    ASSERT_TRUE(qe::qedesign::save_design(w, design, nullptr));
    editor_ = qe::test::start_process({QE_BINARY_DIR "/bin/QeDesign", design},
                                      {{"QEDISPLAY", display_}, {"DISPLAY", xvfb_->display()},
                                       {"SARVINT9", QE_BINARY_DIR}, {"USER_PATH", dir_.file("user")}},
                                      dir_.file("log.txt"));
    ASSERT_GT(editor_, 0);
    // Ready when the caption names the file: the editor then takes events.
    ASSERT_TRUE(qe::test::poll_for(
        [&] {
          qe_wchar text[1024] = u"";
          return qe_get_captionW(-5, qe_is_task(editor_), text) == 1 && text == std::u16string(u"QeDesign captioned.conf");
        },
        30s))
        << qe::test::slurp(dir_.file("log.txt"));
  }
  // Draws a window of style 7 with a caption and a close button, takes the
  // screen copy of it and its frame, and closes it again: the pixels that
  // show the magenta of the test's symbol.
  int magenta_in_style_7_window() {
    const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    EXPECT_GE(tree, 0);
    qe::Object head{};
    EXPECT_GE(qe_get_obj_desc(tree, -1, &head), 0);
    head.x = 500, head.y = 400, head.width = 300, head.height = 200;
    head.attr |= 0x1000;          // drawn through its own buffer: the server draws the frame
    head.design = 7;
    head.elements = 0x2 | 0x10;   // close button and caption
    EXPECT_GE(qe_set_obj_desc(tree, -1, &head), 0);
    qe_set_captionA(tree, -1, "Style seven");
    const int window = qe_form_draw(tree);
    EXPECT_GT(window, 0);
    const std::string picture = dir_.file("window.bmp");
    // The window with room for a frame on every side, inside the 1024 x 768 screen.
    int shown = -1;
    if (qe_hardcopyA(460, 340, 380, 300, 24, picture.c_str()) == 0) {
      const qe::test::BmpCopy copy = qe::test::BmpCopy::read(picture);
      shown = int(std::count_if(copy.px.begin(), copy.px.end(), magenta));
    }
    qe_form_redraw(window);
    qe_obj_delete(tree, -1);
    return shown;
  }

  qe::test::TempDir dir_;
  std::unique_ptr<qe::test::Xvfb> xvfb_;
  std::unique_ptr<qe::test::PathFront> path_;
  std::string display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  pid_t editor_ = -1;
};

// The frame of a window drawn through its own buffer takes the symbol's
// pixels in its own coordinates (they once went to the window's canvas at
// the screen's origin, off the buffer).
TEST_F(DesignSymbolsX, OkInTheSymbolDialogShowsTheNewCloseSymbolInAStyle7Frame) {
  ASSERT_GE(qe_rs_creatA("symbolwindow"), 0);
  // A symbol file whose close symbol is all magenta.
  qe::qedesign::SymbolTable table;
  for (int i = 0; i <= kCloseSymbol; ++i) table[size_t(i)] = solid_icon(i == kCloseSymbol ? kMagenta : 7);
  const std::string symbols = dir_.file("magenta.sym");
  ASSERT_TRUE(qe::qedesign::write_file_bytes(symbols, qe::qedesign::write_symbols(table)));
  ASSERT_TRUE(qe::test::install_selector(dir_.file("bin"), display_, dir_.path(), symbols, "symbol_varnokman"));

  ASSERT_NO_FATAL_FAILURE(start_editor());
  // The editor's own symbols are published: the frame shows none of the magenta.
  const int before = magenta_in_style_7_window();
  ASSERT_GE(before, 0) << "no screen copy";

  const int base = windows_shown();
  qe_send_task_event(editor_, SYMBOL_MENU);
  ASSERT_TRUE(qe::test::poll_for([&] { return windows_shown() > base; }, 30s));
  qe_send_task_event(editor_, SYMBOL_LOAD);
  ASSERT_TRUE(qe::test::poll_for([&] { return ::access(dir_.file("answered").c_str(), F_OK) == 0; }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  // OK, sent again until the editor is back in the dialog's loop and takes it.
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        qe_send_task_event(editor_, kOk);
        return windows_shown() <= base;
      },
      30s));

  // Republished after the dialog has closed: a window drawn now shows it.
  int after = -1;
  EXPECT_TRUE(qe::test::poll_for([&] { return (after = magenta_in_style_7_window()) >= before + 40; }, 30s))
      << before << " magenta pixels before, " << after << " after";
}

}  // namespace
