// QeWrite on an Xvfb of the test's own, keys typed through XTEST (xdotool):
// the text object applies what is typed on it and the editor's mirror
// follows, so what is saved is what was typed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/desktop/editors.h"
#include "platform/clock.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"

using namespace qe::test;

namespace {

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename Done>
bool wait_until(Done done) {
  return poll_for(done, std::chrono::seconds(30));
}

class WriteX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    display_ = unique_display("qewx");
    // Programs the editor starts are looked up here first (the server starts them).
    bin_ = dir_.file("bin");
    mkdir(bin_.c_str(), 0700);
    // A double-click time far above what two clicks of xdotool take on a loaded machine.
    server_ = std::make_unique<ServerGuard>(
        display_, std::vector<std::string>{"-dt=5000"},
        std::vector<std::pair<std::string, std::string>>{{"DISPLAY", xvfb_->display()},
                                                         {"PATH", bin_ + ":" + std::string(getenv("PATH"))}});
    ASSERT_TRUE(view_.open(display_, 20000));
    setenv("QEDISPLAY", display_.c_str(), 1);
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
  }
  void TearDown() override {
    if (editor_ > 0) {
      kill(editor_, SIGTERM);
      wait_child(editor_, 10000);
    }
    server_.reset();
    unsetenv("DISPLAY");
  }
  void start(const std::string& file) {
    editor_ = start_process({QE_BINARY_DIR "/bin/QeWrite", file},
                            {{"QEDISPLAY", display_},
                             {"SARVINT9", QE_BINARY_DIR},
                             {"DISPLAY", xvfb_->display()},
                             {"USER_PATH", dir_.path()},
                             {"PATH", bin_ + ":" + std::string(getenv("PATH"))}},
                            dir_.file("write.log"));
    ASSERT_GT(editor_, 0);
    click_editor();
  }
  // The editor's window, found by its caption.
  void click_editor() {
    std::string id;
    ASSERT_TRUE(wait_until([&] {
      id = run_output({"xdotool", "search", "--name", "QeWrite"});
      return !id.empty();
    }));
    id = id.substr(0, id.find('\n'));
    // The pointer over its status row: the keys go to the window, the text keeps its cursor.
    run_output({"xdotool", "mousemove", "--window", id, "400", "520"});
  }
  void keys(const std::vector<std::string>& names) {
    std::vector<std::string> argv{"xdotool", "key", "--delay", "20"};
    argv.insert(argv.end(), names.begin(), names.end());
    run_output(argv);
  }

  TempDir dir_;
  std::unique_ptr<Xvfb> xvfb_;
  std::string display_, bin_;
  std::unique_ptr<ServerGuard> server_;
  AreaView view_;
  pid_t editor_ = -1;
};

TEST_F(WriteX, TypedOnTheTextAndSavedThenAltF4EndsWithoutAQuestion) {
  const std::string file = dir_.file("a.txt");
  ASSERT_TRUE(write_file(file, "one\r\ntwo\r\n"));
  start(file);
  keys({"ctrl+q", "ctrl+c", "t", "h", "r", "e", "e", "ctrl+s"});
  ASSERT_TRUE(wait_until([&] { return bytes_of(file) == "one\r\ntwo\r\nthree"; }))
      << bytes_of(file) << slurp(dir_.file("write.log"));
  EXPECT_EQ(bytes_of(dir_.file("a.bak")), "one\r\ntwo\r\n");
  keys({"alt+F4"});
  EXPECT_EQ(exit_code(wait_child(editor_, 30000)), 0);
  editor_ = -1;
}

// A caller of the editor: qe_edit_textW on "abc\ndef"; the text it got back goes to argv[0].
QE_CHILD(x_edit_text_client) {
  if (connect_as("edit_caller") < 1) return 40;
  std::vector<qe_wchar> text(4096, 0);
  const std::u16string start = u"abc\ndef";
  std::copy(start.begin(), start.end(), text.begin());
  const int r = qe_edit_textW(text.data(), int(text.size()));
  std::ofstream out(argv[0], std::ios::binary);
  for (const qe_wchar* c = text.data(); *c; ++c) out << char(*c);
  qe_deinit_appl();
  return r < 0 ? 1 : 0;
}

