// Tests with outside runtimes of our own (tests/library/hmi/stubs): a child
// process per scenario with the runtime's folder on the dynamic linker's
// search path, its checks counted into its exit code.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "library/hmi/hmi.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

namespace qe::test {

inline std::string file_text(const std::string& path) {
  const std::vector<unsigned char> b = read_file(path);
  return std::string(b.begin(), b.end());
}

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Failures of a child's checks go to its stderr; the count is its exit code.
struct Checks {
  int failures = 0;
  void expect(bool ok, const std::string& what) {
    if (ok) return;
    ++failures;
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
  }
};

// The child's stderr into a file while it lives: what HMI_CheckError prints.
class ErrorsCaught {
 public:
  explicit ErrorsCaught(std::string path) : path_(std::move(path)) {
    std::fflush(stderr);
    saved_ = dup(2);
    const int fd = open(path_.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    dup2(fd, 2);
    close(fd);
  }
  std::string take() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    return file_text(path_);
  }

 private:
  std::string path_;
  int saved_ = -1;
};

inline data_node record(const char* name, uint32_t klass) {
  data_node r{};
  r.name = const_cast<char*>(name);
  r.flags = klass;
  return r;
}

// Runs a child with `dir` on the dynamic linker's search path and the stub's
// log as its first argument, a scratch file as its second; its exit code,
// with the stub's log in *log.
inline int run_with_runtime(const std::string& child, const std::string& dir,
                            const std::vector<std::pair<std::string, std::string>>& env, std::string* log) {
  static int round = 0;
  TempDir scratch;
  *log = scratch.file("calls" + std::to_string(++round) + ".txt");
  setenv("LD_LIBRARY_PATH", dir.c_str(), 1);
  setenv("QE_STUB_LOG", log->c_str(), 1);
  for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
  const pid_t pid = spawn_child(child, {*log, scratch.file("stderr.txt")});
  unsetenv("LD_LIBRARY_PATH");
  unsetenv("QE_STUB_LOG");
  for (const auto& [k, v] : env) unsetenv(k.c_str());
  if (pid <= 0) return -1;
  const int code = exit_code(wait_child(pid, 60000));
  const std::string calls = file_text(*log);
  *log = calls;
  return code;
}

}  // namespace qe::test
