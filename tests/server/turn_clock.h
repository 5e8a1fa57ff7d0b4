// The clock the server's code reads in a test that runs it in this process
// (qe_get_ticks, qe_get_uticks): it moves on by the waiting loop's short
// sleep, 12 ms, at every turn of that loop and stands still in between, so
// what the code times counts turns, however loaded the machine is.
#pragma once
#include <cstdint>

#include "library/core/signals.h"
#include "platform/clock.h"

namespace qe::test {

class TurnClock {
 public:
  static constexpr uint64_t kTurnUs = 12'000;

  // Starts at the system's time.
  TurnClock() {
    const uint64_t now = platform::ticks_us();
    state() = {now, now};
    _qe_set_tick_source(&TurnClock::read);
  }
  ~TurnClock() { _qe_set_tick_source(nullptr); }
  TurnClock(const TurnClock&) = delete;
  TurnClock& operator=(const TurnClock&) = delete;

  // One turn of a waiting loop (the main loop's animation hook runs once a turn).
  static void turn() {
    State& s = state();
    s.now_us += kTurnUs;
    s.turned_us = platform::ticks_us();
  }

 private:
  // A loop that waits for time without turning still ends: this long after
  // the last turn the clock follows the system's.
  static constexpr uint64_t kStuckUs = 10'000'000;
  struct State {
    uint64_t now_us = 0, turned_us = 0;
  };
  static State& state() {
    static State s;
    return s;
  }
  static uint64_t read() {
    State& s = state();
    const uint64_t real = platform::ticks_us();
    if (real - s.turned_us > kStuckUs) {
      s.now_us += real - s.turned_us - kStuckUs;
      s.turned_us = real - kStuckUs;
    }
    return s.now_us;
  }
};

}  // namespace qe::test
