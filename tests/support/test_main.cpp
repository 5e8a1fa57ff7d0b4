// Test entry: runs a child body when asked to, else the tests. Each test process
// gets its own namespace for shared objects, so tests running side by side
// never meet in one another's areas; children inherit it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strncmp(argv[1], "--qe-child=", 11) == 0)
    return qe::test::run_child(argv[1] + 11, argc - 2, argv + 2);

  bool own_namespace = std::getenv("QE_NAMESPACE") == nullptr;
  std::string ns = "t" + std::to_string(getpid());
  if (own_namespace) setenv("QE_NAMESPACE", ns.c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  if (own_namespace) {
    kill_namespace_processes(ns);
    qe::platform::remove_namespace_files(ns);
  }
  return rc;
}
