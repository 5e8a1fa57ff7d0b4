#include "answer_wakes.h"

#include <array>
#include <atomic>
#include <system_error>
#include <thread>

#include "platform/clock.h"
#include "platform/futex.h"

namespace qe {
namespace {

// A thread that is behind by this many (it may have lost its processor, or
// wakes slower than the loop answers) gets no more: the loop wakes by itself
// meanwhile, so that no answer waits on a thread that does not run.
constexpr uint32_t kRing = 4;
// After its last wake-up the thread looks for more this long before it
// sleeps: within a burst it stays awake, and handing over costs no system call.
constexpr uint64_t kLingerUs = 200;
constexpr uint32_t kRunning = 0;
constexpr uint32_t kAsleep = 1;

// Filled by the request loop only, emptied by the waking thread only. The
// counters sit on lines of their own, as each side writes one of them.
struct Waker {
  std::array<std::atomic<uint32_t*>, kRing> ring{};
  alignas(64) std::atomic<uint32_t> head{0};
  alignas(64) std::atomic<uint32_t> tail{0};
  alignas(64) uint32_t state = kRunning;  // the thread sleeps on it
  bool started = false;
  bool unavailable = false;  // no thread could be made: the loop wakes by itself
};

// Never freed: the thread runs until the process ends.
Waker& waker() {
  static auto* w = new Waker;
  return *w;
}

std::atomic_ref<uint32_t> state_of(Waker& w) { return std::atomic_ref<uint32_t>(w.state); }

bool something_queued(const Waker& w) {
  return w.tail.load(std::memory_order_relaxed) != w.head.load(std::memory_order_seq_cst);
}

void run_waker(Waker* w) {
  for (;;) {
    const uint32_t t = w->tail.load(std::memory_order_relaxed);
    if (t != w->head.load(std::memory_order_acquire)) {
      uint32_t* word = w->ring[t % kRing].load(std::memory_order_relaxed);
      w->tail.store(t + 1, std::memory_order_release);
      platform::futex_wake(word);
      continue;
    }
    platform::Spin spin(platform::ticks_us() + kLingerUs);
    bool more = false;
    while (!more && spin.step()) more = something_queued(*w);
    if (more) continue;
    // Said before the last look: the loop, which queues before it reads the
    // state, either sees it and wakes the thread or is seen here.
    state_of(*w).store(kAsleep, std::memory_order_seq_cst);
    if (!something_queued(*w)) platform::futex_wait(&w->state, kAsleep, -1);
    state_of(*w).store(kRunning, std::memory_order_seq_cst);
  }
}

bool ready(Waker& w) {
  if (w.started) return true;
  if (w.unavailable) return false;
  try {
    std::thread(run_waker, &w).detach();
  } catch (const std::system_error&) {
    w.unavailable = true;
    return false;
  }
  w.started = true;
  return true;
}

}  // namespace

void wake_answer(uint32_t* word, bool more_waiting) {
  Waker& w = waker();
  // A thread still awake from a burst takes the wake-up for nothing.
  const bool awake = w.started && state_of(w).load(std::memory_order_relaxed) == kRunning;
  if (!(more_waiting || awake) || !ready(w)) {
    platform::futex_wake(word);
    return;
  }
  const uint32_t h = w.head.load(std::memory_order_relaxed);
  if (h - w.tail.load(std::memory_order_acquire) >= kRing) {
    platform::futex_wake(word);
    return;
  }
  w.ring[h % kRing].store(word, std::memory_order_relaxed);
  w.head.store(h + 1, std::memory_order_seq_cst);
  if (state_of(w).exchange(kRunning, std::memory_order_seq_cst) == kAsleep) platform::futex_wake(&w.state);
}

}  // namespace qe
