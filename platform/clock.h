// Monotonic clocks and sleeping.
#pragma once
#include <cstdint>
#include <string>

namespace qe::platform {

// Milliseconds since boot; wraps after 49.7 days, compare with unsigned subtraction.
uint32_t ticks_ms();
// Microseconds since boot.
uint64_t ticks_us();
void sleep_ms(int ms);

// A local calendar time, month 1..12.
struct LocalTime {
  int year, month, day, hour, minute, second;
};

// Sets the system clock to a local time. A date that does not exist is refused
// before anything is asked. The clock is set directly when the process may do so,
// else through systemd's time service ("timedatectl set-time"), whose own rights
// decide; the program never gains privileges. False with the reason in *why.
bool set_local_time(const LocalTime& t, std::string* why);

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
