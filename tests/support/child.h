// Child processes for cross-process tests: a test executable re-runs itself
// with "--qe-child=<name>" to play the other side of an exchange.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace qe::test {

using ChildMain = int (*)(int argc, char** argv);

struct ChildRegistrar {
  ChildRegistrar(const char* name, ChildMain fn);
};

// Runs the registered child `name`; the result is the process's exit code.
int run_child(const char* name, int argc, char** argv);

// Starts this executable as child `name` with `args`; -1 on failure.
pid_t spawn_child(const std::string& name, const std::vector<std::string>& args = {});

// Waits for `pid` at most `timeout_ms`; returns the wait status, or -1 after
// killing a child that did not end in time.
int wait_child(pid_t pid, int timeout_ms = 10000);

// Exit code of a child that ended normally, else -1000 - signal.
int exit_code(int wait_status);

std::string self_exe();

}  // namespace qe::test

// Defines the body of a child process: QE_CHILD(writer) { ...; return 0; }
#define QE_CHILD(name)                                                        \
  static int qe_child_##name(int argc, char** argv);                          \
  static ::qe::test::ChildRegistrar qe_child_reg_##name(#name, qe_child_##name); \
  static int qe_child_##name([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
