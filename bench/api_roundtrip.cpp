// An API call through the real library and a real Sarvint9, beside an X11 round
// trip (XGetInputFocus against an Xvfb the bench starts) and beside two
// processes passing a word back and forth through a futex (the least a
// wake-up of another process costs: the floor), in the same run: median and
// p99 of an answered call that does no work (the screen-size query, command
// 62: two reply words), the ratios, and the rate of queued calls (command 153
// with -1, which keeps the language in force). Each figure is taken twice:
// with client, server and Xvfb pinned to one processor, and unpinned.
//
//   bench_api_roundtrip [calls per round]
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
  char* argv[QE_MAX_ARGS];
  int argc = cmdToArgv("", argv);
  if (qe_init_appl(argc, argv) < 1) return 1;
  if (get_screen_size() != 32) {
    std::fprintf(stderr, "api_roundtrip: the screen-size query failed\n");
    return 1;
  }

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
  qe_deinit_appl();
  XCloseDisplay(x);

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
  if (argc < 2 || std::strncmp(argv[1], "--placement=", 12) != 0) {
    const char* calls = argc >= 2 ? argv[1] : "5000";
    int rc = run_placement("/proc/self/exe", "pinned", calls);
    return run_placement("/proc/self/exe", "unpinned", calls) | rc;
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