int windows_shown() {
  std::vector<uint8_t> records(100 * 44);
  return qe_get_window_stack(records.data(), 100, 0);
}

TEST_F(WriteX, ACallersTextIsEditedSavedAndDialogElevenStillAsks) {
  ASSERT_GE(connect_as("x_user"), 1);
  const int base = windows_shown();
  const std::string saved_path = getenv("PATH");
  setenv("PATH", (std::string(QE_BINARY_DIR "/bin:") + saved_path).c_str(), 1);
  const pid_t caller = spawn_child("x_edit_text_client", {dir_.file("back.txt")});
  setenv("PATH", saved_path.c_str(), 1);
  ASSERT_TRUE(wait_until([&] { return windows_shown() > base; }));
  click_editor();
  keys({"End", "x", "Return", "y", "z", "ctrl+k", "ctrl+s", "alt+F4"});
  // Dialog 11 asks even after the save; No leaves.
  ASSERT_TRUE(wait_until([&] { return windows_shown() > base + 1; }));
  keys({"n"});
  EXPECT_EQ(exit_code(wait_child(caller, 30000)), 0);
  EXPECT_EQ(bytes_of(dir_.file("back.txt")), "abcx\nyz\ndef");
  qe_deinit_appl();
}

TEST_F(WriteX, KeysEditTheTextAsTheClassicTableSays) {
  const std::vector<std::string> start_of_text{"ctrl+q", "ctrl+r"};
  const std::vector<std::string> select_two{"ctrl+k", "b", "Right", "Right", "ctrl+k", "k"};
  struct Case {
    const char* what;
    const char* before;
    std::vector<std::string> keys;
    const char* after;
    const char* clipboard = nullptr;  // read with qe_clip_read; nullptr: not checked
  } cases[] = {
      {"^K b, two Right, ^K k, ^K ^Y delete the two characters", "abcd", {"ctrl+k", "ctrl+y"}, "cd"},
      {"typing over a selection replaces it", "abcd", {"x"}, "xcd"},
      {"keys handed back move the object's own cursor", "ab\ncd\n", {"Down", "End", "x", "Up", "Home", "y"},
       "yab\ncdx\n"},
      {"Shift+Delete with a selection removes it into the clipboard", "abcd", {"shift+Delete"}, "cd", "ab"},
      {"Shift+Delete without a selection changes nothing", "abcd", {"Right", "shift+Delete", "y"}, "ayb" "cd"},
      {"a selection cut with Shift+Delete is pasted with ^R", "abcd", {"shift+Delete", "End", "ctrl+r"}, "cdab"},
      {"Backspace at column 0 of line 5 joins it to line 4", "1\n2\n3\n4\n5\n",
       {"Down", "Down", "Down", "Down", "BackSpace"}, "1\n2\n3\n45\n"},
      {"Ctrl+Right indents the selected line", "a\nb\n", {"ctrl+k", "b", "Down", "ctrl+k", "k", "ctrl+Right"},
       "\ta\nb\n"},
      {"^Z undoes the indent", "a\nb\n", {"ctrl+k", "b", "Down", "ctrl+k", "k", "ctrl+Right", "ctrl+z"}, "a\nb\n"},
      {"Return on a line indented by a tab indents the new line", "\tab\n", {"End", "Return", "x"}, "\tab\n\tx\n"},
      {"Return inside the indentation keeps the blanks before the cursor", "\t\tab\n", {"Right", "Return", "x"},
       "\t\n\tx\tab\n"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir_.file("k" + std::to_string(round++) + ".txt");
    ASSERT_TRUE(write_file(file, c.before));
    start(file);
    keys(start_of_text);
    const bool selects = std::string(c.what).find("selection") != std::string::npos &&
                         std::string(c.what).find("without") == std::string::npos;
    if (selects || std::string(c.what).find("^K b, two") == 0) keys(select_two);
    keys(c.keys);
    keys({"ctrl+s"});
    EXPECT_TRUE(wait_until([&] { return bytes_of(dir_.file("k" + std::to_string(round - 1) + ".bak")) == c.before &&
                                        bytes_of(file) == c.after; }))
        << bytes_of(file);
    // The clipboard is read while the editor runs: its window holds the X selection.
    if (c.clipboard) {
      ASSERT_GE(connect_as("write_x_clip"), 1);
      void* clip = nullptr;
      EXPECT_EQ(qe_clip_read(QE_CLIP_TEXTA, &clip), int(std::strlen(c.clipboard)));
      EXPECT_STREQ(static_cast<const char*>(clip), c.clipboard);
      qe_free(clip);
      qe_deinit_appl();
    }
    keys({"alt+F4"});
    EXPECT_EQ(exit_code(wait_child(editor_, 30000)), 0);
    editor_ = -1;
  }
}

}  // namespace

