// The archiver's window on an Xvfb of the test's own, clicked through XTEST.
// Its rows are found through the server's geometry calls on the test's own
// copy of the same form; a double click opens a file through the stand-in
// QeWrite, which shows which row lies where.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/objects/colors.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "tests/server/server_support.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"
#include "tests/tools/QeArchive/qez_support.h"
#include "tools/QeArchive/archive_window.h"

namespace qe::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr seconds kBound{30};

// Where the list's rows lie on the X screen (rows counted from the top).
struct ListPlace {
  int x = 0, top = 0, row_height = 0, margin = 0, glyph = 0;
  int row_y(int row) const { return top + row * row_height + row_height / 2; }
};

class ArchiveWindowOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    if (run_output({"xdotool", "version"}).empty()) GTEST_SKIP() << "no xdotool";
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    display_ = unique_display("qax");
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{},
                                            std::vector<std::pair<std::string, std::string>>{
                                                {"DISPLAY", xvfb_->display()}});
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    fs::create_directories(dir_.file("user"));
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    ASSERT_GE(connect_as("archive_x"), 1);
    qe_error_action(QE_ERROR_NOTE, nullptr);
    fs::create_directories(dir_.file("bin"));
    const std::string stand_in =
        "#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$d/args.tmp\"\n"
        "mv \"$d/args.tmp\" \"$d/QeWrite.args\"\n";
    ASSERT_TRUE(write_file(dir_.file("bin/QeWrite"), stand_in));
    chmod(dir_.file("bin/QeWrite").c_str(), 0755);
  }
  void TearDown() override {
    if (window_ > 0) {
      kill(window_, SIGTERM);
      wait_child(window_, 10000);
    }
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
    unsetenv("USER_PATH");
    unsetenv("DISPLAY");
  }
  void start(const std::string& name) {
    window_ = start_process({QE_BINARY_DIR "/bin/QeArchive", name},
                            {{"QEDISPLAY", display_},
                             {"DISPLAY", xvfb_->display()},
                             {"SARVINT9", QE_BINARY_DIR},
                             {"USER_PATH", dir_.file("user")},
                             {"PATH", dir_.file("bin") + ":" + saved_path_}},
                            dir_.file("window.log"));
    ASSERT_GT(window_, 0);
  }
  // The archiver's main window in the window stack: tree 0 of another task.
  bool archive_window(qe_window_stack_rec* found) {
    qe_window_stack_rec recs[100];
    const int n = qe_get_window_stack(recs, 100, 0);
    for (int i = 0; i < n; ++i)
      if (recs[i].word[5] == kMainTree && recs[i].word[6] != own_window_ && recs[i].word[2] > 0) {
        *found = recs[i];
        return true;
      }
    return false;
  }
  // The list's place, measured on the test's own copy of the form where the
  // archiver's window will open; the copy is closed again.
  ListPlace locate(qe_window_stack_rec* own) {
    ListPlace p;
    EXPECT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/QeArchive.rsc"), 0);
    own_window_ = qe_form_draw(kMainTree);
    EXPECT_GT(own_window_, 0);
    int lx = 0, ly = 0, lw = 0, lh = 0, height = 0, font = 0, first = 0, second = 0, sw = 0, sh = 0;
    qe_get_screen_size(&sw, &sh);
    EXPECT_GE(qe_get_work_area_absolut(kMainTree, kTreeList, &lx, &ly, &lw, &lh), 0);
    // The answer is the line height with the second distance; rows keep at
    // least two pixels between them.
    p.row_height = qe_get_line_distance(kMainTree, kTreeList, &first, &second) + std::max(0, 2 - second);
    qe_get_obj_font(kMainTree, kTreeList, &height, &font, nullptr, nullptr, nullptr);
    p.margin = qe_get_text_widthA(height, font, "x", 0);
    p.glyph = qe_get_text_widthA(height, font, "\x14", 0);
    // The server counts y from the bottom, X from the top.
    // Rows fill the list's box from the top inside its one-pixel frame; the
    // work area ends at the frame's bottom.
    int ox = 0, oy = 0, ow = 0, oh = 0;
    EXPECT_GE(qe_get_obj_size(kMainTree, kTreeList, &ox, &oy, &ow, &oh), 0);
    p.x = lx;
    p.top = sh - ly - (oh - 2);
    qe_window_stack_rec recs[100];
    const int n = qe_get_window_stack(recs, 100, 0);
    for (int i = 0; i < n; ++i)
      if (recs[i].word[6] == own_window_) *own = recs[i];
    qe_form_redraw(own_window_);
    return p;
  }
  // Starts the archiver on `archive` where the list's place was measured.
  ListPlace open_window(const std::string& archive) {
    qe_window_stack_rec own{}, theirs{};
    const ListPlace p = locate(&own);
    EXPECT_GT(p.row_height, 0);
    EXPECT_GT(p.glyph, 0);
    EXPECT_TRUE(poll_for([&] { return !archive_window(&theirs); }, kBound));
    start(archive);
    EXPECT_TRUE(poll_for([&] { return archive_window(&theirs); }, kBound)) << slurp(dir_.file("window.log"));
    for (int k : {0, 1, 2, 3}) EXPECT_EQ(theirs.word[k], own.word[k]) << k;
    return p;
  }
  void click(int x, int y, int times = 1) {
    run_output({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "--repeat",
                std::to_string(times), "--delay", "60", "1"});
  }
  // The whole screen through the server's own copy.
  std::vector<unsigned char> screen() {
    int w = 0, h = 0;
    qe_get_screen_size(&w, &h);
    const std::string path = dir_.file("screen.bmp");
    std::remove(path.c_str());
    if (qe_hardcopyA(0, 0, w, h, 24, path.c_str()) != 0) return {};
    return read_file(path);
  }
  // Double clicks a row and answers the file the stand-in editor was given.
  std::string opened_by(const ListPlace& p, int row) {
    const std::string args = dir_.file("bin/QeWrite.args");
    std::remove(args.c_str());
    click(p.x + p.margin + 3 * p.glyph, p.row_y(row), 2);
    if (!poll_for([&] { return fs::exists(args); }, kBound)) return "";
    const std::string text = slurp(args);
    return text.substr(text.rfind('/') + 1);
  }
  // Clicks at (x, y) and waits until the screen shows a change.
  bool click_changes(int x, int y) {
    const std::vector<unsigned char> before = screen();
    click(x, y);
    return poll_for([&] {
      const std::vector<unsigned char> now = screen();
      return !now.empty() && now != before;
    }, kBound);
  }
  // Waits until row `row` shows dark text: the archiver has filled and drawn
  // its list, so a click there reaches a row and not an empty list.
  bool row_drawn(const ListPlace& p, int row) {
    return poll_for([&] {
      if (screen().empty()) return false;
      const BmpCopy c = BmpCopy::read(dir_.file("screen.bmp"));
      const int top = p.top + row * p.row_height;
      for (int y = std::max(0, top); y < std::min(c.h, top + p.row_height); ++y)
        for (int x = std::max(0, p.x); x < std::min(c.w, p.x + p.margin + 12 * p.glyph); ++x) {
          const uint32_t v = c.at(x, y);
          if ((v >> 16 & 0xff) < 96 && (v >> 8 & 0xff) < 96 && (v & 0xff) < 96) return true;
        }
      return false;
    }, kBound);
  }
  // Marks a row by a click on its name: nothing else changes.
  bool mark(const ListPlace& p, int row) { return click_changes(p.x + p.margin + 3 * p.glyph, p.row_y(row)); }
  // Clicks a marked row's expand box.
  bool toggle(const ListPlace& p, int row) { return click_changes(p.x + p.margin + p.glyph / 2, p.row_y(row)); }

  std::unique_ptr<Xvfb> xvfb_;
  TempDir dir_;
  std::string display_, saved_path_;
  std::unique_ptr<ServerGuard> server_;
  pid_t window_ = -1;
  int own_window_ = -1;
};

