// QeWrite as a real program against a real server on the memory display.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "library/Sarvint9.h"
#include "platform/clock.h"
#include "tests/server/server_support.h"
#include "tests/tools/program_client_test.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace {

int windows_shown() {
  std::vector<uint8_t> records(100 * 44);
  return qe_get_window_stack(records.data(), 100, 0);
}

std::string write_binary() { return QE_BINARY_DIR "/bin/QeWrite"; }

class WriteProgram : public qe::test::ProgramClientTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_server("qewrite"));
    ASSERT_GE(qe::test::connect_as("write_tester"), 1);
  }
  void start(const std::vector<std::string>& args, const std::string& install) {
    std::vector<std::string> argv{write_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    editor_ = qe::test::start_process(argv, {{"QEDISPLAY", display_}, {"SARVINT9", install}},
                                      dir_.file("write.txt"));
    ASSERT_GT(editor_, 0);
  }
  // Waits, as a safety net of seconds only, for the program to reach a step.
  template <typename Done>
  bool wait_until(Done done) {
    return qe::test::poll_for(done, std::chrono::seconds(30));
  }

  qe::test::TempDir dir_;
};

TEST_F(WriteProgram, MissingResourceBoxThenEndReachesTheCaller) {
  // An installation without the editor's resource: the box comes, and once
  // it is answered the caller still hears END: the starter as a task event,
  // the embedding task as a value.
  struct Case {
    const char* option;
    int code;
    int32_t value;
  };
  for (const Case c : {Case{"-rs=", -7, -7}, Case{"-pid=", -57, -7}}) {
    const int before = windows_shown();
    start({"a.txt", c.option + std::to_string(getpid())}, dir_.path());
    // The box stands on the screen: one that names a button 0 is refused.
    ASSERT_TRUE(qe::test::poll_for([&] { return windows_shown() > before; }, std::chrono::seconds(30)))
        << c.option << qe::test::slurp(dir_.file("write.txt"));
    // Cancel answers it; sent on each round until END comes.
    bool ended = false;
    ASSERT_TRUE(wait_until([&] {
      qe_send_task_event(editor_, -2);
      while (!ended) {
        const int code = qe_check_event();
        if (code == -1) break;
        Qe_event e;
        qe_get_event_info(&e);
        ended = code == c.code && e.object == c.value;  // nothing else here sends END
      }
      return ended;
    })) << c.option << qe::test::slurp(dir_.file("write.txt"));
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(editor_, 10000)), 0) << c.option;
    editor_ = -1;
  }
}

}  // namespace
