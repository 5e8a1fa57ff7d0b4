#include "platform/clock.h"

#include <sched.h>
#include <time.h>

namespace qe::platform {

uint64_t ticks_us() {
  struct timespec ts;
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

uint32_t ticks_ms() { return static_cast<uint32_t>(ticks_us() / 1000u); }

bool Spin::step() {
  constexpr uint64_t kPauseUs = 2;
  now_ = ticks_us();
  if (now_ >= until_) return false;
  if (now_ - begun_ < kPauseUs) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
  } else {
    sched_yield();
  }
  return true;
}

void sleep_ms(int ms) {
  if (ms <= 0) return;
  struct timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace qe::platform
