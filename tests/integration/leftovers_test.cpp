// What killed servers leave in the user's runtime directory is collected by
// the next server start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/runtime_dir.h"
#include "tests/server/server_support.h"

namespace {

std::vector<std::string> own_files() {
  const char* ns = std::getenv("QE_NAMESPACE");
  return qe::platform::runtime_files(qe::platform::namespace_prefix(ns ? ns : ""));
}

// Starts a server of its own display and waits until it is ready; its pid.
pid_t ready_server(const std::string& display) {
  pid_t pid = qe::test::start_process({qe::test::server_binary(), "-noinfo"}, {{"QEDISPLAY", display}});
  qe::test::AreaView view;
  EXPECT_TRUE(view.open(display)) << display;
  return pid;
}

bool names_pid(const std::string& file, pid_t pid) {
  const std::string p = std::to_string(pid);
  for (const char* kind : {"mtx.", "port."}) {
    std::string tail = kind + p;
    if (file.size() >= tail.size() && file.compare(file.size() - tail.size(), tail.size(), tail) == 0) return true;
  }
  return false;
}

TEST(Leftovers, TwentyKilledServersLeaveNothingAfterTheNextStart) {
  std::vector<pid_t> killed;
  for (int k = 0; k < 20; ++k) {
    pid_t pid = ready_server(qe::test::unique_display("kill") + "_" + std::to_string(k));
    ASSERT_GT(pid, 0);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    killed.push_back(pid);
  }
  std::vector<std::string> before = own_files();
  EXPECT_TRUE(std::any_of(before.begin(), before.end(), [&](const std::string& f) { return names_pid(f, killed.back()); }))
      << "the last killed server is expected to leave its mutex and port behind";

  std::string display = qe::test::unique_display("next");
  pid_t next = ready_server(display);
  std::vector<std::string> after = own_files();
  for (const std::string& f : after)
    for (pid_t pid : killed) EXPECT_FALSE(names_pid(f, pid)) << f;
  // Left: the registry and its mutex, the list of displays, the new server's area, mutex and port,
  // and this test's own port.
  for (const std::string& f : after) {
    bool expected = f.find("QeModuleInfo") != std::string::npos || f.find("QeDisplays") != std::string::npos ||
                    f.find("qeapi." + display) != std::string::npos ||
                    names_pid(f, next) || names_pid(f, getpid());
    EXPECT_TRUE(expected) << f;
  }
  kill(next, SIGTERM);
  EXPECT_NE(qe::test::wait_child(next, 5000), -1);
}

}  // namespace
