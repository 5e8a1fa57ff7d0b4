// Test entry: runs a child body when asked to, else the tests. Each test process
// gets its own namespace for shared objects, so tests running side by side
// never meet in one another's areas; children inherit it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/child.h"

namespace {

void remove_namespace_objects(const std::string& ns) {
  std::string prefix = "qe." + std::to_string(getuid()) + "." + ns + ".";
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator("/dev/shm", ec)) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove(e.path(), ec);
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
  if (own_namespace) remove_namespace_objects(ns);
  return rc;
}
