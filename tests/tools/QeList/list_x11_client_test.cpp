// QeList on an Xvfb of the test's own: a build through the stand-in make
// first on PATH, its caption, and double clicks (XTEST) on a warning that
// start the stand-in editor and then send it the line.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/core/modules.h"
#include "library/images/bitmap.h"
#include "library/objects/texts.h"
#include "library/transport/messages.h"
#include "platform/clock.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"

using namespace qe::test;

namespace {

const std::string kProgram = QE_BINARY_DIR "/bin/QeList";

std::vector<std::string> read_lines_of(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

void append_line(const std::string& path, const std::string& line) {
  std::ofstream(path, std::ios::app) << line << "\n";
}

// The editor as QeList knows it: a client named QeWrite that keeps its
// arguments and the lines it is sent, and hands each message back as its
// answer. argv: the file it writes to, then QeList's arguments.
QE_CHILD(editor) {
  if (argc < 1) return 2;
  const std::string log = argv[0];
  for (int i = 1; i < argc; ++i) append_line(log + ".args", argv[i]);
  static char name[] = "QeWrite";
  char* words[] = {name, nullptr};
  if (qe_init_appl(1, words) < 1) return 3;
  append_line(log + ".ready", "1");
  for (;;) {
    const int code = qe_event();
    if (code == -8 || code == -1) break;
    if (code >= 0 || (uint32_t(code) & 0x80000000u) == 0) continue;
    // The message names its writer: the answer goes back to it.
    int32_t line = 0, writer = 0;
    if (qe_read_message(code, &line, 0, 4, &writer) != 4 || writer <= 0) continue;
    append_line(log + ".lines", std::to_string(line));
    qe_send_task_event(writer, code);
  }
  qe_deinit_appl();
  return 0;
}

class ListOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    if (run_output({"xdotool", "version"}).empty()) GTEST_SKIP() << "no xdotool";
    display_ = unique_display("lix");
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{},
                                            std::vector<std::pair<std::string, std::string>>{
                                                {"DISPLAY", xvfb_->display()}});
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    // The stand-ins first on PATH: make writes a fixture build's messages.
    ASSERT_TRUE(write_file(dir_.file("make"),
                           "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"
                           "echo \"x.c: In function 'main':\" >&2\n"
                           "echo 'x.c:12: warning: unused x' >&2\n"));
    ASSERT_TRUE(write_file(dir_.file("QeWrite"), "#!/bin/sh\nexec '" + self_exe() + "' --qe-child=editor '" +
                                                     dir_.file("editor") + "' \"$@\"\n"));
    chmod(dir_.file("make").c_str(), 0755);
    chmod(dir_.file("QeWrite").c_str(), 0755);
  }
  void TearDown() override {
    for (pid_t p : {list_}) {
      if (p <= 0) continue;
      kill(p, SIGTERM);
      wait_child(p, 10000);
    }
    // The editor ends with the server.
    server_.reset();
    unsetenv("DISPLAY");
    unsetenv("QEDISPLAY");
  }
  void start(const std::vector<std::string>& args) {
    std::vector<std::string> argv{kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    const char* path = std::getenv("PATH");
    list_ = start_process(argv, {{"QEDISPLAY", display_}, {"DISPLAY", xvfb_->display()}, {"SARVINT9", QE_BINARY_DIR},
                                 {"PATH", dir_.path() + ":" + (path ? path : "")}},
                          dir_.file("list.txt"));
    ASSERT_GT(list_, 0);
  }
  // The X window's id and upper-left corner by its title (a safety net of
  // seconds).
  bool find_window(const std::string& title, std::string* id, int* x, int* y) {
    for (int i = 0; i < 500; ++i) {
      const std::string ids = run_output({"xdotool", "search", "--onlyvisible", "--name", title});
      if (!ids.empty()) {
        *id = ids.substr(0, ids.find('\n'));
        const std::string g = run_output({"xdotool", "getwindowgeometry", *id});
        if (std::sscanf(g.c_str() + g.find("Position:"), "Position: %d,%d", x, y) == 2) return true;
      }
      qe::platform::sleep_ms(20);
    }
    return false;
  }
  template <typename Done>
  static bool wait_until(Done done) {
    for (int i = 0; i < 2000; ++i) {
      if (done()) return true;
      qe::platform::sleep_ms(10);
    }
    return false;
  }
  // Whether list row `row` of the window at (x, y) shows anything, from the
  // server's own screen copy (the caller is connected).
  bool row_has_ink(int x, int y, int row) {
    constexpr int kRow = 16, kWidth = 200;
    int sw = 0, sh = 0;
    qe_get_screen_size(&sw, &sh);
    const std::string shot = dir_.file("row.bmp");
    if (qe_hardcopyA(x, sh - (y + (row + 1) * kRow), kWidth, kRow, 24, shot.c_str()) != 0) return false;
    const auto b = read_file(shot);
    if (b.size() < 54u + size_t(kWidth) * 3 * kRow) return false;
    const size_t offset = b[10] | b[11] << 8;
    for (int r = 0; r < kRow; ++r) {
      const unsigned char* p = b.data() + offset + size_t(r) * kWidth * 3;
      // The list's frame lies in the first columns.
      for (int col = 4; col < kWidth; ++col)
        if (p[col * 3] + p[col * 3 + 1] + p[col * 3 + 2] < 600) return true;
    }
    return false;
  }
  void double_click(int x, int y) {
    run_output({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", "2", "--delay",
                "80", "1"});
  }

  std::unique_ptr<Xvfb> xvfb_;
  TempDir dir_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  pid_t list_ = -1;
};

