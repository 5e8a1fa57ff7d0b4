// An API call through the real library and a real Sarvint9, beside an X11 round
// trip (XGetInputFocus against an Xvfb the bench starts) in the same run:
// median and p99 of an answered call that does no work (the screen-size
// query, command 62: two reply words), their ratio, and the rate of queued
// calls (command 153 with -1, which keeps the language in force).
//
//   bench_api_roundtrip [calls per round]
//
// The X11 header is included here only: the bench measures X11 itself.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/connection/cmdline.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/transport/transport.h"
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

int32_t get_screen_size() {
  return _qe_set_fkt(kGetScreenSize, 2, intptr_t{_qe_server_data(0)}, intptr_t{_qe_server_data(1)});
}

int run(qe::demo::PrivateSession& session, int calls) {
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
  std::vector<double> ours, theirs, warm;
  time_calls(kWarmUp, get_screen_size, &warm);
  time_calls(kWarmUp, x_call, &warm);
  double queued_s = 0;
  long queued = 0;
  // Rounds take turns, so that both sides see the same machine.
  for (int r = 0; r < kRounds; ++r) {
    time_calls(calls, get_screen_size, &ours);
    time_calls(calls, x_call, &theirs);
    auto t0 = Clock::now();
    for (int i = 0; i < kQueuedPerRound; ++i) _qe_set_fkt(kChangeLanguage, 1, intptr_t{-1});
    qe_flush();
    queued_s += std::chrono::duration<double>(Clock::now() - t0).count();
    queued += kQueuedPerRound;
  }
  qe_deinit_appl();
  XCloseDisplay(x);

  Figures o = figures(ours), t = figures(theirs);
  std::printf("api_roundtrip: %d rounds of %d calls each side\n", kRounds, calls);
  std::printf("  answered call, no work (command 62)   median %7.2f us   p99 %7.2f us\n", o.median_us, o.p99_us);
  std::printf("  X11 XGetInputFocus (Xvfb %s)          median %7.2f us   p99 %7.2f us\n", x_display.c_str(),
              t.median_us, t.p99_us);
  double ratio = t.median_us > 0 ? o.median_us / t.median_us : 0;
  std::printf("  ratio ours / X11: median %.2f, p99 %.2f (target at most 0.50: %s)\n", ratio,
              t.p99_us > 0 ? o.p99_us / t.p99_us : 0, ratio <= 0.5 ? "met" : "missed");
  std::printf("  queued calls (command 153)           %.0f per second\n", queued / queued_s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qe::demo::PrivateSession& session = qe::demo::PrivateSession::begin("bench");
  std::atexit([] { DeinitAppl(); });
  InitAppl();
  int calls = argc >= 2 ? std::max(100, std::atoi(argv[1])) : 5000;
  int rc = run(session, calls);
  DeinitAppl();
  session.end();
  return rc;
}
