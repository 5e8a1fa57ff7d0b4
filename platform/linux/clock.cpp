#include "platform/clock.h"

#include <time.h>

namespace qe::platform {

uint64_t ticks_us() {
  struct timespec ts;
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

uint32_t ticks_ms() { return static_cast<uint32_t>(ticks_us() / 1000u); }

void sleep_ms(int ms) {
  if (ms <= 0) return;
  struct timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace qe::platform
