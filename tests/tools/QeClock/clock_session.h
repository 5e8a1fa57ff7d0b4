// QeClock as a real program beside this test process, both clients of a
// recording server (property_recorder.h) on the memory display; the clock's
// local time is chosen through a POSIX TZ offset computed from the current UTC time.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

// The server's headers before the client's API.
#include "tests/tools/QeClock/property_recorder.h"
#include "library/Sarvint9.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace qe::test {

// QE_TOOL_BIN names another folder of the programs (an instrumented build).
inline std::string tool_binary(const char* name) {
  const char* dir = std::getenv("QE_TOOL_BIN");
  return std::string(dir && *dir ? dir : QE_BINARY_DIR "/bin") + "/" + name;
}
inline std::string clock_binary() { return tool_binary("QeClock"); }

// Seconds to subtract from UTC for a local time of h:m:s now, within half a day.
inline long zone_offset_for(int h, int m, int s) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  long offset = (utc.tm_hour * 3600L + utc.tm_min * 60L + utc.tm_sec) - (h * 3600L + m * 60L + s);
  offset = ((offset % 86400) + 86400) % 86400;
  return offset > 43200 ? offset - 86400 : offset;
}

// A TZ under which local time is UTC - offset.
inline std::string zone_text(long offset) {
  const char sign = offset < 0 ? '-' : '+';
  const long a = offset < 0 ? -offset : offset;
  char tz[32];
  std::snprintf(tz, sizeof tz, "QCK%c%02ld:%02ld:%02ld", sign, a / 3600, a / 60 % 60, a % 60);
  return tz;
}

inline std::string zone_for(int h, int m, int s) { return zone_text(zone_offset_for(h, m, s)); }

class ClockSession : public FixtureClientTest {
 protected:
  // The server child `server` records into the test's folder; the clock's user
  // directory is "user" there.
  void start(const char* server) {
    unsetenv("DISPLAY");  // the display in memory
    setenv("QE_RECORD_FILE", dir_.file("record").c_str(), 1);
    mkdir(user().c_str(), 0700);
    ASSERT_TRUE(start_session("qeclock", server, "clock_tester"));
  }
  void TearDown() override {
    stop_clock();
    stop_session();
    unsetenv("QE_RECORD_FILE");
  }
  std::string user() const { return dir_.file("user"); }
  void start_clock(const std::vector<std::string>& options, const std::string& tz,
                   std::vector<std::pair<std::string, std::string>> env = {}) {
    std::vector<std::string> argv{clock_binary()};
    argv.insert(argv.end(), options.begin(), options.end());
    env.insert(env.end(), {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}, {"USER_PATH", user()}, {"TZ", tz}});
    clock_ = start_process(argv, env, dir_.file("clock.log"));
    ASSERT_GT(clock_, 0);
  }
  void stop_clock() {
    if (clock_ <= 0) return;
    kill(clock_, SIGTERM);
    wait_child(clock_, 30000);
    clock_ = -1;
  }
  // The clock's exit code once it has ended by itself.
  int clock_exit() {
    const int code = exit_code(wait_child(clock_, 30000));
    clock_ = -1;
    return code;
  }
  std::vector<std::string> lines(const std::string& kind) {
    std::vector<std::string> out;
    for (const std::string& l : read_lines(dir_.file("record")))
      if (l.rfind(kind + " ", 0) == 0) out.push_back(l);
    return out;
  }
  // Waits until the clock has sent at least n property blocks (ticks).
  bool ticks(size_t n) {
    return poll_for([&] { return lines("props").size() >= n; }, std::chrono::seconds(30));
  }
  std::string clock_log() { return slurp(dir_.file("clock.log")); }
  int clock_task() { return qe_is_task(clock_); }
  // An event of the clock's form as the server queues it: object `code` of
  // tree `tree` in the clock's current resource, with a position.
  bool send(int tree, int code, int position = -1, int key = 0) {
    const task_entry* t = qe_get_task_table();
    const int task = clock_task();
    if (!t || task <= 0) return false;
    Qe_event e;
    std::memset(&e, 0xff, sizeof e);
    e.rsc = t[task].current_resource;
    e.tree = tree;
    e.object = code;
    e.button = key;
    e.doubleclick = 0;
    e.dest_pos = 0;
    e.source_pos = position;
    e.from = -1;
    return qe_send_task_event_ext(clock_, &e) >= 0;
  }
  // The clock's window in the window stack: x, y, width, height; empty before it is drawn.
  std::vector<int32_t> clock_window() {
    qe_window_stack_rec stack[100];
    const int n = qe_get_window_stack(stack, 100, 0);
    const int task = clock_task();
    for (int i = 0; i < n && task > 0; ++i)
      if (stack[i].word[8] == task) return {stack[i].word[0], stack[i].word[1], stack[i].word[2], stack[i].word[3]};
    return {};
  }

  TempDir dir_;
  pid_t clock_ = -1;
};

}  // namespace qe::test
