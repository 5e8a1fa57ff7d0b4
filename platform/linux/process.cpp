#include "platform/process.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"

namespace qe::platform {
namespace {

// Reads the state letter and the start time from /proc/<pid>/stat.
bool read_stat(pid_t pid, char* state, uint64_t* start) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  char buf[1024];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  // The command name may hold blanks and parentheses: fields follow the last ')'.
  char* p = std::strrchr(buf, ')');
  if (!p || p[1] != ' ') return false;
  p += 2;
  *state = *p;
  // Field 3 is the state; the start time is field 22.
  for (int field = 3; field < 22; ++field) {
    p = std::strchr(p, ' ');
    if (!p) return false;
    ++p;
  }
  *start = std::strtoull(p, nullptr, 10);
  return true;
}

}  // namespace

uint64_t process_start_time(pid_t pid) {
  char state;
  uint64_t start;
  return pid > 0 && read_stat(pid, &state, &start) ? start : 0;
}

ProcessIdentity process_identity(pid_t pid) {
  uint64_t start = process_start_time(pid);
  return start ? ProcessIdentity{pid, start} : ProcessIdentity{};
}

bool identity_alive(const ProcessIdentity& id) {
  return id.pid > 0 && id.start != 0 && process_alive(id.pid, id.start);
}

bool identity_alive_lately(const ProcessIdentity& id) {
  static ProcessIdentity checked;
  static uint64_t checked_us = 0, probed_us = 0;
  uint64_t now = ticks_us();
  if (id == checked && now - checked_us < 200'000) {
    // A probe costs a system call: one that passed 2 ms ago still holds.
    if (now - probed_us < 2'000) return true;
    if (id.pid <= 0 || (kill(id.pid, 0) != 0 && errno != EPERM)) return false;
    probed_us = now;
    return true;
  }
  if (!identity_alive(id)) return false;
  checked = id;
  checked_us = probed_us = now;
  return true;
}

bool process_alive(pid_t pid, uint64_t start_time) {
  if (pid <= 0) return false;
  char state;
  uint64_t start;
  errno = 0;
  // Only a process /proc no longer shows is gone; a read that fails for want
  // of descriptors or memory must not end a live one's objects.
  if (!read_stat(pid, &state, &start)) return errno != 0 && errno != ENOENT && errno != ESRCH;
  if (state == 'Z' || state == 'X') return false;
  return start_time == 0 || start == start_time;
}

Terminate terminate_process(pid_t pid, uint64_t start_time, int grace_ms) {
  if (!process_alive(pid, start_time)) return Terminate::NoSuchProcess;
  if (kill(pid, SIGTERM) != 0) return errno == ESRCH ? Terminate::NoSuchProcess : Terminate::Failed;
  for (int waited = 0; waited < grace_ms; waited += 5) {
    if (!process_alive(pid, start_time)) return Terminate::Done;
    sleep_ms(5);
  }
  if (kill(pid, SIGKILL) != 0 && errno != ESRCH) return Terminate::Failed;
  return Terminate::Done;
}

namespace {
std::atomic<pid_t> g_own_pid{0};
}  // namespace

void return_free_memory() { malloc_trim(0); }

pid_t current_process_id() {
  pid_t pid = g_own_pid.load(std::memory_order_relaxed);
  if (pid == 0) {
    static const bool hooked = pthread_atfork(nullptr, nullptr, [] { g_own_pid.store(0); }) == 0;
    (void)hooked;
    pid = getpid();
    g_own_pid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

int64_t current_thread_id() { return static_cast<int64_t>(syscall(SYS_gettid)); }

}  // namespace qe::platform
