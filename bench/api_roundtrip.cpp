// An API call through the real library and a real Sarvint9, beside an X11 round
// trip (XGetInputFocus against an Xvfb the bench starts) and beside two
// processes passing a word back and forth through a futex (the least a
// wake-up of another process costs: the floor), in the same run: median and
// p99 of an answered call that does no work (the screen-size query, command
// 62: two reply words), the ratios, and the rate of queued calls (command 153
// with -1, which keeps the language in force). Each figure is taken twice:
// with client, server and Xvfb pinned to one processor, and unpinned.
// Then many clients at once: 16 processes each making answered calls
// (command 62) beside 16 X11 clients making XGetInputFocus round trips on the
// same Xvfb, in turns of 0.6 s: the median call of all and the calls per
// second of all.
//
//   bench_api_roundtrip [calls per round] [pinned|unpinned|many]
//
// The X11 header is included here only: the bench measures X11 itself.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/connection/cmdline.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/transport/transport.h"
#include "platform/futex.h"
#include "tools/demo/private_session.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 20;
constexpr int kWarmUp = 1000;
constexpr int kQueuedPerRound = 50000;
constexpr int32_t kGetScreenSize = 62;
constexpr int32_t kChangeLanguage = 153;

struct Figures {
  double median_us = 0, p99_us = 0;
};

