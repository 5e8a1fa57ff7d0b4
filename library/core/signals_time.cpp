// Client timers, time, memory and CPU figures, the saved display environment
// and environment lookups.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/connection/display_name.h"
#include "platform/clock.h"
#include "platform/sysinfo.h"
#include "library/core/signals.h"
#include "library/core/signals_internal.h"

namespace qe {
namespace {

constexpr int32_t kFirstTimerId = 1000;
constexpr int32_t kMinTimerInterval = 100;

struct Timer {
  uint32_t start;  // ms
  uint32_t interval;
  int32_t id;
};

struct TimeState {
  std::vector<Timer> timers;
  void (*timer_stop_hook)(int32_t) = nullptr;
  ConnectionStateHooks connection;
  bool cpu_primed = false;
  uint32_t cpu_tick = 0;
  uint64_t cpu_busy = 0;
  std::map<std::string, std::string> env_copies;
  std::atomic<uint64_t (*)(void)> tick_source{nullptr};
};

TimeState& state() {
  static TimeState* s = new TimeState;
  return *s;
}

}  // namespace

int32_t timer_take_expired() {
  auto& timers = state().timers;
  uint32_t now = platform::ticks_ms();
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if (now - it->start > it->interval) {
      int32_t id = it->id;
      timers.erase(it);
      if (timers.empty()) timers.shrink_to_fit();
      return id;
    }
  }
  return -1;
}

void set_timer_stop_hook(void (*hook)(int32_t id)) { state().timer_stop_hook = hook; }
void set_connection_state_hooks(const ConnectionStateHooks& hooks) { state().connection = hooks; }

}  // namespace qe

// The saved connection: the display name and the connection code's own state.
struct qe_display_env {
  bool has_display;
  std::string display;
  std::shared_ptr<void> connection;
};

using namespace qe;

extern "C" {

QE_API int qe_timer(int32_t id, int32_t interval, int32_t reserved) {
  auto& timers = state().timers;
  if (interval != 0 && interval < kMinTimerInterval) interval = kMinTimerInterval;
  uint32_t now = platform::ticks_ms();
  if (id != -1) {
    auto it = std::find_if(timers.begin(), timers.end(), [id](const Timer& t) { return t.id == id; });
    if (it == timers.end()) return -1;
    if (interval == 0) {
      timers.erase(it);
      if (timers.empty()) timers.shrink_to_fit();
      if (state().timer_stop_hook) state().timer_stop_hook(id);
    } else {
      it->start = now;
      it->interval = static_cast<uint32_t>(interval);
    }
    return id;
  }
  if (interval == 0) return -1;
  int32_t fresh = kFirstTimerId;
  while (std::any_of(timers.begin(), timers.end(), [fresh](const Timer& t) { return t.id == fresh; }))
    ++fresh;
  timers.push_back(Timer{now, static_cast<uint32_t>(interval), fresh});
  return fresh;
}

QE_API int qe_time(int* year, int* month, int* day, int* hours, int* minutes, int* seconds) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  if (year) *year = tm.tm_year + 1900;
  if (month) *month = tm.tm_mon + 1;
  if (day) *day = tm.tm_mday;
  if (hours) *hours = tm.tm_hour;
  if (minutes) *minutes = tm.tm_min;
  if (seconds) *seconds = tm.tm_sec;
  return 0;
}

QE_API void _qe_set_tick_source(uint64_t (*source_us)(void)) { state().tick_source.store(source_us); }

QE_API uint32_t qe_get_ticks(void) {
  uint64_t (*source)(void) = state().tick_source.load(std::memory_order_relaxed);
  return source ? static_cast<uint32_t>(source() / 1000u) : platform::ticks_ms();
}

QE_API uint32_t qe_get_uticks(void) {
  uint64_t (*source)(void) = state().tick_source.load(std::memory_order_relaxed);
  uint32_t us = static_cast<uint32_t>(source ? source() : platform::ticks_us());
  return us != 0 ? us : qe_get_ticks() * 1000u;
}

QE_API int qe_convert_year(int year) {
  if (year < 80) return year + 2000;
  if (year < 1000) return year + 1900;
  return year;
}

QE_API int mfree(long* total_page_kb, long* free_page_kb, long* total_phys_kb, long* free_phys_kb) {
  platform::MemoryStatus m;
  if (!platform::memory_status(&m)) m = {};
  // The page file of the original platform backed all commit charge; here
  // that is RAM and swap together.
  uint64_t total_page = m.total_phys_kb + m.total_swap_kb;
  uint64_t free_page = m.avail_phys_kb + m.free_swap_kb;
  if (total_page_kb) *total_page_kb = static_cast<long>(total_page);
  if (free_page_kb) *free_page_kb = static_cast<long>(free_page);
  if (total_phys_kb) *total_phys_kb = static_cast<long>(m.total_phys_kb);
  if (free_phys_kb) *free_phys_kb = static_cast<long>(m.avail_phys_kb);
  if (total_page == 0) return 0;
  return static_cast<int>(100 - free_page * 100 / total_page);
}

// The CPU time of all processors outside idle, summed, against the time that
// passed, limited to 100 (a busy machine with several processors shows 100).
QE_API int qe_get_cpu_usage(int which) {
  if (which > 0) return -1;
  uint64_t busy;
  if (!platform::cpu_busy_ms(&busy)) return -1;
  TimeState& s = state();
  uint32_t now = platform::ticks_ms();
  if (!s.cpu_primed) {
    s.cpu_primed = true;
    s.cpu_tick = now;
    s.cpu_busy = busy;
    return 0;
  }
  uint32_t elapsed = now - s.cpu_tick;
  if (elapsed == 0) return 0;
  uint64_t used = busy >= s.cpu_busy ? busy - s.cpu_busy : 0;
  s.cpu_tick = now;
  s.cpu_busy = busy;
  return static_cast<int>(std::min<uint64_t>(elapsed, used) * 100 / elapsed);
}

QE_API qe_display_env* qe_save_display_env(void) {
  auto* env = new qe_display_env;
  env->has_display = !display_name().empty();
  env->display = display_name();
  const ConnectionStateHooks& c = state().connection;
  if (c.save) env->connection = c.save();
  return env;
}

QE_API int qe_rebuild_display_env(qe_display_env* env) {
  if (!env) return -1;
  if (env->has_display) {
    set_display_name(env->display.c_str());
    setenv("QEDISPLAY", display_name().c_str(), 1);
  }
  const ConnectionStateHooks& c = state().connection;
  if (c.restore && env->connection) c.restore(env->connection.get());
  delete env;
  return 0;
}

QE_API int qe_set_screen_saver(void) { return -1; }

QE_API char* qe_getenv(const char* name) {
  if (!name) return nullptr;
  std::string key = name;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const char* value = std::getenv(key.c_str());
  if (!value) return nullptr;
  std::string copy = value;
  for (char& c : copy)
    if (std::isupper(static_cast<unsigned char>(c))) c = static_cast<char>(c + 32);
  std::string& slot = state().env_copies[key];
  slot = std::move(copy);
  return slot.data();
}

}  // extern "C"
