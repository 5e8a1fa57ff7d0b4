// QeWrite running on a real server (memory display): this process plays the
// user, sending keys and closing events to the editor's task in order, and
// answering its message boxes once they stand. Files and the caller's module
// are checked byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/desktop/editors.h"
#include "library/transport/messages.h"
#include "platform/clock.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using namespace qe::test;

namespace {

std::string bin_dir() { return QE_BINARY_DIR "/bin"; }
std::string write_binary() { return bin_dir() + "/QeWrite"; }

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr int32_t kEnd = 0x800002, kReturn = 13, kEscape = 27;
constexpr int32_t kCtrl(char c) { return c - 'A' + 1; }

int windows_shown() {
  std::vector<uint8_t> records(100 * 44);
  return qe_get_window_stack(records.data(), 100, 0);
}

// Sends an event (code in `object`, key in `button`) to the task of `pid`.
void send(pid_t pid, int32_t code, int32_t key = -1) {
  Qe_event e;
  std::memset(&e, 0xff, sizeof e);
  e.object = code;
  e.button = key;
  e.flags = 0;
  e.from = qe_getpid();
  ASSERT_GE(qe_send_task_event_ext(pid, &e), 0);
}

void type(pid_t pid, const std::vector<int32_t>& keys) {
  for (int32_t k : keys) send(pid, QE_KEY, k);
}

std::vector<int32_t> chars(const std::string& s) { return {s.begin(), s.end()}; }

// Waits, as a safety net of seconds only, for `done`.
template <typename Done>
bool wait_until(Done done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    qe::platform::sleep_ms(10);
  }
  return false;
}

class WriteRun : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    display_ = unique_display("qewrun");
    server_ = std::make_unique<ServerGuard>(display_);
    ASSERT_TRUE(view_.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    setenv("SARVINT9", QE_BINARY_DIR, 1);
    ASSERT_GE(connect_as("write_user"), 1);
  }
  void TearDown() override {
    if (editor_ > 0) {
      kill(editor_, SIGTERM);
      wait_child(editor_, 10000);
    }
    qe_deinit_appl();
    server_.reset();
  }
  // Starts the editor and waits for its window.
  void start(const std::vector<std::string>& args) {
    const int before = windows_shown();
    std::vector<std::string> argv{write_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    editor_ = start_process(argv, {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}}, dir_.file("write.log"));
    ASSERT_GT(editor_, 0);
    ASSERT_TRUE(wait_until([&] { return windows_shown() > before; })) << slurp(dir_.file("write.log"));
  }
  // Sends `code`, waits for the message box it brings to stand, then answers it with a key.
  void answer_box(int32_t code, int32_t key) {
    const int before = windows_shown();
    send(editor_, code);
    ASSERT_TRUE(wait_until([&] { return windows_shown() > before; }));
    send(editor_, QE_KEY, key);
    ASSERT_TRUE(wait_until([&] { return windows_shown() <= before; }));
  }
  int ended() {
    const int code = exit_code(wait_child(editor_, 30000));
    editor_ = -1;
    return code;
  }

  TempDir dir_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  AreaView view_;
  pid_t editor_ = -1;
};

TEST_F(WriteRun, TypedTextIsSavedWithABackupAndCloseThenAsksNothing) {
  const std::string file = dir_.file("a.txt");
  ASSERT_TRUE(write_file(file, "one\r\ntwo\r\n"));
  start({file});
  // ^Q ^C to the end of the text, "three", ^S.
  type(editor_, {kCtrl('Q'), kCtrl('C')});
  type(editor_, chars("three"));
  type(editor_, {kCtrl('S')});
  ASSERT_TRUE(wait_until([&] { return bytes_of(file) == "one\r\ntwo\r\nthree"; })) << bytes_of(file) << slurp(dir_.file("write.log"));
  EXPECT_EQ(bytes_of(dir_.file("a.bak")), "one\r\ntwo\r\n");
  send(editor_, -8);
  EXPECT_EQ(ended(), 0);
}

TEST_F(WriteRun, ClosingAChangedTextAsksDialogThree) {
  const std::string file = dir_.file("a.txt");
  ASSERT_TRUE(write_file(file, "one\n"));
  start({file});
  type(editor_, chars("x"));
  answer_box(-8, kEscape);  // Cancel: the editor stays
  answer_box(-8, 'n');       // No: it ends without saving
  EXPECT_EQ(ended(), 0);
  EXPECT_EQ(bytes_of(file), "one\n");
  EXPECT_NE(access(dir_.file("a.bak").c_str(), F_OK), 0);
}

}  // namespace
