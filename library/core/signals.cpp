// Signals and the waits that receive them. A signal other than the liveness
// test and termination travels as message 1025 to the process's message port;
// every wait here takes messages from that port.
#include "library/core/signals.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>

#include "library/core/modules.h"
#include "platform/clock.h"
#include "platform/message_port.h"
#include "platform/process.h"
#include "library/core/signals_internal.h"

namespace qe {
namespace {

struct WaitState {
  MessageDispatcher dispatcher = nullptr;
  DisplayPump pump = nullptr;
  intptr_t window_event_handler = 0;
  bool letting_windows_work = false;
};

WaitState& state() {
  static WaitState* s = new WaitState;
  return *s;
}

// Signal 257 received inside a wait: the process ends; exit handlers still run.
[[noreturn]] void end_by_signal() { std::exit(1); }

void dispatch(const platform::Message& m) {
  if (state().dispatcher) state().dispatcher(m);
}

bool pump_display() { return state().pump ? state().pump() : false; }

int64_t wait_ms(uint32_t n) {
  return (n & 0x80000000u) ? static_cast<int64_t>(n & 0x7fffffffu) * 4 : static_cast<int64_t>(n) * 10;
}

// tsleep(1): let others run, then handle at most 10 pending messages.
int yield_once() {
  sched_yield();
  platform::Message m;
  for (int i = 0; i < 10 && platform::peek_message(&m); ++i) {
    if (m.message == QE_MSG_SIGNAL && m.lparam == QE_SIG_KILL) end_by_signal();
    dispatch(m);
  }
  return 0;
}

}  // namespace

bool post_signal(pid_t pid, int32_t sig) {
  // A wake-up rings the receiver's bell where this process holds it.
  if (sig == QE_SIG_WAKE && platform::ring(pid)) return true;
  platform::Message m;
  m.message = QE_MSG_SIGNAL;
  m.wparam = qe_dll_getpid();
  m.lparam = sig;
  platform::Post r = platform::post(pid, m);
  // Wake-ups coalesce: a full port has messages waiting, and one is enough to wake its owner.
  return r == platform::Post::Sent || (r == platform::Post::Full && sig == QE_SIG_WAKE);
}

void set_message_dispatcher(MessageDispatcher dispatcher) { state().dispatcher = dispatcher; }
void set_display_pump(DisplayPump pump) { state().pump = pump; }

namespace {
int (*g_exported_pump)(void) = nullptr;
bool call_exported_pump() { return g_exported_pump && g_exported_pump() != 0; }
}  // namespace

namespace {

// tsleep; without `tell` a wake-up returns 1, not the milliseconds slept,
// and the clock is read once.
int sleep_woken_early(uint32_t n, bool tell) {
  if (n == 0) return -1;
  if (n == 1) return yield_once();
  int64_t total = std::min<int64_t>(wait_ms(n), INT32_MAX);
  const uint64_t start_us = platform::ticks_us();
  const uint64_t start = start_us / 1000;
  auto elapsed = [start] { return static_cast<int>(platform::ticks_us() / 1000 - start); };
  auto woken = [&] { return tell ? elapsed() : 1; };
  // The first wait takes the whole time without another look at the clock.
  bool first = true;
  for (int left = static_cast<int>(total);; left = static_cast<int>(total) - elapsed(), first = false) {
    if (left <= 0) return 0;
    platform::Message m;
    switch (platform::wait_message(&m, left, first ? start_us : platform::ticks_us())) {
      case platform::Wait::Timeout:
        return 0;
      case platform::Wait::Error:  // no port: nothing can wake us
        platform::sleep_ms(left);
        return 0;
      case platform::Wait::Fd:
        if (pump_display()) return woken();
        continue;
      case platform::Wait::Message:
        break;
    }
    if (m.message == kWmTimer) return 0;
    if (m.message == QE_MSG_ANSWER) return woken();
    if (m.message == QE_MSG_SIGNAL) {
      if (m.lparam == QE_SIG_KILL) end_by_signal();
      if (m.lparam == QE_SIG_WAKE) return woken();
      if (m.lparam == QE_SIG_ALIVE) continue;
    }
    dispatch(m);
    if (m.message != kWmMouseMove) return woken();
  }
}

}  // namespace

}  // namespace qe

