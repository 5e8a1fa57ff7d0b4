// Events from the server to a client: post_task_event in this process (a
// server area of its own), qe_event in a client process. Prints the events
// per second of a stream and the delay from post to read of single events,
// beside the answered call (command 62) of the same run.
//
//   bench_server_events [stream events] [single events]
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
#include <thread>
#include <vector>

#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/transport/transport.h"
#include "server/core/api_area_server.h"
#include "server/core/command_table.h"
#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/server.h"
#include "platform/futex.h"
#include "platform/named_mutex.h"

extern char** environ;

namespace {

constexpr int32_t kEnd = 999;
constexpr int32_t kSingle = 2;
constexpr int32_t kScreenSize = 62;

// The least a wake-up of a sleeping process costs on this machine: a
// process that slept 2 ms on a futex word is woken by this one; the delays
// from the wake to its return, in microseconds.
std::vector<uint32_t> idle_wake_floor(int n) {
  auto* w = static_cast<uint32_t*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (w == MAP_FAILED) return {};
  uint32_t* word = w;
  uint32_t* stamp = w + 1;
  uint32_t* delays = w + 2;
  n = std::min(n, 1000);
  *word = 0;
  pid_t sleeper = fork();
  if (sleeper == 0) {
    for (int i = 0; i < n; ++i) {
      while (__atomic_load_n(word, __ATOMIC_ACQUIRE) == static_cast<uint32_t>(i))
        qe::platform::futex_wait(word, static_cast<uint32_t>(i), -1);
      delays[i] = qe_get_uticks() - __atomic_load_n(stamp, __ATOMIC_ACQUIRE);
    }
    _exit(0);
  }
  for (int i = 0; i < n; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(2000));
    __atomic_store_n(stamp, qe_get_uticks(), __ATOMIC_RELEASE);
    __atomic_store_n(word, static_cast<uint32_t>(i + 1), __ATOMIC_RELEASE);
    qe::platform::futex_wake(word);
  }
  waitpid(sleeper, nullptr, 0);
  std::vector<uint32_t> out(delays, delays + n);
  munmap(w, 4096);
  std::sort(out.begin(), out.end());
  return out;
}

// The client: reads until event 999; prints its figures.
int reader() {
  char name[] = "BenchReader";
  char* argv[] = {name, nullptr};
  if (qe_init_appl(1, argv) < 1) return 2;
  // The answered call of the same run, to set the delays beside.
  std::vector<uint32_t> calls;
  for (int i = 0; i < 2000; ++i) {
    uint32_t t0 = qe_get_uticks();
    if (_qe_set_fkt(kScreenSize, 2, intptr_t{_qe_server_data(0)}, intptr_t{_qe_server_data(1)}) == QE_FAILURE) break;
    calls.push_back(qe_get_uticks() - t0);
  }
  std::sort(calls.begin(), calls.end());
  std::vector<uint32_t> delays;
  uint32_t first = 0, last = 0;
  int stream = 0;
  for (;;) {
    int code = qe_event();
    uint32_t now = qe_get_uticks();
    if (code == kEnd) break;
    Qe_event e;
    qe_get_event_info(&e);
    if (code == kSingle) {
      delays.push_back(now - static_cast<uint32_t>(e.button));
    } else {
      if (stream++ == 0) first = now;
      last = now;
    }
  }
  std::sort(delays.begin(), delays.end());
  std::vector<uint32_t> floor = idle_wake_floor(static_cast<int>(std::max<size_t>(delays.size(), 100)));
  double secs = (last - first) / 1e6;
  std::printf("stream: %d events in %.3f s = %.0f events/s\n", stream, secs, secs > 0 ? (stream - 1) / secs : 0.0);
  if (!delays.empty())
    std::printf("post to read: median %u us, p99 %u us, max %u us (%zu events)\n", delays[delays.size() / 2],
                delays[delays.size() * 99 / 100], delays.back(), delays.size());
  if (!calls.empty())
    std::printf("answered call (command 62): median %u us, p99 %u us (%zu calls)\n", calls[calls.size() / 2],
                calls[calls.size() * 99 / 100], calls.size());
  if (!floor.empty())
    std::printf("futex wake of a process asleep 2 ms (floor): median %u us, p99 %u us\n", floor[floor.size() / 2],
                floor[floor.size() * 99 / 100]);
  if (!delays.empty() && !calls.empty()) {
    const uint32_t median = delays[delays.size() / 2], p99 = delays[delays.size() * 99 / 100];
    std::printf("  median delay at most the answered call: %s; p99 at most 4 x its median: %s\n",
                median <= calls[calls.size() / 2] ? "met" : "missed", p99 <= 4 * median ? "met" : "missed");
  }
  // Written before the deinit: the last client's deinit ends the server,
  // which is this bench's parent.
  std::fflush(stdout);
  qe_deinit_appl();
  return 0;
}

