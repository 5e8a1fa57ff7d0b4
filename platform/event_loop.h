// The one loop of a process with a display: the message port, the display's
// descriptor and a timer descriptor for window timers, all in the port's wait.
// Windows' order holds: everything else first, timers next, Paint last.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/display.h"

namespace qe::platform {

class EventLoop {
 public:
  // Watches the display's and the timers' descriptors in the port's waits.
  explicit EventLoop(Display& display);
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  Display& display() { return display_; }

  // SetTimer: a Timer event for (w, id) every `ms` (at least 10) until
  // killed; setting it again restarts it. KillTimer: false when none ran.
  bool set_timer(WindowId w, uint32_t id, uint32_t ms);
  bool kill_timer(WindowId w, uint32_t id);

  // Delivers what is pending, Paints last, then presents all damage. True
  // when something other than a Paint was delivered, so that a wait ends.
  // Re-entrant: a sink may wait again.
  bool pump(EventSink& sink);

  // Waits at most timeout_ms (-1: no limit) for a round that delivers
  // something; port messages come as PortMessage events, after the display's
  // other events and before its Paints. The number of events delivered, 0 on
  // timeout, -1 when the port fails.
  int wait(int timeout_ms, EventSink& sink);

 private:
  struct Timer {
    WindowId window;
    uint32_t id;
    uint32_t interval_ms;
    uint64_t due_ms;
  };
  int deliver_timers(EventSink& sink);
  bool timer_due() const;
  void arm();

  Display& display_;
  int timer_fd_ = -1;
  std::vector<Timer> timers_;
};

}  // namespace qe::platform