Figures figures(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  if (us.empty()) return {};
  return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

template <class Call>
void time_calls(int n, Call call, std::vector<double>* out) {
  for (int i = 0; i < n; ++i) {
    auto t0 = Clock::now();
    call();
    out->push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
}

// Xvfb on a display number it picks itself (-displayfd); its pid and the
// display's name, or -1.
pid_t start_xvfb(std::string* display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::string fd = std::to_string(fds[1]);
  std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "640x480x24"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "Xvfb", &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (pid > 0 && poll(&p, 1, 10000) == 1) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (pid > 0 && number.empty()) {
    std::fprintf(stderr, "api_roundtrip: Xvfb gave no display number\n");
    return pid;
  }
  *display = ":" + number;
  return pid;
}

uint32_t load(const uint32_t* w) { return __atomic_load_n(w, __ATOMIC_ACQUIRE); }

// Round trips between this process and a forked one through a futex word in
// shared memory, each side sleeping until the other wakes it.
std::vector<double> futex_ping_pong(int n) {
  auto* w = static_cast<uint32_t*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (w == MAP_FAILED) return {};
  *w = 0;
  constexpr uint32_t kStop = UINT32_MAX;
  pid_t peer = fork();
  if (peer == 0) {
    for (uint32_t expect = 1;; expect += 2) {
      for (uint32_t v; (v = load(w)) != expect;) {
        if (v == kStop) _exit(0);
        qe::platform::futex_wait(w, v, -1);
      }
      __atomic_store_n(w, expect + 1, __ATOMIC_RELEASE);
      qe::platform::futex_wake(w);
    }
  }
  std::vector<double> us;
  for (int i = 0; i < n; ++i) {
    const uint32_t sent = 2 * static_cast<uint32_t>(i) + 1;
    auto t0 = Clock::now();
    __atomic_store_n(w, sent, __ATOMIC_RELEASE);
    qe::platform::futex_wake(w);
    while (load(w) == sent) qe::platform::futex_wait(w, sent, -1);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  __atomic_store_n(w, kStop, __ATOMIC_RELEASE);
  qe::platform::futex_wake(w);
  waitpid(peer, nullptr, 0);
  munmap(w, 4096);
  return us;
}

int32_t get_screen_size() {
  return _qe_set_fkt(kGetScreenSize, 2, intptr_t{_qe_server_data(0)}, intptr_t{_qe_server_data(1)});
}

bool connect_client() {
  char* argv[QE_MAX_ARGS];
  int argc = cmdToArgv("", argv);
  if (qe_init_appl(argc, argv) < 1) return false;
  if (get_screen_size() != 32) {
    std::fprintf(stderr, "api_roundtrip: the screen-size query failed\n");
    return false;
  }
  return true;
}

// The many clients are this program again (a fresh process links the
// library afresh): `--client=ours|x11 <X display> <ready> <go> <report>`, the
// last three the descriptors of its pipes. Each says it is ready, waits for
// the start (the end of the start pipe), calls for a round's time and writes
// back each call's time. The rate is that of all clients over the rounds.
constexpr int kManyClients = 16;
constexpr int kManyRounds = 5;
constexpr double kManyRoundSeconds = 0.6;

struct ClientFds {
  int ready = -1, go = -1, report = -1;
};

double seconds_now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

bool write_all(int fd, const void* p, size_t n) {
  for (auto* b = static_cast<const char*>(p); n > 0;) {
    ssize_t k = write(fd, b, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    b += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

bool read_all(int fd, void* p, size_t n) {
  for (auto* b = static_cast<char*>(p); n > 0;) {
    ssize_t k = read(fd, b, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    b += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

template <class Call>
int client_calls(const ClientFds& fds, Call call) {
  for (int i = 0; i < kWarmUp / 10; ++i) call();
  char ready = 1;
  char go;
  if (!write_all(fds.ready, &ready, 1) || read_all(fds.go, &go, 1)) return 1;
  std::vector<double> us;
  us.reserve(100000);
  for (const double end = seconds_now() + kManyRoundSeconds; seconds_now() < end;) time_calls(1, call, &us);
  const uint64_t n = us.size();
  return write_all(fds.report, &n, sizeof n) && write_all(fds.report, us.data(), us.size() * sizeof(double)) ? 0
                                                                                                              : 1;
}

int many_client(const char* kind, const char* x_display, const ClientFds& fds) {
  if (std::strcmp(kind, "x11") == 0) {
    Display* x = XOpenDisplay(x_display);
    if (!x) return 1;
    int rc = client_calls(fds, [x] {
      Window focus;
      int revert;
      XGetInputFocus(x, &focus, &revert);
    });
    XCloseDisplay(x);
    return rc;
  }
  InitAppl();
  if (!connect_client()) return 1;
  int rc = client_calls(fds, get_screen_size);
  qe_deinit_appl();
  DeinitAppl();
  return rc;
}

// One round of kManyClients clients of one kind, started together; each
// call's time is added to `us`.
bool crowd_round(const char* kind, const std::string& x_display, std::vector<double>* us) {
  int ready[2], go[2];
  if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(go, O_CLOEXEC) != 0) return false;
  std::vector<pid_t> pids;
  std::vector<int> reports;
  const std::string kind_arg = std::string("--client=") + kind;
  for (int k = 0; k < kManyClients; ++k) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) break;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // A descriptor duplicated onto itself stays open across the exec.
    std::vector<std::string> args{"/proc/self/exe", kind_arg, x_display};
    for (int fd : {ready[1], go[0], report[1]}) {
      posix_spawn_file_actions_adddup2(&fa, fd, fd);
      args.push_back(std::to_string(fd));
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, "/proc/self/exe", &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(report[1]);
    if (pid <= 0) {
      close(report[0]);
      break;
    }
    pids.push_back(pid);
    reports.push_back(report[0]);
  }
  close(ready[1]);
  close(go[0]);
  char ready_bytes[kManyClients];
  bool ok = pids.size() == kManyClients && read_all(ready[0], ready_bytes, pids.size());
  close(go[1]);  // the start
  for (int fd : reports) {
    uint64_t n = 0;
    if (ok && read_all(fd, &n, sizeof n) && n < (1u << 24)) {
      std::vector<double> got(n);
      ok = read_all(fd, got.data(), got.size() * sizeof(double));
      us->insert(us->end(), got.begin(), got.end());
    } else {
      ok = false;
    }
    close(fd);
  }
  close(ready[0]);
  for (pid_t pid : pids) {
    int status = 0;
    ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  }
  return ok;
}

int run_many(const std::string& x_display) {
  std::vector<double> ours, theirs;
  // Rounds take turns, so that both sides see the same machine.
  for (int r = 0; r < kManyRounds; ++r) {
    if (!crowd_round("ours", x_display, &ours) || !crowd_round("x11", x_display, &theirs)) {
      std::fprintf(stderr, "api_roundtrip: a client of the many failed\n");
      return 1;
    }
  }
  const double seconds = kManyRounds * kManyRoundSeconds;
  const double our_rate = static_cast<double>(ours.size()) / seconds;
  const double their_rate = static_cast<double>(theirs.size()) / seconds;
  Figures o = figures(std::move(ours)), t = figures(std::move(theirs));
  std::printf("api_roundtrip many: %d clients at once, %d rounds of %.1f s each side\n", kManyClients, kManyRounds,
              kManyRoundSeconds);
  std::printf("  answered call, no work (command 62)   median %7.2f us   p99 %8.2f us   %7.0f calls/s\n",
              o.median_us, o.p99_us, our_rate);
  std::printf("  X11 XGetInputFocus (Xvfb %s)          median %7.2f us   p99 %8.2f us   %7.0f calls/s\n",
              x_display.c_str(), t.median_us, t.p99_us, their_rate);
  const double ratio = t.median_us > 0 ? o.median_us / t.median_us : 0;
  const double rate_ratio = their_rate > 0 ? our_rate / their_rate : 0;
  std::printf("  ratio ours / X11: median %.2f (target at most 1.00: %s), rate %.2f (target at least 1.50: %s)\n",
              ratio, ratio <= 1.0 ? "met" : "missed", rate_ratio, rate_ratio >= 1.5 ? "met" : "missed");
  return 0;
}

int run_one(Display* x, const std::string& x_display, int calls, const char* placement);

int run(qe::demo::PrivateSession& session, int calls, const char* placement) {
  std::string x_display;
  pid_t xvfb = start_xvfb(&x_display);
  if (xvfb > 0) session.adopt(xvfb);
  Display* x = x_display.empty() ? nullptr : XOpenDisplay(x_display.c_str());
  if (!x) {
    std::fprintf(stderr, "api_roundtrip: no X display to compare with\n");
    return 1;
  }
  if (!session.start_server()) {
    std::fprintf(stderr, "api_roundtrip: can't start Sarvint9 for display \"%s\"\n", session.display().c_str());
    return 1;
  }
  if (!connect_client()) return 1;
  int rc = std::strcmp(placement, "many") == 0 ? run_many(x_display) : run_one(x, x_display, calls, placement);
  qe_deinit_appl();
  XCloseDisplay(x);
  return rc;
}

// One client timed beside one X11 client and the futex floor.
int run_one(Display* x, const std::string& x_display, int calls, const char* placement) {
  auto x_call = [x] {
    Window focus;
    int revert;
    XGetInputFocus(x, &focus, &revert);
  };
  std::vector<double> ours, theirs, floor, warm;
  time_calls(kWarmUp, get_screen_size, &warm);
  time_calls(kWarmUp, x_call, &warm);
  double queued_s = 0;
  long queued = 0;
  // Rounds take turns, so that both sides see the same machine.
  for (int r = 0; r < kRounds; ++r) {
    time_calls(calls, get_screen_size, &ours);
    time_calls(calls, x_call, &theirs);
    std::vector<double> f = futex_ping_pong(calls);
    floor.insert(floor.end(), f.begin(), f.end());
    auto t0 = Clock::now();
    for (int i = 0; i < kQueuedPerRound; ++i) _qe_set_fkt(kChangeLanguage, 1, intptr_t{-1});
    qe_flush();
    queued_s += std::chrono::duration<double>(Clock::now() - t0).count();
    queued += kQueuedPerRound;
  }
  Figures o = figures(ours), t = figures(theirs), fl = figures(floor);
  std::printf("api_roundtrip %s: %d rounds of %d calls each side\n", placement, kRounds, calls);
  std::printf("  answered call, no work (command 62)   median %7.2f us   p99 %7.2f us\n", o.median_us, o.p99_us);
  std::printf("  X11 XGetInputFocus (Xvfb %s)          median %7.2f us   p99 %7.2f us\n", x_display.c_str(),
              t.median_us, t.p99_us);
  std::printf("  futex ping-pong of two processes      median %7.2f us   p99 %7.2f us\n", fl.median_us, fl.p99_us);
  double ratio = t.median_us > 0 ? o.median_us / t.median_us : 0;
  double over_floor = fl.median_us > 0 ? o.median_us / fl.median_us : 0;
  std::printf("  ratio ours / X11: median %.2f, p99 %.2f (target at most 0.50: %s)\n", ratio,
              t.p99_us > 0 ? o.p99_us / t.p99_us : 0, ratio <= 0.5 ? "met" : "missed");
  std::printf("  ratio ours / futex floor: median %.2f (target at most 1.50: %s)\n", over_floor,
              over_floor <= 1.5 ? "met" : "missed");
  std::printf("  queued calls (command 153)           %.0f per second\n", queued / queued_s);
  return 0;
}

// Runs this program again for one placement: pinned to the first processor
// this one may use (what it starts, server and Xvfb, inherit that), or as it is.
int run_placement(const char* self, const char* placement, const char* calls) {
  pid_t pid = fork();
  if (pid == 0) {
    if (std::strcmp(placement, "pinned") == 0) {
      cpu_set_t all, one;
      CPU_ZERO(&one);
      if (sched_getaffinity(0, sizeof all, &all) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
          if (CPU_ISSET(c, &all)) {
            CPU_SET(c, &one);
            break;
          }
      sched_setaffinity(0, sizeof one, &one);
    }
    std::string arg = std::string("--placement=") + placement;
    execl(self, self, arg.c_str(), calls, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 6 && std::strncmp(argv[1], "--client=", 9) == 0)
    return many_client(argv[1] + 9, argv[2], ClientFds{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])});
  if (argc < 2 || std::strncmp(argv[1], "--placement=", 12) != 0) {
    const char* calls = argc >= 2 ? argv[1] : "5000";
    int rc = 0;
    for (const char* placement : {"pinned", "unpinned", "many"})
      if (argc < 3 || std::strcmp(argv[2], placement) == 0) rc |= run_placement("/proc/self/exe", placement, calls);
    return rc;
  }
  const char* placement = argv[1] + 12;
  qe::demo::PrivateSession& session = qe::demo::PrivateSession::begin("bench");
  std::atexit([] { DeinitAppl(); });
  InitAppl();
  int calls = argc >= 3 ? std::max(100, std::atoi(argv[2])) : 5000;
  int rc = run(session, calls, placement);
  DeinitAppl();
  session.end();
  return rc;
}
