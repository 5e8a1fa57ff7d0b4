// Round trips between two processes: over the message port, over a plain pipe
// pair, and through the library's signals (qe_kill + qe_pause, which adds the
// thread-table lookup). Prints the median and p99 of each and their ratios.
//
//   bench_message_port [round trips]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "platform/runtime_dir.h"
#include "library/core/signals.h"
#include "platform/message_port.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmUp = 500;

pid_t spawn_self(std::vector<std::string> args) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n < 0) return -1;
  exe[n] = 0;
  args.insert(args.begin(), exe);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  return posix_spawn(&pid, exe, nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

int echo_port(int count) {
  if (!qe::platform::port_open()) return 2;
  qe::platform::Message m;
  for (int i = 0; i < count; ++i) {
    if (qe::platform::wait_message(&m, 10000) != qe::platform::Wait::Message) return 3;
    if (!qe::platform::post_message(getppid(), m)) return 4;
  }
  return 0;
}

int echo_pipe(int in, int out, int count) {
  char b;
  for (int i = 0; i < count; ++i) {
    if (read(in, &b, 1) != 1) return 3;
    if (write(out, &b, 1) != 1) return 4;
  }
  return 0;
}

int echo_signal(int count) {
  if (InitAppl() != 1) return 2;
  if (qe_kill(getppid(), QE_SIG_WAKE) != 1) return 3;  // ready
  for (int i = 0; i < count; ++i) {
    if (qe_pause() != 1) return 4;
    if (qe_kill(getppid(), QE_SIG_WAKE) != 1) return 5;
  }
  return 0;
}

struct Figures {
  double median_us = 0;
  double p99_us = 0;
};

Figures figures(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return {t[t.size() / 2], t[std::min(t.size() - 1, t.size() * 99 / 100)]};
}

template <typename RoundTrip>
bool measure(int count, RoundTrip round_trip, std::vector<double>* out) {
  for (int i = 0; i < count + kWarmUp; ++i) {
    auto start = Clock::now();
    if (!round_trip()) return false;
    double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (i >= kWarmUp) out->push_back(us);
  }
  return true;
}

bool finish(pid_t child, const char* what) {
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s: echo process failed (status %d)\n", what, status);
    return false;
  }
  return true;
}

int run(int count, const std::string& total) {
  // Message port.
  if (!qe::platform::port_open()) return 1;
  std::vector<double> port_times;
  pid_t child = spawn_self({"--echo-port", std::to_string(count + kWarmUp + 1)});
  qe::platform::Message m;
  m.message = 1025;
  m.wparam = getpid();
  // The first message waits until the child has bound its port.
  bool ok = child > 0;
  for (int i = 0; ok && !qe::platform::post_message(child, m); ++i) {
    ok = i < 5000;
    usleep(1000);
  }
  ok = ok && qe::platform::wait_message(&m, 5000) == qe::platform::Wait::Message;
  ok = ok && measure(count, [&] {
    return qe::platform::post_message(child, m) &&
           qe::platform::wait_message(&m, 5000) == qe::platform::Wait::Message;
  }, &port_times);
  if (!ok || !finish(child, "port")) return 1;

  // Pipe pair.
  int to_child[2], to_parent[2];
  if (pipe(to_child) != 0 || pipe(to_parent) != 0) return 1;
  std::vector<double> pipe_times;
  child = spawn_self({"--echo-pipe", std::to_string(to_child[0]), std::to_string(to_parent[1]), total});
  close(to_child[0]);
  close(to_parent[1]);
  char b = 'x';
  ok = child > 0 && measure(count, [&] {
    return write(to_child[1], &b, 1) == 1 && read(to_parent[0], &b, 1) == 1;
  }, &pipe_times);
  close(to_child[1]);
  close(to_parent[0]);
  if (!ok || !finish(child, "pipe")) return 1;

  // Library signals.
  if (InitAppl() != 1) return 1;
  std::vector<double> signal_times;
  child = spawn_self({"--echo-signal", total});
  ok = child > 0 && qe_pause() == 1 && measure(count, [&] {
    return qe_kill(child, QE_SIG_WAKE) == 1 && qe_pause() == 1;
  }, &signal_times);
  if (!ok || !finish(child, "signal")) return 1;

  Figures port = figures(port_times), pipes = figures(pipe_times), sig = figures(signal_times);
  std::printf("round trips: %d each (after %d warm-up)\n", count, kWarmUp);
  std::printf("%-22s median %8.2f us   p99 %8.2f us\n", "message port", port.median_us, port.p99_us);
  std::printf("%-22s median %8.2f us   p99 %8.2f us\n", "pipe pair", pipes.median_us, pipes.p99_us);
  std::printf("%-22s median %8.2f us   p99 %8.2f us\n", "qe_kill + qe_pause", sig.median_us, sig.p99_us);
  std::printf("port / pipe:           median %8.2f      p99 %8.2f\n", port.median_us / pipes.median_us,
              port.p99_us / pipes.p99_us);
  std::printf("signal / pipe:         median %8.2f      p99 %8.2f\n", sig.median_us / pipes.median_us,
              sig.p99_us / pipes.p99_us);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--echo-port") == 0) return echo_port(std::atoi(argv[2]));
  if (argc >= 5 && std::strcmp(argv[1], "--echo-pipe") == 0)
    return echo_pipe(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  if (argc >= 3 && std::strcmp(argv[1], "--echo-signal") == 0) return echo_signal(std::atoi(argv[2]));

  int count = argc >= 2 ? std::max(100, std::atoi(argv[1])) : 20000;
  std::string total = std::to_string(count + kWarmUp);
  // Shared objects of this run live in a namespace of their own, removed at the end.
  std::string ns;
  if (!std::getenv("QE_NAMESPACE")) {
    ns = "bench" + std::to_string(getpid());
    setenv("QE_NAMESPACE", ns.c_str(), 1);
  }
  int rc = run(count, total);
  if (!ns.empty()) {
    qe::platform::remove_namespace_files(ns);
  }
  return rc;
}
