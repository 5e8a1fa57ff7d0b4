// Searching and replacing in QeWrite on an Xvfb of the test's own, keys typed
// through XTEST (xdotool); the settings file in a user directory of the test's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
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

std::string utf16_file(const std::string& text) {
  std::string out = "\xff\xfe";
  for (char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}

class SearchX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    display_ = unique_display("qews");
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{},
                                            std::vector<std::pair<std::string, std::string>>{{"DISPLAY", xvfb_->display()}});
    ASSERT_TRUE(view_.open(display_, 20000));
    setenv("QEDISPLAY", display_.c_str(), 1);
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    ASSERT_GE(connect_as("searchx_user"), 1);
  }
  void TearDown() override {
    if (editor_ > 0) {
      kill(editor_, SIGTERM);
      wait_child(editor_, 10000);
    }
    if (server_) qe_deinit_appl();
    server_.reset();
    unsetenv("DISPLAY");
  }
  // The settings file the editor reads: <USER_PATH>/USER/<display name>/QeWrite.mem.
  void settings(const std::string& text) {
    ASSERT_EQ(::mkdir(dir_.file("USER").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir_.file("USER/" + own_name()).c_str(), 0700), 0);
    ASSERT_TRUE(write_file(dir_.file("USER/" + own_name() + "/QeWrite.mem"), utf16_file(text)));
  }
  std::string own_name() const {
    std::string own;
    for (char c : display_)
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') own += c;
    return own;
  }
  void start(const std::vector<std::string>& args) {
    std::vector<std::string> argv{QE_BINARY_DIR "/bin/QeWrite"};
    argv.insert(argv.end(), args.begin(), args.end());
    editor_ = start_process(argv,
                            {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}, {"DISPLAY", xvfb_->display()},
                             {"USER_PATH", dir_.path()}},
                            dir_.file("write.log"));
    ASSERT_GT(editor_, 0);
    std::string id;
    ASSERT_TRUE(poll_for([&] {
      id = run_output({"xdotool", "search", "--name", "QeWrite"});
      return !id.empty();
    }, std::chrono::seconds(30)));
    id = id.substr(0, id.find('\n'));
    run_output({"xdotool", "mousemove", "--window", id, "400", "520"});
  }
  void keys(const std::vector<std::string>& names) {
    std::vector<std::string> argv{"xdotool", "key", "--delay", "40"};
    argv.insert(argv.end(), names.begin(), names.end());
    run_output(argv);
  }
  static int windows_shown() {
    std::vector<uint8_t> records(100 * 44);
    return qe_get_window_stack(records.data(), 100, 0);
  }
  // Keys typed before a dialog stands would go to the text: `open` opens it,
  // `inside` goes to it once it stands, and with `closes` the test waits for
  // it to be gone before going on.
  void in_dialog(const std::vector<std::string>& open, const std::vector<std::string>& inside, bool closes = true) {
    const int base = windows_shown();
    keys(open);
    ASSERT_TRUE(poll_for([&] { return windows_shown() > base; }, std::chrono::seconds(30)));
    keys(inside);
    if (closes) ASSERT_TRUE(poll_for([&] { return windows_shown() == base; }, std::chrono::seconds(30)));
  }
  // Saves with ^K S and waits until the file holds `expected`.
  bool saved_as(const std::string& file, const std::string& expected) {
    keys({"ctrl+k", "s"});
    return poll_for([&] { return bytes_of(file) == expected; }, std::chrono::seconds(30));
  }

  TempDir dir_;
  std::unique_ptr<Xvfb> xvfb_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  AreaView view_;
  pid_t editor_ = -1;
};

TEST_F(SearchX, ReplaceAskingAtEachHitAndUndoneStepByStep) {
  const std::string file = dir_.file("r.txt");
  ASSERT_TRUE(write_file(file, "foo foo\r\nfoo\r\nfoo\r\n"));
  settings("REPLACEOLD:foo\nREPLACENEW:X\n");
  start({file});
  // ^Q A: the dialog holds the stored texts; Return takes them.
  in_dialog({"ctrl+q", "a"}, {"Return"}, false);
  keys({"y", "n", "y", "Escape"});
  ASSERT_TRUE(saved_as(file, "X foo\r\nX\r\nfoo\r\n")) << bytes_of(file) << slurp(dir_.file("write.log"));
  keys({"ctrl+z"});
  ASSERT_TRUE(saved_as(file, "X foo\r\nfoo\r\nfoo\r\n")) << bytes_of(file);
  keys({"ctrl+z"});
  ASSERT_TRUE(saved_as(file, "foo foo\r\nfoo\r\nfoo\r\n")) << bytes_of(file);
}

