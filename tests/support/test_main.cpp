// Test entry: runs a child body when asked to, else the tests. Each test process
// gets its own namespace for shared objects, so tests running side by side
// never meet in one another's areas; children inherit it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/runtime_dir.h"
#include "tests/support/child.h"

namespace {

// Processes this test started that outlived it (a server a client started on
// its own, say) would run on with nobody to stop them: they carry the
// namespace in their environment, which is how they are found.
void kill_namespace_processes(const std::string& ns) {
  const std::string exact = "QE_NAMESPACE=" + ns;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == getpid()) continue;
    std::ifstream in(e.path() / "environ", std::ios::binary);
    std::string var;
    while (std::getline(in, var, '\0')) {
      if (var == exact || var.rfind(exact + ".", 0) == 0) {
        kill(pid, SIGKILL);
        break;
      }
    }
  }
}

pid_t g_test_process = 0;

// A test whose code exits the process would otherwise count as passed: ctest
// sees exit code 0. Forked children exit as they like.
void refuse_exit_inside_a_test() {
  if (getpid() != g_test_process) return;
  const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
  if (!t) return;
  std::fprintf(stderr, "%s.%s ended the test process\n", t->test_suite_name(), t->name());
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strncmp(argv[1], "--qe-child=", 11) == 0)
    return qe::test::run_child(argv[1] + 11, argc - 2, argv + 2);

  bool own_namespace = std::getenv("QE_NAMESPACE") == nullptr;
  std::string ns = "t" + std::to_string(getpid());
  if (own_namespace) setenv("QE_NAMESPACE", ns.c_str(), 1);
  // A death test's child exits as its statement says.
  bool death_test_child = false;
  for (int i = 1; i < argc; ++i)
    death_test_child = death_test_child || std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0;
  testing::InitGoogleTest(&argc, argv);
  g_test_process = getpid();
  if (!death_test_child) std::atexit(refuse_exit_inside_a_test);
  int rc = RUN_ALL_TESTS();
  if (own_namespace) {
    kill_namespace_processes(ns);
    qe::platform::remove_namespace_files(ns);
  }
  return rc;
}
