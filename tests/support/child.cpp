#include "tests/support/child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <map>

extern char** environ;

namespace qe::test {
namespace {

std::map<std::string, ChildMain>& registry() {
  static std::map<std::string, ChildMain> children;
  return children;
}

}  // namespace

ChildRegistrar::ChildRegistrar(const char* name, ChildMain fn) { registry()[name] = fn; }

int run_child(const char* name, int argc, char** argv) {
  auto it = registry().find(name);
  if (it == registry().end()) {
    std::fprintf(stderr, "no child named %s\n", name);
    return 127;
  }
  return it->second(argc, argv);
}

std::string self_exe() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n < 0) return {};
  buf[n] = 0;
  return buf;
}

pid_t spawn_child(const std::string& name, const std::vector<std::string>& args) {
  std::string exe = self_exe();
  std::vector<std::string> words{exe, "--qe-child=" + name};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int wait_child(pid_t pid, int timeout_ms) {
  int status = 0;
  for (int waited = 0;; waited += 5) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0) return -1;
    if (waited >= timeout_ms) break;
    struct timespec ts{0, 5'000'000};
    nanosleep(&ts, nullptr);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

int exit_code(int wait_status) {
  if (wait_status == -1) return -2000;
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return -1000 - WTERMSIG(wait_status);
  return -3000;
}

}  // namespace qe::test
