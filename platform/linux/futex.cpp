#include "platform/futex.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "platform/clock.h"

namespace qe::platform {

void futex_wait(const uint32_t* word, uint32_t expected, int timeout_ms) {
  timespec ts{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1'000'000};
  // Not FUTEX_PRIVATE: the word lies in memory other processes map.
  syscall(SYS_futex, word, FUTEX_WAIT, expected, timeout_ms < 0 ? nullptr : &ts, nullptr, 0);
}

void futex_wake(uint32_t* word) { syscall(SYS_futex, word, FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0); }

namespace {

// The one processor a process may run on, -1 when it may run on several.
int only_cpu(pid_t pid) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(pid, sizeof set, &set) != 0 || CPU_COUNT(&set) != 1) return -1;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) return c;
  return -1;
}

}  // namespace

bool peer_runs_beside(pid_t peer) {
  static pid_t last_peer = 0;
  static uint64_t looked_us = 0;
  static bool beside = true;
  uint64_t now = ticks_us();
  if (peer == last_peer && now - looked_us < 1'000'000) return beside;
  last_peer = peer;
  looked_us = now;
  if (sysconf(_SC_NPROCESSORS_ONLN) <= 1) {
    beside = false;
  } else {
    int own = only_cpu(0);
    beside = own < 0 || own != only_cpu(peer);
  }
  return beside;
}

}  // namespace qe::platform