TEST_F(ArchiveWindowOnX, ASingleClickOnTheExpandBoxTogglesTheDirectory) {
  // Rows: t.qez, d, x.txt, y.txt, e, w.txt.
  HandArchive h;
  h.dir("d");
  h.file("x.txt", text_bytes("x\n"));
  h.file("y.txt", text_bytes("y\n"));
  h.dir("e");
  h.file("w.txt", text_bytes("w\n"));
  const std::string archive = dir_.file("t.qez");
  ASSERT_TRUE(write_file(archive, h.bytes()));
  const ListPlace p = open_window(archive);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(row_drawn(p, 5)) << "w.txt";
  // A click on the directory's name marks it and toggles nothing; one on
  // its box collapses it, and "w.txt" is then the row below "e".
  ASSERT_TRUE(mark(p, 1)) << slurp(dir_.file("window.log"));
  ASSERT_TRUE(toggle(p, 1)) << slurp(dir_.file("window.log"));
  EXPECT_EQ(opened_by(p, 3), "w.txt\n");
  // Clicked again, the box shows the directory's files again.
  ASSERT_TRUE(mark(p, 1));
  ASSERT_TRUE(toggle(p, 1));
  EXPECT_EQ(opened_by(p, 3), "y.txt\n");
}

}  // namespace
}  // namespace qe::test
