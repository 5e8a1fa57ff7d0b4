// QeResEd on an Xvfb of the test's own: the main window's X11 title is the
// resource's name, given with or without its ending.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"

using namespace std::chrono_literals;

namespace {

const std::string kCompiled = QE_BINARY_DIR "/RSC/tests/ResedApp";

class ResedOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<qe::test::Xvfb>();
    if (!xvfb_->ok()) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    if (qe::test::run_output({"xdotool", "version"}).empty()) GTEST_SKIP() << "no xdotool";
    display_ = qe::test::unique_display("resx");
    server_ = std::make_unique<qe::test::ServerGuard>(
        display_, std::vector<std::string>{},
        std::vector<std::pair<std::string, std::string>>{{"DISPLAY", xvfb_->display()}});
    qe::test::AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(qe::test::connect_as("resed_tester"), 1);
  }
  void TearDown() override {
    if (tool_ > 0) {
      kill(tool_, SIGTERM);
      qe::test::wait_child(tool_, 10000);
    }
    qe_deinit_appl();
    server_.reset();
    unsetenv("DISPLAY");
    unsetenv("QEDISPLAY");
  }

  std::unique_ptr<qe::test::Xvfb> xvfb_;
  qe::test::TempDir dir_;
  std::string display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  pid_t tool_ = -1;
};

TEST_F(ResedOnX, TitleIsTheResourceName) {
  const std::string base = dir_.file("demo");
  for (const char* ending : {".rsc", ".txt", ".def", ".hin"})
    ASSERT_TRUE(qe::test::write_file(base + ending, qe::test::read_file(kCompiled + ending)));
  mkdir(dir_.file("user").c_str(), 0700);
  for (const std::string& arg : {base, base + ".rsc"}) {
    SCOPED_TRACE(arg);
    tool_ = qe::test::start_process({QE_BINARY_DIR "/bin/QeResEd", arg},
                                    {{"QEDISPLAY", display_}, {"DISPLAY", xvfb_->display()},
                                     {"SARVINT9", QE_BINARY_DIR}, {"USER_PATH", dir_.file("user")}},
                                    dir_.file("log.txt"));
    ASSERT_GT(tool_, 0);
    std::string ids;
    EXPECT_TRUE(qe::test::poll_for(
        [&] {
          ids = qe::test::run_output({"xdotool", "search", "--onlyvisible", "--name", "^" + base + "$"});
          return !ids.empty();
        },
        60s))
        << qe::test::slurp(dir_.file("log.txt"));
    if (!ids.empty()) {
      EXPECT_EQ(qe::test::run_output({"xdotool", "getwindowname", ids.substr(0, ids.find('\n'))}), base + "\n");
    }
    ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event(tool_, -8) >= 0; }, 30s));
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(tool_, 60000)), 0) << qe::test::slurp(dir_.file("log.txt"));
    tool_ = -1;
  }
}

}  // namespace