TEST_F(SearchX, StoredExpressionIsSearchedWithF3Only) {
  const std::string file = dir_.file("s.txt");
  ASSERT_TRUE(write_file(file, "abc\r\nneedle\r\n"));
  settings("GREPEXPRESSION:needle\n");
  start({file});
  // Nothing was searched at the start: typing lands at the text's start.
  keys({"1"});
  ASSERT_TRUE(saved_as(file, "1abc\r\nneedle\r\n")) << bytes_of(file) << slurp(dir_.file("write.log"));
  // F3 selects the stored expression; typing replaces the selection.
  keys({"F3", "2"});
  ASSERT_TRUE(saved_as(file, "1abc\r\n2\r\n")) << bytes_of(file);
}

TEST_F(SearchX, SearchOptionSelectsTheFirstHitAfterLoading) {
  const std::string file = dir_.file("f.txt");
  ASSERT_TRUE(write_file(file, "a\r\nb foo\r\nfoo\r\n"));
  start({"-f=\"foo\"", file});
  keys({"Z"});
  ASSERT_TRUE(saved_as(file, "a\r\nb Z\r\nfoo\r\n")) << bytes_of(file) << slurp(dir_.file("write.log"));
}

// The key is typed as soon as the window shows, before the editor may have
// gone to its line: it still goes in there.
TEST_F(SearchX, ALineToGoToWinsOverTheSearchOption) {
  const std::string file = dir_.file("l.txt");
  ASSERT_TRUE(write_file(file, "a\r\nb foo\r\nfoo\r\n"));
  start({"-f=\"foo\"", "-l=3", file});
  keys({"Z"});
  ASSERT_TRUE(saved_as(file, "a\r\nb foo\r\nZfoo\r\n")) << bytes_of(file) << slurp(dir_.file("write.log"));
}

// ^Q F: the expression typed into the search dialog is found and selected,
// and stored in the settings file with the case flag.
TEST_F(SearchX, SearchDialogFindsSelectsAndStores) {
  const std::string file = dir_.file("d.txt");
  ASSERT_TRUE(write_file(file, "abc\r\nx50%y\r\n"));
  settings("CASESENSITIVE:0\nCOMMENT_COLOR:40\n");
  start({file});
  in_dialog({"ctrl+q", "f"}, {"5", "0", "percent", "Return"});
  keys({"Z"});
  ASSERT_TRUE(saved_as(file, "abc\r\nxZy\r\n")) << bytes_of(file) << slurp(dir_.file("write.log"));
  const std::string mem = bytes_of(dir_.file("USER/" + own_name() + "/QeWrite.mem"));
  EXPECT_NE(mem.find(utf16_file("GREPEXPRESSION:50%\n").substr(2)), std::string::npos);
  // The colours the file held stay.
  EXPECT_NE(mem.find(utf16_file("COMMENT_COLOR:40\n").substr(2)), std::string::npos);
}

// A coloured C file: what is typed and replaced is saved plain.
TEST_F(SearchX, ColouredFileEditsAndSavesPlain) {
  const std::string file = dir_.file("p.c");
  ASSERT_TRUE(write_file(file, "int a = 1; /* c\r\nd */ char *s = \"foo\"; // foo\r\n"));
  settings("REPLACEOLD:foo\nREPLACENEW:0x1F\n");
  start({file});
  keys({"x", "Return", "slash", "asterisk"});
  ASSERT_TRUE(saved_as(file, "x\r\n/*int a = 1; /* c\r\nd */ char *s = \"foo\"; // foo\r\n"))
      << bytes_of(file) << slurp(dir_.file("write.log"));
  in_dialog({"ctrl+q", "a"}, {"Return"}, false);
  keys({"y", "Escape"});
  ASSERT_TRUE(saved_as(file, "x\r\n/*int a = 1; /* c\r\nd */ char *s = \"0x1F\"; // foo\r\n")) << bytes_of(file);
}

