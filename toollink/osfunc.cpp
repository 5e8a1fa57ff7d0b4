// Tick timers, critical sections and thread helpers.
#include "toollink/osfunc.h"

#include <atomic>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/clock.h"

struct CPT_THREAD {
  std::thread thread;
  std::atomic<bool> started{false};
  int exitCode = 0;
};

namespace {
thread_local CPT_THREAD* current_thread = nullptr;
}

namespace qe::toollink {

bool timer_running_at(const TIMER& timer, uint32_t now) {
  return timer.length != 0 && now - timer.start < timer.length;
}

uint32_t timer_rest_at(const TIMER& timer, uint32_t now) {
  return timer_running_at(timer, now) ? timer.length - (now - timer.start) : 0;
}

}  // namespace qe::toollink

extern "C" {

uint32_t clock_getTick(void) { return qe::platform::ticks_ms(); }
uint32_t clock_MsecToTicks(uint32_t msec) { return msec / 10; }
uint32_t clock_TicksToMsec(uint32_t ticks) { return ticks * 10; }

TIMER timer_start(uint32_t ticks) { return TIMER{clock_getTick(), clock_TicksToMsec(ticks)}; }

int timer_isRunning(const TIMER* timer) {
  return timer && qe::toollink::timer_running_at(*timer, clock_getTick()) ? 1 : 0;
}

uint32_t timer_getRestMSec(const TIMER* timer) {
  return timer ? qe::toollink::timer_rest_at(*timer, clock_getTick()) : 0;
}

TIMER timer_reset(void) { return TIMER{0, 0}; }
int timer_isActive(const TIMER* timer) { return timer && timer->length != 0; }
uint32_t timer_getTimeoutTime(const TIMER* timer) { return timer ? timer->length / 10 : 0; }

void CptSleepDeep(uint32_t msec) { qe::platform::sleep_ms(msec == 0 ? 1 : static_cast<int>(msec)); }

void csInit(CS* cs) {
  if (cs) cs->impl = new (std::nothrow) std::recursive_mutex;
}
void csDelete(CS* cs) {
  if (!cs) return;
  delete static_cast<std::recursive_mutex*>(cs->impl);
  cs->impl = nullptr;
}
void csEnter(CS* cs) {
  if (cs && cs->impl) static_cast<std::recursive_mutex*>(cs->impl)->lock();
}
void csLeave(CS* cs) {
  if (cs && cs->impl) static_cast<std::recursive_mutex*>(cs->impl)->unlock();
}

int CptThreadCreate(CPT_THREAD_ROUTINE routine, void* data, CPT_THREAD_HANDLE* handle, uint32_t extraStack) {
  (void)extraStack;
  if (!routine || !handle) return 22;
  auto* t = new (std::nothrow) CPT_THREAD;
  if (!t) return 12;
  try {
    t->thread = std::thread([t, routine, data] {
      current_thread = t;
      t->started = true;
      const int code = routine(data);
      if (t->exitCode == 0) t->exitCode = code;
    });
  } catch (const std::system_error& e) {
    delete t;
    return e.code().value();
  }
  *handle = t;
  return 0;
}

int CptThreadJoin(CPT_THREAD_HANDLE* handle) {
  if (!handle || !*handle || !(*handle)->thread.joinable()) return 22;
  (*handle)->thread.join();
  const int code = (*handle)->exitCode;
  delete *handle;
  *handle = nullptr;
  return code;
}

void CptThreadExit(int code) {
  if (current_thread) current_thread->exitCode = code;
}

void CptThreadInit(void) {}

int CptThreadStarted(CPT_THREAD_HANDLE handle) { return handle && handle->started ? 1 : 0; }

}  // extern "C"