using namespace qe;

extern "C" {

QE_API void _qe_set_message_handler(void (*handler)(uint32_t message, int64_t wparam, int64_t lparam)) {
  static void (*g_handler)(uint32_t, int64_t, int64_t) = nullptr;
  g_handler = handler;
  set_message_dispatcher(handler ? [](const platform::Message& m) { g_handler(m.message, m.wparam, m.lparam); }
                                 : MessageDispatcher{nullptr});
}

QE_API void _qe_set_display_pump(int (*pump)(void)) {
  g_exported_pump = pump;
  set_display_pump(pump ? call_exported_pump : nullptr);
}

QE_API int qe_kill(int32_t pid, int32_t sig) {
  pid_t real = qe_dll_decompress_pid(pid);
  int result;
  if (sig == QE_SIG_ALIVE) {
    result = platform::process_alive(real) ? pid : -1;
  } else if (sig == QE_SIG_TERM || sig == QE_SIG_KILL) {
    // Read the start time first, so that a pid taken over during the grace
    // period is not killed in its new owner.
    uint64_t start = platform::process_start_time(real);
    switch (start ? platform::terminate_process(real, start) : platform::Terminate::NoSuchProcess) {
      case platform::Terminate::Done: result = 1; break;
      case platform::Terminate::NoSuchProcess: result = sig; break;
      default: result = -1; break;
    }
  } else {
    result = qe_dll_thread_id(pid, -1) == -1 ? -1 : (post_signal(real, sig) ? 1 : -1);
  }
  return result == 0 ? -1 : result;
}

QE_API int tsleep(uint32_t n) { return qe::sleep_woken_early(n, true); }

QE_API int _qe_tsleep_untold(uint32_t n) { return qe::sleep_woken_early(n, false); }

QE_API int qe_dll_sleep(uint32_t n) {
  if (n == 0) {
    qe_pause();
    return 0;
  }
  uint32_t units = n > 0x7fffffffu / 256 ? 0x7fffffffu : n * 256;
  tsleep(0x80000000u | units);
  return 0;
}

QE_API int qe_pause(void) {
  for (;;) {
    platform::Message m;
    switch (platform::wait_message(&m, -1)) {
      case platform::Wait::Timeout:
        continue;
      case platform::Wait::Error:
        return -1;
      case platform::Wait::Fd:
        pump_display();
        continue;
      case platform::Wait::Message:
        break;
    }
    if (m.message == QE_MSG_ANSWER) return QE_MSG_ANSWER;
    if (m.message == QE_MSG_SIGNAL || m.message == kWmTimer) {
      if (m.lparam == QE_SIG_KILL) end_by_signal();
      if (m.lparam == QE_SIG_WAKE) return 1;
      if (m.lparam == QE_SIG_ALIVE) continue;
    }
    dispatch(m);
  }
}

QE_API void letWindowsWork(void) {
  WaitState& s = state();
  if (s.window_event_handler || s.letting_windows_work) return;
  s.letting_windows_work = true;
  pump_display();
  platform::Message m;
  while (platform::peek_message(&m)) {
    if (m.message == QE_MSG_SIGNAL) {
      if (m.lparam == QE_SIG_KILL) end_by_signal();
      if (m.lparam == QE_SIG_WAKE) break;
      if (m.lparam == QE_SIG_ALIVE) continue;
    }
    dispatch(m);
  }
  s.letting_windows_work = false;
}

QE_API intptr_t _qe_set_window_event(intptr_t handler) {
  state().window_event_handler = handler;
  return handler;
}

}  // extern "C"