// Row 1 of the list: the warning below its context line.
constexpr int kRowX = 60, kWarningRowY = 24;

TEST_F(ListOnX, BuildCaptionAndTheEditorByDoubleClicks) {
  start({"-e", "make", "all"});
  std::string id;
  int x = 0, y = 0;
  ASSERT_TRUE(find_window("^make \"all\"$", &id, &x, &y)) << slurp(dir_.file("list.txt"));
  const std::string name = run_output({"xprop", "-id", id, "WM_NAME"});
  EXPECT_NE(name.find("= \"make \"all\"\""), std::string::npos) << name;
  ASSERT_TRUE(wait_until([&] { return read_lines(dir_.file("make.args")).size() == 3; }));
  EXPECT_EQ(read_lines(dir_.file("make.args")), (std::vector<std::string>{"-j", "4", "all"}));
  // The build's last line, "Warnings: 1" in row 6, is shown: every line is in.
  ASSERT_GE(connect_as("list_x"), 1);
  ASSERT_TRUE(wait_until([&] { return row_has_ink(x, y, 6); }));
  qe_deinit_appl();

  // The first double click starts the editor on the warning's file and line.
  double_click(x + kRowX, y + kWarningRowY);
  ASSERT_TRUE(wait_until([&] { return !read_lines(dir_.file("editor.ready")).empty(); }))
      << slurp(dir_.file("list.txt"));
  EXPECT_EQ(read_lines(dir_.file("editor.args")), (std::vector<std::string>{"x.c", "-l=12"}));

  // The next ones send the running editor the line; each comes back, so the
  // editor is kept and no second one starts.
  // A loaded machine can stretch the two clicks past the double-click time:
  // a double click that brought nothing is given again.
  for (size_t n : {1u, 2u}) {
    bool arrived = false;
    for (int attempt = 0; attempt < 3 && !arrived; ++attempt) {
      double_click(x + kRowX, y + kWarningRowY);
      arrived = qe::test::poll_for([&] { return read_lines(dir_.file("editor.lines")).size() >= n; },
                                   std::chrono::seconds(10));
    }
    ASSERT_TRUE(arrived) << slurp(dir_.file("list.txt"));
  }
  const std::vector<std::string> lines = read_lines(dir_.file("editor.lines"));
  EXPECT_GE(lines.size(), 2u);
  for (const std::string& line : lines) EXPECT_EQ(line, "12");
  EXPECT_EQ(read_lines(dir_.file("editor.ready")).size(), 1u);
}

}  // namespace