int32_t find_reader() {
  qe::ServerArea& a = qe::server_area();
  for (int32_t i = 1; i < a.tasks(); ++i)
    if (a.entry(i)->pid != -1 && qe::entry_name_is(*a.entry(i), "BenchReader") &&
        a.entry(i)->version == QE_VERSION)
      return i;
  return -1;
}

// Whether the reader waits in qe_event: its first header says so (status 0)
// and no request of it is in the server's hands.
bool reader_waits(int32_t task) {
  qe::ServerArea& a = qe::server_area();
  return __atomic_load_n(&a.module(task)->header.status, __ATOMIC_ACQUIRE) == 0 &&
         __atomic_load_n(&a.busy()[task], __ATOMIC_ACQUIRE) == 0;
}

void pause_us(long us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

// The server's part while the reader makes its calls: the real main loop,
// until the reader waits for events (a request between two calls also shows
// status 0 for a moment, but not a millisecond later, as it waits for this
// process then).
void serve_until_reader_waits(int32_t task) {
  for (;;) {
    qe::main_loop_pass();
    if (!reader_waits(task)) continue;
    pause_us(1000);
    if (reader_waits(task)) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--reader") == 0) return reader();
  int stream = argc > 1 ? std::atoi(argv[1]) : 200000;
  int single = argc > 2 ? std::atoi(argv[2]) : 500;
  std::string ns = "bench_events" + std::to_string(getpid());
  setenv("QE_NAMESPACE", ns.c_str(), 1);
  setenv("QEDISPLAY", "home", 1);
  qe::server_state().task_slots = 8;
  qe::server_state().event_entries = 100;
  char server_name[] = "Sarvint9";
  char* server_argv[] = {server_name, nullptr};
  // The display mutex a real server creates first: without it every fifo
  // access would look for it again.
  auto mutex = qe::platform::NamedMutex::create(std::to_string(getpid()));
  qe::create_api_area(1, server_argv);
  qe::init_api_table();
  *qe::server_area().ready_word() = 1;

  char self[] = "/proc/self/exe";
  char flag[] = "--reader";
  char* child_argv[] = {self, flag, nullptr};
  pid_t child = -1;
  if (posix_spawn(&child, self, nullptr, nullptr, child_argv, environ) != 0) return 1;
  int32_t task = -1;
  for (int i = 0; i < 5000 && (task = find_reader()) < 0; ++i) qe::wait_for_event(-1);
  if (task < 0) return 1;

  serve_until_reader_waits(task);
  // A stream: every event as fast as the queue takes it; a full queue is
  // tried again a moment later.
  for (int i = 0; i < stream; ++i)
    while (qe::post_task_event(task, 0, 1, i, -1, -1, -1, -1, -1, -1, 0) == -1) pause_us(20);
  // Single events: each posted once the reader has slept a while again.
  for (int i = 0; i < single; ++i) {
    while (!reader_waits(task)) pause_us(100);
    pause_us(2000);
    qe::post_task_event(task, 0, kSingle, static_cast<int32_t>(qe_get_uticks()), -1, -1, -1, -1, -1, -1, 0);
  }
  while (qe::post_task_event(task, 0, kEnd, 0, -1, -1, -1, -1, -1, -1, 0) == -1) pause_us(100);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) != child) qe::wait_for_event(-1);
  qe::server_area().detach();
  qe_free_shared_memory("qeapi");
  mutex.reset();
  qe::platform::NamedMutex::remove(std::to_string(getpid()));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