// Classic emulation from the settings file: typing goes in at the cursor and
// moving leaves the block; ^K Y then deletes the block where it went.
TEST_F(SearchX, ClassicEmulationKeepsTheBlock) {
  struct Case {
    const char* what;
    const char* before;
    std::vector<std::string> keys;  // after the block "ab" is marked, the cursor behind it
    const char* typed;              // the text saved before ^K Y
    const char* after;              // and after it
  } cases[] = {
      {"typed beside the block", "abcd", {"x"}, "abxcd", "xcd"},
      {"a movement", "abcd", {"End", "y"}, "abcdy", "cdy"},
      {"a line break before the block", "abcd\r\n", {"Home", "Return"}, "\r\nabcd\r\n", "\r\ncd\r\n"},
      {"Backspace at the block's end", "abcd", {"BackSpace"}, "acd", "cd"},
  };
  settings("EMULATION:CLASSIC\n");
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir_.file("c" + std::to_string(round++) + ".txt");
    ASSERT_TRUE(write_file(file, c.before));
    start({file});
    keys({"ctrl+k", "b", "Right", "Right", "ctrl+k", "k"});
    keys(c.keys);
    EXPECT_TRUE(saved_as(file, c.typed)) << bytes_of(file) << slurp(dir_.file("write.log"));
    keys({"ctrl+k", "y"});
    EXPECT_TRUE(saved_as(file, c.after)) << bytes_of(file);
    // Saved, so ^K Q ends it at once; the next round finds only its own window.
    keys({"ctrl+k", "q"});
    EXPECT_EQ(exit_code(wait_child(editor_, 30000)), 0);
    editor_ = -1;
  }
}

// F3 repeats the stored search; a miss shows message 13, and once it is
// answered the keys reach the text again. The X focus stays on the editor,
// whose text takes every key: the box's keys still answer it, Return as its
// OK, and no key is lost to the text or to the editor's own buttons.
TEST_F(SearchX, KeysReachTheTextAfterTheNotFoundMessage) {
  const char* answers[] = {"Escape", "Return"};
  const std::string file = dir_.file("m.txt");
  ASSERT_TRUE(write_file(file, "abc\r\n"));
  settings("GREPEXPRESSION:zzz\n");
  start({file});
  std::string expected = "abc\r\n";
  for (const char* answer : answers) {
    SCOPED_TRACE(answer);
    in_dialog({"F3"}, {answer});
    keys({"Z"});
    expected = "Z" + expected;
    ASSERT_TRUE(saved_as(file, expected)) << bytes_of(file) << slurp(dir_.file("write.log"));
  }
}

// Classic emulation chosen in the settings dialog holds from OK on: "x"
// typed beside the marked block goes in at the cursor and the block stays.
// The choice is set on the editor's resource while the dialog stands.
TEST_F(SearchX, ClassicEmulationChosenInTheSettingsDialog) {
  const std::string file = dir_.file("e.txt");
  ASSERT_TRUE(write_file(file, "abcd"));
  start({file});
  auto send = [&](int32_t code) {
    Qe_event e;
    std::memset(&e, 0xff, sizeof e);
    e.object = code;
    ASSERT_GE(qe_send_task_event_ext(editor_, &e), 0);
  };
  const int base = windows_shown();
  send(83);
  ASSERT_TRUE(poll_for([&] { return windows_shown() > base; }, std::chrono::seconds(30)));
  int task = -1;
  const task_entry* t = qe_get_task_table();
  for (int i = 1; t && i < qe_get_max_tasks(); ++i)
    if (t[i].pid == editor_) task = i;
  ASSERT_GT(task, 0);
  qe_window_stack_rec stack[100];
  const int n = qe_get_window_stack(stack, 100, 0);
  int rsc = -1;
  for (int i = 0; i < n; ++i)
    if (stack[i].word[8] == task) rsc = stack[i].word[9];
  ASSERT_GE(rsc, 0);
  qe__rs_change(rsc);
  ASSERT_GE(qe_set_pvalue(15, 120, -1, 1), 0);
  EXPECT_EQ(qe_get_pvalue(15, 120, -1), 1);
  send(-3);
  ASSERT_TRUE(poll_for([&] { return windows_shown() == base; }, std::chrono::seconds(30)));
  keys({"ctrl+k", "b", "Right", "Right", "ctrl+k", "k", "x"});
  ASSERT_TRUE(saved_as(file, "abxcd")) << bytes_of(file) << slurp(dir_.file("write.log"));
  keys({"ctrl+k", "y"});
  ASSERT_TRUE(saved_as(file, "xcd")) << bytes_of(file);
}

// ^G asks for the line; numbers outside the text are clamped to it.
TEST_F(SearchX, GoToLineClampsToTheText) {
  const std::string file = dir_.file("g.txt");
  ASSERT_TRUE(write_file(file, "a\r\nb\r\nc"));
  start({file});
  keys({"Down"});
  in_dialog({"ctrl+g"}, {"0", "Return"});
  keys({"X"});
  ASSERT_TRUE(saved_as(file, "Xa\r\nb\r\nc")) << bytes_of(file) << slurp(dir_.file("write.log"));
  in_dialog({"ctrl+g"}, {"9", "9", "9", "9", "9", "Return"});
  keys({"Y"});
  ASSERT_TRUE(saved_as(file, "Xa\r\nb\r\nYc")) << bytes_of(file);
}

}  // namespace
