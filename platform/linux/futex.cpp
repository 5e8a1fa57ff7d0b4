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

int current_cpu() { return sched_getcpu(); }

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
  // A few peers at a time (a server answers several clients), each looked up
  // again after a second; the processor count too.
  struct Seen {
    pid_t pid = 0;
    uint64_t us = 0;
    bool beside = true;
  };
  static Seen seen[8];
  static long online = 0;
  static uint64_t online_us = 0;
  const uint64_t now = ticks_us();
  if (online == 0 || now - online_us >= 1'000'000) {
    online = sysconf(_SC_NPROCESSORS_ONLN);
    online_us = now;
  }
  if (online <= 1) return false;
  Seen* slot = &seen[0];
  for (Seen& s : seen) {
    if (s.pid == peer && now - s.us < 1'000'000) return s.beside;
    if (s.us < slot->us) slot = &s;
  }
  int own = only_cpu(0);
  *slot = Seen{peer, now, own < 0 || own != only_cpu(peer)};
  return slot->beside;
}

}  // namespace qe::platform
