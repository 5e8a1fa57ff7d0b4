#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "library/connection/display_name.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/core/signals_internal.h"
#include "platform/clock.h"
#include "platform/message_port.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using qe::test::exit_code;
using qe::test::spawn_child;
using qe::test::wait_child;

namespace {

// How often this thread waited (blocked) so far; being preempted does not count.
long waits_so_far() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_nvcsw;
}

void drain() {
  qe::platform::Message m;
  while (qe::platform::peek_message(&m)) {
  }
}

bool wait_wake_from(pid_t from, int timeout_ms) {
  uint32_t end = qe::platform::ticks_ms() + static_cast<uint32_t>(timeout_ms);
  qe::platform::Message m;
  for (;;) {
    int left = static_cast<int>(end - qe::platform::ticks_ms());
    if (left <= 0) return false;
    if (qe::platform::wait_message(&m, left) != qe::platform::Wait::Message) continue;
    if (m.message == QE_MSG_SIGNAL && m.lparam == QE_SIG_WAKE && m.wparam == from) return true;
  }
}

void post(pid_t pid, uint32_t message, int64_t lparam = 0) {
  qe::platform::Message m;
  m.message = message;
  m.lparam = lparam;
  ASSERT_TRUE(qe::platform::post_message(pid, m));
}

std::vector<uint32_t>& dispatched() {
  static std::vector<uint32_t> seen;
  return seen;
}

void record_dispatch(const qe::platform::Message& m) { dispatched().push_back(m.message); }

// Starts a 10 s tsleep after telling the parent; exit code 0 when a wake-up
// ended it within 1 s and tsleep said how long it slept.
QE_CHILD(sleeper) {
  if (InitAppl() != 1) return 2;
  if (qe_kill(getppid(), QE_SIG_WAKE) != 1) return 3;
  uint32_t start = qe_get_ticks();
  int slept = tsleep(1000);
  uint32_t took = qe_get_ticks() - start;
  if (took > 1000) return 4;
  return slept > 0 && static_cast<uint32_t>(slept) <= took ? 0 : 5;
}

// argv: wait kind, marker file. Waits until a 257 message ends the process;
// its exit handlers must still run.
QE_CHILD(victim) {
  static std::string marker = argv[1];
  std::atexit([] { std::ofstream(marker) << "exit handlers ran"; });
  if (InitAppl() != 1) return 2;
  if (qe_kill(getppid(), QE_SIG_WAKE) != 1) return 3;
  std::string kind = argv[0];
  uint32_t start = qe_get_ticks();
  while (qe_get_ticks() - start < 5000) {
    if (kind == "tsleep") tsleep(10);
    if (kind == "pause") qe_pause();
    if (kind == "yield") tsleep(1);
    if (kind == "letWindowsWork") letWindowsWork();
  }
  return 0;
}

QE_CHILD(idle) {
  qe::platform::sleep_ms(10000);
  return 0;
}

QE_CHILD(quick) { return 0; }

}  // namespace

TEST(Sleep, ZeroAndYield) {
  EXPECT_EQ(tsleep(0), -1);
  // A yield gives the processor up but never waits. A page fault served from
  // a busy disk counts as a wait too, so one try of a few without is enough.
  bool yield_without_wait = false;
  for (int i = 0; i < 5 && !yield_without_wait; ++i) {
    const long before = waits_so_far();
    EXPECT_EQ(tsleep(1), 0);
    yield_without_wait = waits_so_far() == before;
  }
  EXPECT_TRUE(yield_without_wait);
  const long waits = waits_so_far();
  EXPECT_EQ(tsleep(2), 0);
  EXPECT_GT(waits_so_far(), waits) << "a sleep waits";
  uint32_t start = qe_get_ticks();
  EXPECT_EQ(qe_dll_sleep(1), 0);  // one 1,024 ms unit
  EXPECT_GE(qe_get_ticks() - start, 1000u);
}

TEST(Signals, WakeUpEndsAChildsSleepEarly) {
  ASSERT_EQ(InitAppl(), 1);
  drain();
  pid_t child = spawn_child("sleeper");
  ASSERT_GT(child, 0);
  ASSERT_TRUE(wait_wake_from(child, 5000));
  qe::platform::sleep_ms(50);
  EXPECT_EQ(qe_kill(child, QE_SIG_WAKE), 1);
  EXPECT_EQ(exit_code(wait_child(child)), 0);
}

