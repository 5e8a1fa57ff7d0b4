#include "platform/clock.h"

#include <errno.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <time.h>

#include <cstdio>
#include <cstring>

#include "platform/spawn.h"

namespace qe::platform {

uint64_t ticks_us() {
  struct timespec ts;
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

uint32_t ticks_ms() { return static_cast<uint32_t>(ticks_us() / 1000u); }

bool Spin::step() {
  constexpr uint64_t kPauseUs = 2;
  now_ = ticks_us();
  if (now_ >= until_) return false;
  if (now_ - begun_ < kPauseUs) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
  } else {
    sched_yield();
  }
  return true;
}

void sleep_ms(int ms) {
  if (ms <= 0) return;
  struct timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace qe::platform

namespace qe::platform {

bool set_local_time(const LocalTime& t, std::string* why) {
  struct tm want{};
  want.tm_year = t.year - 1900;
  want.tm_mon = t.month - 1;
  want.tm_mday = t.day;
  want.tm_hour = t.hour;
  want.tm_min = t.minute;
  want.tm_sec = t.second;
  want.tm_isdst = -1;
  struct tm check = want;
  const time_t when = mktime(&check);
  // mktime rolls 31 April over into 1 May; such a date is not set.
  if (when == time_t(-1) || check.tm_year != want.tm_year || check.tm_mon != want.tm_mon ||
      check.tm_mday != want.tm_mday || check.tm_hour != want.tm_hour || check.tm_min != want.tm_min ||
      check.tm_sec != want.tm_sec) {
    if (why) {
      char text[96];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d does not exist", t.year, t.month, t.day, t.hour,
                    t.minute, t.second);
      *why = text;
    }
    return false;
  }
  const struct timespec ts{when, 0};
  if (clock_settime(CLOCK_REALTIME, &ts) == 0) return true;
  if (errno != EPERM) {
    if (why) *why = std::strerror(errno);
    return false;
  }
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  // Its messages (on standard error too) become the reason.
  int fd = -1;
  const pid_t pid = spawn_program_reading({"timedatectl", "set-time", stamp}, &fd);
  if (pid < 0) {
    if (why) *why = std::string("timedatectl cannot be started: ") + std::strerror(errno);
    return false;
  }
  std::string said;
  char buffer[1024];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (said.size() < 512) said.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  for (char& c : said)
    if (c == '\n' || c == '\r') c = ' ';
  if (code == 0) return true;
  if (why) {
    if (!said.empty()) *why = said;
    else *why = "timedatectl ended with " + std::to_string(code);
  }
  return false;
}

}  // namespace qe::platform