namespace {

// A file-find result whose name holds a blank and a double quote: its
// program gets the whole path as one argument.
TEST_F(ListOnX, FileFindOpensTheNameAsOneArgument) {
  ASSERT_TRUE(write_file(dir_.file("viewer"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\"\nmv \"$0.tmp\" \"$0.args\"\n"));
  chmod(dir_.file("viewer").c_str(), 0755);
  // The icon sequences of two program lines, made the way the file manager makes them.
  ASSERT_GE(connect_as("list_x"), 1);
  char icon0[64] = {}, icon1[64] = {};
  ASSERT_GT(qe_make_text_iconA(icon0, -1, -3, 1), 0);
  ASSERT_GT(qe_make_text_iconA(icon1, -1, -3, 2), 0);
  qe_deinit_appl();
  const std::string name = "my \"odd\" name.txt";
  ASSERT_TRUE(write_file(dir_.file("found.txt"),
                         "1:" + name + "\n" + std::string(icon0) + "QeWrite\n" + std::string(icon1) + "viewer\n"));
  start({dir_.file("found.txt"), "-m=file_find", "-d=\"" + dir_.path() + "\""});
  std::string id;
  int x = 0, y = 0;
  ASSERT_TRUE(find_window("Dateisuche|Filefind", &id, &x, &y)) << slurp(dir_.file("list.txt"));
  double_click(x + kRowX, y + 8);
  ASSERT_TRUE(wait_until([&] { return !read_lines(dir_.file("viewer.args")).empty(); }))
      << slurp(dir_.file("list.txt"));
  EXPECT_EQ(read_lines(dir_.file("viewer.args")), (std::vector<std::string>{dir_.path() + "/" + name}));
}

}  // namespace

namespace {

// A data module's "a\r\nb" shows as two lines: text in the list's first two
// rows and none in the third, read from the server's own screen copy; the
// module is gone afterwards.
TEST_F(ListOnX, DataModuleShowsTwoLines) {
  ASSERT_GE(connect_as("list_x"), 1);
  const char* module = "qelist_x_text";
  char* view = static_cast<char*>(qe_shared_memory_create(module, 64, 0));
  ASSERT_NE(view, nullptr);
  std::strcpy(view, "a\r\nb");
  qe_shared_memory_close(module);
  start({"-dm=" + std::string(module), "-m=Modul"});
  std::string id;
  int x = 0, y = 0;
  ASSERT_TRUE(find_window("^Modul$", &id, &x, &y)) << slurp(dir_.file("list.txt"));
  ASSERT_TRUE(wait_until([&] {
    if (!qe_shared_memory_open(module)) return true;
    qe_shared_memory_close(module);
    return false;
  }));
  // Three rows of 16 pixels from the list's top; the server counts y upwards.
  constexpr int kRow = 16, kWidth = 200;
  int sw = 0, sh = 0;
  qe_get_screen_size(&sw, &sh);
  const std::string shot = dir_.file("rows.bmp");
  ASSERT_EQ(qe_hardcopyA(x, sh - (y + 3 * kRow), kWidth, 3 * kRow, 24, shot.c_str()), 0);
  const auto b = read_file(shot);
  ASSERT_GE(b.size(), 54u + size_t(kWidth) * 3 * 3 * kRow);
  const size_t offset = b[10] | b[11] << 8, stride = size_t(kWidth) * 3;
  int dark[3] = {};
  for (int row = 0; row < 3 * kRow; ++row) {
    const unsigned char* p = b.data() + offset + size_t(3 * kRow - 1 - row) * stride;  // bottom-up rows
    // The list's frame lies in the first columns.
    for (int col = 0; col < kWidth; ++col, p += 3)
      if (col >= 4 && p[0] < 100 && p[1] < 100 && p[2] < 100) ++dark[row / kRow];
  }
  EXPECT_GT(dark[0], 0);
  EXPECT_GT(dark[1], 0);
  EXPECT_EQ(dark[2], 0) << dark[0] << " " << dark[1];
  qe_deinit_appl();
}

}  // namespace

namespace {

// A message names a file on a station: no station answers yet, so the
// double click brings a message box and starts no editor here.
TEST_F(ListOnX, StationFileGivesAMessage) {
  ASSERT_TRUE(write_file(dir_.file("make"), "#!/bin/sh\necho 'panel7>/src/x.c:12: warning: w' >&2\n"));
  start({"-e", "make", "all"});
  std::string id;
  int x = 0, y = 0;
  ASSERT_TRUE(find_window("^make \"all\"$", &id, &x, &y)) << slurp(dir_.file("list.txt"));
  ASSERT_GE(connect_as("list_x"), 1);
  ASSERT_TRUE(wait_until([&] { return row_has_ink(x, y, 0); }));  // the message is in
  qe_deinit_appl();
  const auto visible = [] { return read_lines_of(run_output({"xdotool", "search", "--onlyvisible", "--class", "QeWindowClass"})); };
  const size_t before = visible().size();
  double_click(x + kRowX, y + 8);
  EXPECT_TRUE(wait_until([&] { return visible().size() == before + 1; }))
      << slurp(dir_.file("list.txt"));
  EXPECT_TRUE(read_lines(dir_.file("editor.ready")).empty());
}

}  // namespace