TEST(Signals, Message257EndsTheReceiverWithCode1InEveryWait) {
  ASSERT_EQ(InitAppl(), 1);
  for (const char* kind : {"tsleep", "pause", "yield", "letWindowsWork"}) {
    drain();
    qe::test::TempDir dir;
    std::string marker = dir.file("marker");
    pid_t child = spawn_child("victim", {kind, marker});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(wait_wake_from(child, 5000)) << kind;
    ASSERT_TRUE(qe::post_signal(child, QE_SIG_KILL));
    EXPECT_EQ(exit_code(wait_child(child)), 1) << kind;
    EXPECT_EQ(qe::test::read_file(marker).size(), std::strlen("exit handlers ran")) << kind;
  }
}

TEST(Signals, LivenessAndTermination) {
  pid_t child = spawn_child("idle");
  ASSERT_GT(child, 0);
  EXPECT_EQ(qe_kill(child, QE_SIG_ALIVE), child);
  EXPECT_EQ(qe_kill(child, QE_SIG_WAKE), -1);  // never ran InitAppl: no thread entry
  EXPECT_EQ(qe_kill(child, QE_SIG_TERM), 1);
  EXPECT_EQ(exit_code(wait_child(child)), -1000 - SIGTERM);
  EXPECT_EQ(qe_kill(child, QE_SIG_ALIVE), -1);
  EXPECT_EQ(qe_kill(child, QE_SIG_KILL), QE_SIG_KILL);
  EXPECT_EQ(qe_kill(child, QE_SIG_TERM), QE_SIG_TERM);

  // An ended child that nobody has waited for yet is dead too.
  pid_t quick = spawn_child("quick");
  ASSERT_GT(quick, 0);
  uint32_t start = qe_get_ticks();
  while (qe_kill(quick, QE_SIG_ALIVE) != -1 && qe_get_ticks() - start < 5000) qe::platform::sleep_ms(5);
  EXPECT_EQ(qe_kill(quick, QE_SIG_ALIVE), -1);
  EXPECT_EQ(exit_code(wait_child(quick)), 0);

  EXPECT_EQ(qe_kill(0, QE_SIG_ALIVE), -1);
  EXPECT_EQ(qe_kill(-1, QE_SIG_KILL), QE_SIG_KILL);  // never a process group
}

// A full port already holds what will wake its owner: one more wake-up is
// not needed and its sender is not told of a failure. Other signals are.
TEST(Signals, WakeUpsCoalesceOnAFullPort) {
  ASSERT_EQ(InitAppl(), 1);
  drain();
  const int32_t self = qe_dll_getpid();
  qe::platform::Message filler;
  filler.message = 7;
  int sent = 0;
  while (qe::platform::post(self, filler) == qe::platform::Post::Sent && sent < 100000) ++sent;
  ASSERT_LT(sent, 100000);
  EXPECT_EQ(qe::platform::post(self, filler), qe::platform::Post::Full);
  EXPECT_EQ(qe_kill(self, QE_SIG_WAKE), 1);
  EXPECT_EQ(qe_kill(self, QE_SIG_REQUEST), -1);
  drain();
  EXPECT_EQ(qe::platform::post(self, filler), qe::platform::Post::Sent);
  EXPECT_EQ(qe::platform::post(999999999, filler), qe::platform::Post::NoPort);
  drain();
}

