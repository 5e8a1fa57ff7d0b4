// Monotonic clocks and sleeping.
#pragma once
#include <cstdint>

namespace qe::platform {

// Milliseconds since boot; wraps after 49.7 days, compare with unsigned subtraction.
uint32_t ticks_ms();
// Microseconds since boot.
uint64_t ticks_us();
void sleep_ms(int ms);

// One step of a busy wait: tells the processor that the loop spins.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  __asm__ __volatile__("yield");
#endif
}

}  // namespace qe::platform
