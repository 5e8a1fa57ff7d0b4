// Events from the server to a client: post_task_event in this process (a
// server area of its own), qe_event in a client process. Prints the events
// per second of a stream and the delay from post to read of single events,
// beside the answered call (command 62) of the same run and beside the wake-up
// of an idle process (the floor), taken in turns with the single events.
//
//   bench_server_events [stream events] [single events]
#include <poll.h>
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
// process that sleeps on a futex word, woken by this one after 2 ms, in turns
// with the single events, so that both see the same machine. The sleeper
// writes the delay from the wake to its return, in microseconds.
class IdleWakeFloor {
 public:
  static constexpr int kMax = 1000;

  bool start() {
    page_ = static_cast<uint32_t*>(mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (page_ == MAP_FAILED) return false;
    page_[kWord] = 0;
    sleeper_ = fork();
    if (sleeper_ == 0) {
      for (uint32_t i = 0; i < kMax; ++i) {
        uint32_t v;
        while ((v = __atomic_load_n(&page_[kWord], __ATOMIC_ACQUIRE)) == i)
          qe::platform::futex_wait(&page_[kWord], i, -1);
        if (v == kStop) break;
        page_[kDelays + i] = qe_get_uticks() - __atomic_load_n(&page_[kStamp], __ATOMIC_ACQUIRE);
      }
      _exit(0);
    }
    return sleeper_ > 0;
  }

  // One sample: 2 ms for the sleeper to settle, then the wake.
  void sample() {
    if (taken_ >= kMax) return;
    std::this_thread::sleep_for(std::chrono::microseconds(2000));
    __atomic_store_n(&page_[kStamp], qe_get_uticks(), __ATOMIC_RELEASE);
    __atomic_store_n(&page_[kWord], static_cast<uint32_t>(++taken_), __ATOMIC_RELEASE);
    qe::platform::futex_wake(&page_[kWord]);
  }

  // Ends the sleeper; the delays, sorted.
  std::vector<uint32_t> finish() {
    __atomic_store_n(&page_[kWord], kStop, __ATOMIC_RELEASE);
    qe::platform::futex_wake(&page_[kWord]);
    waitpid(sleeper_, nullptr, 0);
    std::vector<uint32_t> out(page_ + kDelays, page_ + kDelays + taken_);
    munmap(page_, 8192);
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  static constexpr uint32_t kStop = UINT32_MAX;
  static constexpr int kWord = 0, kStamp = 1, kDelays = 16;
  uint32_t* page_ = nullptr;
  pid_t sleeper_ = -1;
  int taken_ = 0;
};

// The client: reads until event 999; prints its figures.
int reader(int figures_fd) {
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
  double secs = (last - first) / 1e6;
  std::printf("stream: %d events in %.3f s = %.0f events/s\n", stream, secs, secs > 0 ? (stream - 1) / secs : 0.0);
  if (!delays.empty()) {
    const uint32_t sent[2] = {delays[delays.size() / 2], delays[delays.size() * 99 / 100]};
    if (write(figures_fd, sent, sizeof sent) != static_cast<ssize_t>(sizeof sent)) std::perror("figures");
  }
  close(figures_fd);
  if (!delays.empty())
    std::printf("post to read: median %u us, p99 %u us, max %u us (%zu events)\n", delays[delays.size() / 2],
                delays[delays.size() * 99 / 100], delays.back(), delays.size());
  if (!calls.empty())
    std::printf("answered call (command 62): median %u us, p99 %u us (%zu calls)\n", calls[calls.size() / 2],
                calls[calls.size() * 99 / 100], calls.size());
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
  if (argc > 2 && std::strcmp(argv[1], "--reader") == 0) return reader(std::atoi(argv[2]));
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
  // The reader sends its median and p99 delay back through a pipe.
  int figures[2];
  if (pipe(figures) != 0) return 1;
  char flag[] = "--reader";
  std::string fd = std::to_string(figures[1]);
  char* child_argv[] = {self, flag, fd.data(), nullptr};
  pid_t child = -1;
  if (posix_spawn(&child, self, nullptr, nullptr, child_argv, environ) != 0) return 1;
  close(figures[1]);
  int32_t task = -1;
  for (int i = 0; i < 5000 && (task = find_reader()) < 0; ++i) qe::wait_for_event(-1);
  if (task < 0) return 1;

  serve_until_reader_waits(task);
  // A stream: every event as fast as the queue takes it; a full queue is
  // tried again a moment later.
  for (int i = 0; i < stream; ++i)
    while (qe::post_task_event(task, 0, 1, i, -1, -1, -1, -1, -1, -1, 0) == -1) pause_us(20);
  // Single events: each posted once the reader has slept a while again,
  // in turns with a wake-up of the floor's sleeper.
  IdleWakeFloor floor;
  const bool with_floor = floor.start();
  std::vector<uint32_t> posting;  // the server's own part: the post, its wake included
  for (int i = 0; i < single; ++i) {
    if (with_floor) floor.sample();
    while (!reader_waits(task)) pause_us(100);
    pause_us(2000);
    const uint32_t t0 = qe_get_uticks();
    qe::post_task_event(task, 0, kSingle, static_cast<int32_t>(t0), -1, -1, -1, -1, -1, -1, 0);
    posting.push_back(qe_get_uticks() - t0);
  }
  while (qe::post_task_event(task, 0, kEnd, 0, -1, -1, -1, -1, -1, -1, 0) == -1) pause_us(100);
  // The reader's figures come before its deinit, which ends this server.
  pollfd sent{figures[0], POLLIN, 0};
  while (poll(&sent, 1, 0) == 0) qe::wait_for_event(-1);
  std::vector<uint32_t> wakes = with_floor ? floor.finish() : std::vector<uint32_t>{};
  uint32_t delay[2] = {};
  const bool have_delay = read(figures[0], delay, sizeof delay) == static_cast<ssize_t>(sizeof delay);
  close(figures[0]);
  if (!wakes.empty()) {
    const uint32_t floor_median = wakes[wakes.size() / 2];
    std::printf("futex wake of a process asleep 2 ms (floor, in turns with the single events): median %u us, p99 %u us\n",
                floor_median, wakes[wakes.size() * 99 / 100]);
    if (have_delay && floor_median > 0) {
      const double ratio = static_cast<double>(delay[0]) / floor_median;
      std::printf("  post to read / floor: median %.2f (target at most 1.20: %s), p99 %u us\n", ratio,
                  ratio <= 1.2 ? "met" : "missed", delay[1]);
    }
    std::fflush(stdout);
  }
  if (!posting.empty()) {
    std::sort(posting.begin(), posting.end());
    std::printf("  of it in post_task_event (queue write and wake): median %u us, p99 %u us\n",
                posting[posting.size() / 2], posting[posting.size() * 99 / 100]);
    std::fflush(stdout);
  }
  int status = 0;
  while (waitpid(child, &status, WNOHANG) != child) qe::wait_for_event(-1);
  qe::server_area().detach();
  qe_free_shared_memory("qeapi");
  mutex.reset();
  qe::platform::NamedMutex::remove(std::to_string(getpid()));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