TEST(Waits, WhatEndsATsleep) {
  ASSERT_EQ(InitAppl(), 1);
  drain();
  qe::set_message_dispatcher(record_dispatch);
  dispatched().clear();

  post(getpid(), qe::kWmMouseMove);
  EXPECT_EQ(tsleep(5), 0);  // pointer motion is dispatched and the sleep goes on
  post(getpid(), QE_MSG_SIGNAL, QE_SIG_ALIVE);
  EXPECT_EQ(tsleep(5), 0);  // signal 0 is dropped
  EXPECT_EQ(dispatched(), std::vector<uint32_t>{qe::kWmMouseMove});

  // Sleeps of 10 s that end early: well within half of it, however loaded
  // the machine is.
  post(getpid(), 0x0100);  // a key
  uint32_t start = qe_get_ticks();
  tsleep(1000);
  EXPECT_LT(qe_get_ticks() - start, 5000u);
  EXPECT_EQ(dispatched().back(), 0x0100u);

  post(getpid(), QE_MSG_ANSWER);
  start = qe_get_ticks();
  tsleep(1000);
  EXPECT_LT(qe_get_ticks() - start, 5000u);
  post(getpid(), qe::kWmTimer);
  EXPECT_EQ(tsleep(100), 0);

  // The form that does not tell how long it slept: 1 for a wake-up, 0 at the end.
  post(getpid(), QE_MSG_SIGNAL, QE_SIG_WAKE);
  start = qe_get_ticks();
  EXPECT_EQ(_qe_tsleep_untold(1000), 1);
  EXPECT_LT(qe_get_ticks() - start, 5000u);
  EXPECT_EQ(_qe_tsleep_untold(2), 0);

  post(getpid(), QE_MSG_SIGNAL, QE_SIG_ALIVE);
  post(getpid(), QE_MSG_SIGNAL, QE_SIG_WAKE);
  EXPECT_EQ(qe_pause(), 1);
  post(getpid(), QE_MSG_ANSWER);
  EXPECT_EQ(qe_pause(), QE_MSG_ANSWER);
  qe::set_message_dispatcher(nullptr);
}

TEST(Waits, LetWindowsWork) {
  ASSERT_EQ(InitAppl(), 1);
  drain();
  qe::set_message_dispatcher(record_dispatch);
  dispatched().clear();
  post(getpid(), 0x000F);
  post(getpid(), QE_MSG_SIGNAL, QE_SIG_WAKE);  // stops the loop, consumed
  post(getpid(), 0x0010);
  letWindowsWork();
  EXPECT_EQ(dispatched(), std::vector<uint32_t>{0x000F});
  letWindowsWork();
  EXPECT_EQ(dispatched(), (std::vector<uint32_t>{0x000F, 0x0010}));

  // With a window-event handler the process pumps for itself.
  EXPECT_EQ(_qe_set_window_event(77), 77);
  post(getpid(), 0x0011);
  letWindowsWork();
  EXPECT_EQ(dispatched().size(), 2u);
  EXPECT_EQ(_qe_set_window_event(0), 0);
  letWindowsWork();
  EXPECT_EQ(dispatched().back(), 0x0011u);
  qe::set_message_dispatcher(nullptr);
}

namespace {
int32_t stopped_timer = 0;
}

TEST(Timers, IdsFrom1000AreReused) {
  qe::set_timer_stop_hook([](int32_t id) { stopped_timer = id; });
  EXPECT_EQ(qe_timer(-1, 0, 0), -1);
  EXPECT_EQ(qe_timer(-1, 50, 0), 1000);  // raised to 100 ms
  EXPECT_EQ(qe_timer(-1, 100, 0), 1001);
  EXPECT_EQ(qe_timer(-1, 60000, 0), 1002);
  EXPECT_EQ(qe::timer_take_expired(), -1);
  qe::platform::sleep_ms(150);
  EXPECT_EQ(qe::timer_take_expired(), 1000);  // timers fire once, first one first
  EXPECT_EQ(qe::timer_take_expired(), 1001);
  EXPECT_EQ(qe::timer_take_expired(), -1);
  EXPECT_EQ(qe_timer(-1, 100, 0), 1000);
  EXPECT_EQ(qe_timer(1002, 100, 0), 1002);  // restarted with a new interval
  EXPECT_EQ(qe_timer(1002, 0, 0), 1002);
  EXPECT_EQ(stopped_timer, 1002);
  EXPECT_EQ(qe_timer(1002, 0, 0), -1);
  EXPECT_EQ(qe_timer(1001, 100, 0), -1);
  EXPECT_EQ(qe_timer(-1, 100, 0), 1001);
  EXPECT_EQ(qe_timer(1000, 0, 0), 1000);
  EXPECT_EQ(qe_timer(1001, 0, 0), 1001);
  qe::set_timer_stop_hook(nullptr);
}

// A test's own clock replaces the system's for both tick counts, and goes again.
TEST(Time, ATickSourceDecidesWhatTheTicksRead) {
  static uint64_t now_us;
  now_us = (uint64_t{7} << 32) + 5'000'123;
  _qe_set_tick_source([] { return now_us; });
  EXPECT_EQ(qe_get_uticks(), 5'000'123u) << "the low 32 bits";
  EXPECT_EQ(qe_get_ticks(), uint32_t(now_us / 1000));
  now_us += 12'000;
  EXPECT_EQ(qe_get_uticks(), 5'012'123u);
  _qe_set_tick_source(nullptr);
  const uint32_t before = qe::platform::ticks_ms();
  const uint32_t ticks = qe_get_ticks();
  EXPECT_LE(ticks - before, qe::platform::ticks_ms() - before) << "the system's again";
}

