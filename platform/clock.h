// Monotonic clocks and sleeping.
#pragma once
#include <cstdint>

namespace qe::platform {

// Milliseconds since boot; wraps after 49.7 days, compare with unsigned subtraction.
uint32_t ticks_ms();
// Microseconds since boot.
uint64_t ticks_us();
void sleep_ms(int ms);

// A bounded busy wait before a sleep. It pauses at first, then yields, so that
// the process it waits for can run on the same processor when all are busy.
class Spin {
 public:
  explicit Spin(uint64_t until_us) : begun_(ticks_us()), until_(until_us), now_(begun_) {}
  // One step; false once the time is up.
  bool step();
  uint64_t now() const { return now_; }

 private:
  uint64_t begun_, until_, now_;
};

}  // namespace qe::platform