namespace {

// The text object's first line at column 0, from the window's origin.
constexpr int kTextX = 15, kFirstLineY = 78;

bool window_origin(int* x, int* y) {
  std::string id;
  if (!wait_until([&] { return !(id = run_output({"xdotool", "search", "--name", "QeWrite"})).empty(); }))
    return false;
  const std::string g = run_output({"xdotool", "getwindowgeometry", id.substr(0, id.find('\n'))});
  const size_t at = g.find("Position:");
  return at != std::string::npos && std::sscanf(g.c_str() + at, "Position: %d,%d", x, y) == 2;
}

TEST_F(WriteX, ADoubleClickAtColumnZeroSelectsTheWholeLine) {
  const std::string file = dir_.file("d.txt");
  ASSERT_TRUE(write_file(file, "ab cd\nef\n"));
  start(file);
  // A save first: the editor stands and has taken input when its backup is there.
  keys({"ctrl+s"});
  ASSERT_TRUE(poll_for([&] { return access(dir_.file("d.bak").c_str(), F_OK) == 0; }, std::chrono::seconds(30)));
  int x = 0, y = 0;
  ASSERT_TRUE(window_origin(&x, &y));
  run_output({"xdotool", "mousemove", std::to_string(x + kTextX), std::to_string(y + kFirstLineY), "click", "--repeat",
              "2", "--delay", "80", "1"});
  keys({"Delete", "ctrl+s"});
  EXPECT_TRUE(poll_for([&] { return bytes_of(file) != "ab cd\nef\n"; }, std::chrono::seconds(30)));
  EXPECT_EQ(bytes_of(file), "ef\n") << slurp(dir_.file("write.log"));
}

}  // namespace

namespace {

// The context menu's "Zeichentabelle", chosen by keys, starts the character
// table for this editor at its first row.
TEST_F(WriteX, TheContextMenuStartsTheCharacterTable) {
  const std::string args = dir_.file("QeShowFont.args");
  ASSERT_TRUE(write_file(bin_ + "/QeShowFont", "#!/bin/sh\necho \"$@\" >> '" + args + "'\n"));
  chmod((bin_ + "/QeShowFont").c_str(), 0700);
  const std::string file = dir_.file("c.txt");
  ASSERT_TRUE(write_file(file, "ab\n"));
  start(file);
  keys({"ctrl+s"});
  ASSERT_TRUE(poll_for([&] { return access(dir_.file("c.bak").c_str(), F_OK) == 0; }, std::chrono::seconds(30)));
  int x = 0, y = 0;
  ASSERT_TRUE(window_origin(&x, &y));
  const auto shown = [] { return run_output({"xwininfo", "-root", "-children"}); };
  const std::string before = shown();
  run_output({"xdotool", "mousemove", std::to_string(x + kTextX), std::to_string(y + kFirstLineY), "click", "3"});
  // Once the menu stands: Up from none is its last row (help), the next Up skips the rule.
  ASSERT_TRUE(poll_for([&] { return shown() != before; }, std::chrono::seconds(30)));
  keys({"Up", "Up", "Return"});
  ASSERT_TRUE(poll_for([&] { return !read_lines(args).empty(); }, std::chrono::seconds(30))) << slurp(dir_.file("write.log"));
  EXPECT_EQ(read_lines(args), std::vector<std::string>{"-select=" + std::to_string(editor_) + " -offset=0"});
}

}  // namespace
