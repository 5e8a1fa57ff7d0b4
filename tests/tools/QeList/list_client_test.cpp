// QeList as a real program against a real server on the memory display: a
// build command reaches the stand-in make first on PATH, and a data module is
// read and deleted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "library/core/modules.h"
#include "platform/clock.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

namespace {

std::string list_binary() { return QE_BINARY_DIR "/bin/QeList"; }

class ListProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = qe::test::unique_display("qelist");
    server_ = std::make_unique<qe::test::ServerGuard>(display_);
    qe::test::AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(qe::test::connect_as("list_tester"), 1);
  }
  void TearDown() override {
    if (list_ > 0) {
      kill(list_, SIGTERM);
      qe::test::wait_child(list_, 10000);
    }
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  void start(const std::vector<std::string>& args) {
    std::vector<std::string> argv{list_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    const char* path = std::getenv("PATH");
    list_ = qe::test::start_process(argv, {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR},
                                           {"PATH", dir_.path() + ":" + (path ? path : "")}},
                                    dir_.file("list.txt"));
    ASSERT_GT(list_, 0);
  }
  // Waits, as a safety net of seconds only, for the program to reach a step.
  template <typename Done>
  bool wait_until(Done done) {
    for (int i = 0; i < 2000; ++i) {
      if (done()) return true;
      qe::platform::sleep_ms(10);
    }
    return false;
  }

  qe::test::TempDir dir_;
  std::string display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  pid_t list_ = -1;
};

TEST_F(ListProgram, BuildCommandRunsMakeWithJobs) {
  const std::string make = dir_.file("make");
  ASSERT_TRUE(qe::test::write_file(make, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\"\n"
                                         "mv \"$0.args.tmp\" \"$0.args\"\necho 'x.c:12: warning: w' >&2\n"));
  chmod(make.c_str(), 0755);
  start({"-e", "make", "all"});
  ASSERT_TRUE(wait_until([&] { return !qe::test::read_lines(make + ".args").empty(); }))
      << qe::test::slurp(dir_.file("list.txt"));
  EXPECT_EQ(qe::test::read_lines(make + ".args"), (std::vector<std::string>{"-j", "4", "all"}));
}

TEST_F(ListProgram, DataModuleIsShownAndDeleted) {
  const char* name = "qelist_text";
  char* view = static_cast<char*>(qe_shared_memory_create(name, 64, 0));
  ASSERT_NE(view, nullptr);
  std::strcpy(view, "a\r\nb");
  qe_shared_memory_close(name);
  ASSERT_NE(qe_shared_memory_open(name), nullptr);  // the module outlives the view
  qe_shared_memory_close(name);
  start({"-dm=" + std::string(name)});
  EXPECT_TRUE(wait_until([&] {
    if (qe_shared_memory_open(name)) {
      qe_shared_memory_close(name);
      return false;
    }
    return true;
  })) << qe::test::slurp(dir_.file("list.txt"));
}

}  // namespace

namespace {

TEST(ListUsage, PrintsAndEndsWithOne) {
  const auto r = qe::test::run_capture({list_binary(), "-?"}, {});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output.find("\n\nQeList <path> [opt]"), 0u) << r.output;
  EXPECT_NE(r.output.find("\n      -m=              mainline"), std::string::npos);
}

}  // namespace