TEST(Time, ConvertYear) {
  const int cases[][2] = {{0, 2000}, {79, 2079}, {80, 1980}, {99, 1999}, {100, 2000},
                          {999, 2899}, {1000, 1000}, {1999, 1999}, {2024, 2024}};
  for (auto& c : cases) EXPECT_EQ(qe_convert_year(c[0]), c[1]) << c[0];
}

TEST(Time, ClockAndMachineFigures) {
  int year = 0, month = 0, day = 0, hours = -1, minutes = -1, seconds = -1;
  EXPECT_EQ(qe_time(&year, &month, &day, &hours, &minutes, &seconds), 0);
  EXPECT_GE(year, 2024);
  EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31);
  EXPECT_TRUE(hours >= 0 && hours < 24 && minutes >= 0 && minutes < 60 && seconds >= 0 && seconds < 61);
  EXPECT_EQ(qe_time(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);

  uint32_t us = qe_get_uticks();
  qe::platform::sleep_ms(10);
  uint32_t passed = qe_get_uticks() - us;  // unsigned: right across a wrap too
  EXPECT_GE(passed, 10000u);
  EXPECT_LT(passed, 1000000u);

  long total_page = 0, free_page = 0, total_phys = 0, free_phys = 0;
  int used = mfree(&total_page, &free_page, &total_phys, &free_phys);
  EXPECT_TRUE(used >= 0 && used <= 100);
  EXPECT_GT(total_phys, 0);
  EXPECT_GE(total_page, total_phys);
  EXPECT_LE(free_phys, total_phys);
  EXPECT_EQ(mfree(nullptr, nullptr, nullptr, nullptr), used);

  EXPECT_EQ(qe_get_cpu_usage(1), -1);
  EXPECT_EQ(qe_get_cpu_usage(-1), 0);  // the first call only starts counting
  qe::platform::sleep_ms(30);
  int load = qe_get_cpu_usage(-1);
  EXPECT_TRUE(load >= 0 && load <= 100) << load;
  EXPECT_EQ(qe_set_screen_saver(), -1);
}

namespace {
int connection_word = 0;
}

TEST(DisplayEnvironment, SaveAndRebuild) {
  qe::set_connection_state_hooks({[]() -> std::shared_ptr<void> { return std::make_shared<int>(connection_word); },
                                  [](const void* saved) { connection_word = *static_cast<const int*>(saved); }});
  qe::set_display_name("lab:1");
  connection_word = 7;
  qe_display_env* saved = qe_save_display_env();
  ASSERT_NE(saved, nullptr);
  qe::set_display_name("other");
  connection_word = 9;
  EXPECT_EQ(qe_rebuild_display_env(saved), 0);
  EXPECT_EQ(qe::display_name(), "lab:1");
  EXPECT_STREQ(std::getenv("QEDISPLAY"), "lab:1");
  EXPECT_EQ(connection_word, 7);
  EXPECT_EQ(qe_rebuild_display_env(nullptr), -1);

  // A state saved without a display name leaves the current one alone.
  qe::set_display_name(nullptr);
  saved = qe_save_display_env();
  qe::set_display_name("home");
  EXPECT_EQ(qe_rebuild_display_env(saved), 0);
  EXPECT_EQ(qe::display_name(), "home");
  qe::set_connection_state_hooks({});
  unsetenv("QEDISPLAY");
}

TEST(Environment, GetenvGivesALowerCasedCopy) {
  setenv("QE_TEST_PATH", "/Home/User/MixedCase", 1);
  char* value = qe_getenv("qe_test_path");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "/home/user/mixedcase");
  EXPECT_STREQ(std::getenv("QE_TEST_PATH"), "/Home/User/MixedCase");  // the environment keeps its case
  EXPECT_EQ(qe_getenv("QE_TEST_UNSET_VARIABLE"), nullptr);
  EXPECT_EQ(qe_getenv(nullptr), nullptr);
  unsetenv("QE_TEST_PATH");
}
