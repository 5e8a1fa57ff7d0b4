// The server's main loop and its waits.
#pragma once
#include <cstdint>

namespace qe {

// One pass of the main loop.
void main_loop_pass();
// Never returns.
[[noreturn]] void main_loop();

// True while a client request or registration waits in its fifo.
bool requests_waiting();

// n > 0: wait n ms in short waits; -1: one short wait that may serve one
// request; -2: one short wait that serves nothing; 0: no sleep.
void wait_for_event(int32_t n);
// A wait of microseconds / 1000 ms (at least 1) with the same message handling;
// 0 when the time ran out, else the milliseconds that passed.
int sleep_pumping(uint32_t microseconds);

// Duties of other parts that the loop runs on their clocks; null = nothing yet.
struct MainLoopHooks {
  void (*pending_press)() = nullptr;      // pointer resting 200 ms: event -84
  void (*animate)() = nullptr;            // due animations
  void (*caret_and_tooltip)() = nullptr;  // every 50 ms
  void (*supervise)() = nullptr;          // every 100 ms
  void (*delayed_redraws)() = nullptr;    // redraws older than 500 ms
  int (*poll_input)() = nullptr;          // nonzero when pointer or key input came
  void (*web_display)() = nullptr;        // browsers: connections, requests, frames
};
MainLoopHooks& main_loop_hooks();

}  // namespace qe
