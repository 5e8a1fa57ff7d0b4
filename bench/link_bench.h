// What the display link's benches share: the figures, the client processes
// that time calls round by round, QeLinkC's port session and the waits.
#pragma once

#include <arpa/inet.h>
#include <crypt.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "library/connection/cmdline.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"

extern char** environ;

namespace qe::bench_link {

using Clock = std::chrono::steady_clock;

struct Figures {
  double median_us = 0, p99_us = 0;
};

inline Figures figures(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  if (us.empty()) return {};
  return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

inline bool write_all(int fd, const void* p, size_t n) {
  for (auto* b = static_cast<const char*>(p); n > 0;) {
    const ssize_t k = write(fd, b, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    b += k, n -= size_t(k);
  }
  return true;
}

inline bool read_all(int fd, void* p, size_t n) {
  for (auto* b = static_cast<char*>(p); n > 0;) {
    const ssize_t k = read(fd, b, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    b += k, n -= size_t(k);
  }
  return true;
}

// The client process: connects, warms up, then per byte on `go` times
// `calls` answered calls and runs `queued` queued ones (with one answered
// call behind them), and reports the call times and the queued calls'
// seconds on `report`. Ends at the pipe's end.
inline int client(int calls, int go, int report, int warm_up, int queued, const std::function<void()>& answered,
                  const std::function<void()>& queue_one) {
  InitAppl();
  char* argv[QE_MAX_ARGS];
  const int argc = cmdToArgv("", argv);
  if (qe_init_appl(argc, argv) < 1) return 1;
  for (int i = 0; i < warm_up; ++i) answered();
  char round;
  std::vector<double> us(size_t(calls), 0.0);
  while (read_all(go, &round, 1)) {
    for (double& t : us) {
      const auto t0 = Clock::now();
      answered();
      t = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    }
    const auto t0 = Clock::now();
    for (int i = 0; i < queued; ++i) queue_one();
    answered();  // the queue is through once this is answered
    const double queued_s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!write_all(report, us.data(), us.size() * sizeof(double)) || !write_all(report, &queued_s, sizeof queued_s))
      break;
  }
  qe_deinit_appl();
  DeinitAppl();
  return 0;
}

struct Side {
  pid_t pid = -1;
  int go = -1, report = -1;
  std::vector<double> us;
  double queued_s = 0;
};

// This program again as a client of `display`: "--client <calls> <go> <report>"
// and the words of `more`.
inline bool start_client(Side* side, const std::string& display, int calls, const std::vector<std::string>& more = {}) {
  int go[2], report[2];
  if (pipe(go) != 0 || pipe(report) != 0) return false;
  // The ends kept here stay out of later clients: a client whose go pipe
  // another one holds open would never see its end.
  fcntl(go[1], F_SETFD, FD_CLOEXEC);
  fcntl(report[0], F_SETFD, FD_CLOEXEC);
  const std::string saved = std::getenv("QEDISPLAY") ? std::getenv("QEDISPLAY") : "";
  setenv("QEDISPLAY", display.c_str(), 1);
  std::vector<std::string> args{"/proc/self/exe", "--client", std::to_string(calls), std::to_string(go[0]),
                                std::to_string(report[1])};
  args.insert(args.end(), more.begin(), more.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addclose(&fa, go[1]);
  posix_spawn_file_actions_addclose(&fa, report[0]);
  if (posix_spawn(&side->pid, "/proc/self/exe", &fa, nullptr, argv.data(), environ) != 0) side->pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  setenv("QEDISPLAY", saved.c_str(), 1);
  close(go[0]), close(report[1]);
  side->go = go[1], side->report = report[0];
  return side->pid > 0;
}

inline bool run_round(Side* side, int calls) {
  const char round = 1;
  std::vector<double> us(static_cast<size_t>(calls), 0.0);
  double queued_s = 0;
  if (!write_all(side->go, &round, 1) || !read_all(side->report, us.data(), us.size() * sizeof(double)) ||
      !read_all(side->report, &queued_s, sizeof queued_s))
    return false;
  side->us.insert(side->us.end(), us.begin(), us.end());
  side->queued_s += queued_s;
  return true;
}

inline void stop_client(Side* side) {
  if (side->go >= 0) close(side->go);
  if (side->report >= 0) close(side->report);
  if (side->pid > 0) waitpid(side->pid, nullptr, 0);
}

// One line of a side's figures: median, p99 and the rate of its queued calls.
inline void report_side(const char* what, const Side& s, int queued_per_round, int rounds) {
  const Figures f = figures(s.us);
  std::printf("  %-42s median %9.2f us   p99 %9.2f us   queued %9.0f calls/s\n", what, f.median_us, f.p99_us,
              double(queued_per_round) * rounds / std::max(s.queued_s, 1e-9));
}

inline long free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

inline int connect_to(long port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  close(fd);
  return -1;
}

// Waits for the predicate at most 30 s.
template <class Done>
bool within_30s(Done done) {
  for (const auto end = Clock::now() + std::chrono::seconds(30); Clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program beside this one with `env` over the environment and its output
// into `log`; its pid, or -1.
inline pid_t spawn_logged(const std::vector<std::string>& args, const std::string& log,
                          const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<std::string> saved;
  for (const auto& [k, v] : env) {
    const char* old = std::getenv(k.c_str());
    saved.push_back(old ? old : "");
    setenv(k.c_str(), v.c_str(), 1);
  }
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (auto& a : words) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  for (size_t i = 0; i < env.size(); ++i) setenv(env[i].first.c_str(), saved[i].c_str(), 1);
  return pid;
}

inline std::string sibling_program(const char* name) {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/" + name;
}

// QeLinkC's port session for `display` with the account u/right in `dir`,
// its output in dir/qelinkc.log: its pid (-1 on failure) and its port,
// listening once the pid is returned.
inline pid_t start_linkc_session(const std::string& dir, const std::string& display, long* port) {
  crypt_data data{};
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  if (!crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt)) return -1;
  const std::string user_dir = dir + "/USER/" + display;
  std::filesystem::create_directories(user_dir);
  const std::string access = user_dir + "/QeLinkC.access";
  std::ofstream(access) << "account:u:" << crypt_r("right", salt, &data) << "\n";
  chmod(access.c_str(), 0600);
  setenv("USER_PATH", dir.c_str(), 1);
  *port = free_port();
  const pid_t pid = spawn_logged({sibling_program("QeLinkC"), "-port=" + std::to_string(*port), "-display=" + display},
                                 dir + "/qelinkc.log", {{"QEDISPLAY", display}});
  int fd = -1;
  if (pid <= 0 || !within_30s([&] { return (fd = connect_to(*port)) >= 0; })) return -1;
  close(fd);  // a session takes the next connection: that one only probed
  return pid;
}

}  // namespace qe::bench_link
