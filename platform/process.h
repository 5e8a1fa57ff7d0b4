// Processes: liveness, identity across pid reuse, termination.
#pragma once
#include <sys/types.h>

#include <cstdint>

namespace qe::platform {

// Start time of `pid` in clock ticks since boot (from /proc), 0 when it does not
// exist. With the pid it names one process for good.
uint64_t process_start_time(pid_t pid);

// True while `pid` runs; a zombie counts as dead. With a start time, also
// checks that the pid still names that same process.
bool process_alive(pid_t pid, uint64_t start_time = 0);

// One process for good: its pid and its full 64-bit start time. A 32-bit
// millisecond tick cannot stand in for the start time (it wraps after 49.7 days).
struct ProcessIdentity {
  pid_t pid = 0;
  uint64_t start = 0;
  bool operator==(const ProcessIdentity&) const = default;
};
// The identity of `pid` now; {0, 0} when there is no such process.
ProcessIdentity process_identity(pid_t pid);
// True while that very process runs (not a zombie, not a later owner of the pid).
bool identity_alive(const ProcessIdentity& id);
// The same for waits that look many times a second: /proc is read at most
// every 200 ms for the same identity, in between the pid is only probed
// (which a zombie or a reused pid would pass, for those 200 ms at most), and
// a probe that passed holds for 2 ms.
bool identity_alive_lately(const ProcessIdentity& id);

enum class Terminate { Done, NoSuchProcess, Failed };

// SIGTERM, then SIGKILL after grace_ms when the process is still there.
// With a start time, a pid that now names another process is left alone.
Terminate terminate_process(pid_t pid, uint64_t start_time = 0, int grace_ms = 200);

// The own process id. It is asked of the kernel once, and again in a forked
// child: getpid is a system call, a costly one on some virtual machines, and
// every message and lock asks for it.
pid_t current_process_id();

// Id of the calling thread.
int64_t current_thread_id();

// Hands the heap's free pages back to the system. A process that runs for
// months calls it when a big user of memory has gone: the C library keeps
// them otherwise, and the resident size grows in steps that never come back.
void return_free_memory();

}  // namespace qe::platform
