// Setting the system clock: dates that do not exist are refused before anything
// runs; without the right to set the clock directly, systemd's time service is
// asked through timedatectl (a stand-in first on PATH here) and its refusal is
// the reason.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "tests/support/fixtures.h"

namespace {

// True when this process holds CAP_SYS_TIME (bit 25 of its effective set).
bool may_set_clock() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("CapEff:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> 25) & 1;
  return false;
}

class SetLocalTime : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("PATH");
    old_path_ = old ? old : "";
    // The stand-in records its arguments and refuses as the time service would.
    const std::string script = dir_.file("timedatectl");
    ASSERT_TRUE(qe::test::write_file(script, "#!/bin/sh\necho \"$@\" >> '" + dir_.file("calls") +
                                                 "'\necho 'Access denied' >&2\nexit 1\n"));
    chmod(script.c_str(), 0700);
    setenv("PATH", (dir_.path() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }
  std::string calls() {
    const auto bytes = qe::test::read_file(dir_.file("calls"));
    return std::string(bytes.begin(), bytes.end());
  }

  qe::test::TempDir dir_;
  std::string old_path_;
};

TEST_F(SetLocalTime, RefusesDatesThatDoNotExist) {
  const qe::platform::LocalTime cases[] = {
      {2021, 4, 31, 12, 0, 0}, {2100, 2, 29, 0, 0, 0}, {2021, 13, 1, 0, 0, 0}, {2021, 1, 1, 24, 0, 0},
      {2021, 1, 1, 0, 60, 0},  {2021, 0, 10, 0, 0, 0},
  };
  for (const auto& t : cases) {
    std::string why;
    EXPECT_FALSE(qe::platform::set_local_time(t, &why)) << t.year << "-" << t.month << "-" << t.day;
    EXPECT_NE(why.find("does not exist"), std::string::npos) << why;
  }
  EXPECT_EQ(calls(), "");
}

// Drops CAP_SYS_TIME from this process for good; true when it is gone.
bool drop_clock_right() {
  __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &head, data) != 0) return false;
  data[0].effective &= ~(1u << CAP_SYS_TIME);
  data[0].permitted &= ~(1u << CAP_SYS_TIME);
  data[0].inheritable &= ~(1u << CAP_SYS_TIME);
  return syscall(SYS_capset, &head, data) == 0 && !may_set_clock();
}

// In a child without the right to set the clock: a valid date must never set it here.
TEST_F(SetLocalTime, AsksTheTimeServiceWithoutTheRight) {
  const std::string reason = dir_.file("why");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (!drop_clock_right()) _exit(2);
    std::string why;
    const bool set = qe::platform::set_local_time({2016, 2, 29, 7, 5, 9}, &why);
    qe::test::write_file(reason, why);
    _exit(set ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "the right to set the clock cannot be dropped";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto why = qe::test::read_file(reason);
  EXPECT_EQ(std::string(why.begin(), why.end()), "Access denied");
  EXPECT_EQ(calls(), "set-time 2016-02-29 07:05:09\n");
}

}  // namespace
