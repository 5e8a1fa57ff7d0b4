// Monotonic clocks and sleeping.
#pragma once
#include <cstdint>

namespace qe::platform {

// Milliseconds since boot; wraps after 49.7 days, compare with unsigned subtraction.
uint32_t ticks_ms();
// Microseconds since boot.
uint64_t ticks_us();
void sleep_ms(int ms);

}  // namespace qe::platform
