// Stand-in until signals exist: plain sleeping.
#include "signals.h"

#include "platform/clock.h"

extern "C" {

QE_API int tsleep(uint32_t n) {
  if (n == 0) return -1;
  int ms = (n & 0x80000000u) ? static_cast<int>(n & 0x7fffffffu) * 4 : static_cast<int>(n) * 10;
  qe::platform::sleep_ms(n == 1 ? 1 : ms);
  return 0;
}

QE_API uint32_t qe_get_ticks(void) { return qe::platform::ticks_ms(); }
}
