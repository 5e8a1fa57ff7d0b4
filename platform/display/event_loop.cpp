// The event loop over the port's wait.
#include "platform/event_loop.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/clock.h"

namespace qe::platform {
namespace {

uint64_t now_ms() { return ticks_us() / 1000; }

// USER_TIMER_MINIMUM: shorter timers would only spin the loop.
constexpr uint32_t kMinTimerMs = 10;

}  // namespace

EventLoop::EventLoop(Display& display) : display_(display) {
  port_open();
  timer_fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (display_.fd() >= 0) watch_fd(display_.fd());
  if (timer_fd_ >= 0) watch_fd(timer_fd_);
}

EventLoop::~EventLoop() {
  if (display_.fd() >= 0) unwatch_fd(display_.fd());
  if (timer_fd_ >= 0) {
    unwatch_fd(timer_fd_);
    close(timer_fd_);
  }
}

bool EventLoop::set_timer(WindowId w, uint32_t id, uint32_t ms) {
  ms = std::clamp<uint32_t>(ms, kMinTimerMs, INT32_MAX);
  kill_timer(w, id);
  timers_.push_back({w, id, ms, now_ms() + ms});
  arm();
  return true;
}

bool EventLoop::kill_timer(WindowId w, uint32_t id) {
  const size_t before = timers_.size();
  std::erase_if(timers_, [&](const Timer& t) { return t.window == w && t.id == id; });
  arm();
  return timers_.size() != before;
}

// Sets the timer descriptor to the nearest due time (disarmed without timers).
void EventLoop::arm() {
  if (timer_fd_ < 0) return;
  itimerspec when{};
  if (!timers_.empty()) {
    uint64_t due = UINT64_MAX;
    for (const Timer& t : timers_) due = std::min(due, t.due_ms);
    const uint64_t now = now_ms();
    const uint64_t in = due > now ? due - now : 1;  // 0 would disarm
    when.it_value.tv_sec = time_t(in / 1000);
    when.it_value.tv_nsec = long(in % 1000) * 1000000;
  }
  timerfd_settime(timer_fd_, 0, &when, nullptr);
}

bool EventLoop::timer_due() const {
  const uint64_t now = now_ms();
  for (const Timer& t : timers_)
    if (t.due_ms <= now) return true;
  return false;
}

int EventLoop::deliver_timers(EventSink& sink) {
  uint64_t expirations;
  (void)!read(timer_fd_, &expirations, sizeof expirations);
  std::vector<Event> due;
  const uint64_t now = now_ms();
  for (Timer& t : timers_) {
    if (t.due_ms > now) continue;
    // A late loop gets one event, not a burst (WM_TIMER coalesces too).
    t.due_ms = now + t.interval_ms;
    Event e;
    e.type = EventType::Timer;
    e.window = t.window;
    e.timer = t.id;
    due.push_back(e);
  }
  arm();
  for (const Event& e : due) sink.on_event(e);
  return int(due.size());
}

bool EventLoop::pump(EventSink& sink) {
  int others = display_.deliver_events(sink);
  others += deliver_timers(sink);
  display_.deliver_paints(sink);
  display_.flush();
  return others > 0;
}

int EventLoop::wait(int timeout_ms, EventSink& sink) {
  const uint64_t deadline = timeout_ms < 0 ? UINT64_MAX : now_ms() + uint64_t(timeout_ms);
  for (;;) {
    std::vector<Message> messages;
    if (!display_.events_pending() && !timer_due()) {
      int left = -1;
      if (timeout_ms >= 0) {
        const uint64_t now = now_ms();
        left = now >= deadline ? 0 : int(std::min<uint64_t>(deadline - now, INT_MAX));
      }
      Message m;
      const Wait w = wait_message(&m, left);
      if (w == Wait::Error) return -1;
      if (w == Wait::Message) messages.push_back(m);
    }
    for (Message m; peek_message(&m);) messages.push_back(m);

    int n = display_.deliver_events(sink);
    for (const Message& m : messages) {
      Event e;
      e.type = EventType::PortMessage;
      e.window = m.window;
      e.message = m;
      sink.on_event(e);
      ++n;
    }
    n += deliver_timers(sink);
    n += display_.deliver_paints(sink);
    display_.flush();
    if (n > 0) return n;
    if (now_ms() >= deadline) return 0;
  }
}

}  // namespace qe::platform
