// QeClock as a real program against a server that records the property blocks
// and captions it sends; the clock's local time is chosen through a POSIX TZ
// offset computed from the current UTC time.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

// The server's headers before the client's API.
#include "tests/tools/QeClock/property_recorder.h"
#include "library/Sarvint9.h"
#include "library/vectors/graphic.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tools/QeClock/clock_model.h"

namespace {

using namespace std::chrono_literals;

QE_CHILD(clock_record_server) { qe::test::run_fixture_server(qe::test::install_recorders); }

std::string clock_binary() { return QE_BINARY_DIR "/bin/QeClock"; }

// A TZ under which the local time is now h:m:s.
std::string zone_for(int h, int m, int s) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  long offset = (utc.tm_hour * 3600L + utc.tm_min * 60L + utc.tm_sec) - (h * 3600L + m * 60L + s);
  offset = ((offset % 86400) + 86400) % 86400;
  if (offset > 43200) offset -= 86400;
  const char sign = offset < 0 ? '-' : '+';
  const long a = offset < 0 ? -offset : offset;
  char tz[32];
  std::snprintf(tz, sizeof tz, "QCK%c%02ld:%02ld:%02ld", sign, a / 3600, a / 60 % 60, a % 60);
  return tz;
}

TEST(ClockUsage, PrintsItsLinesBeforeConnecting) {
  const auto r = qe::test::run_capture({clock_binary(), "-x", "-?"}, {{"QEDISPLAY", "none"}}, 30000);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output.rfind("\n\nQeClock [opts]", 0), 0u) << r.output;
  EXPECT_NE(r.output.find("\nversion      "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\nfunction     show time and date\n-font=<size> font size\n"), std::string::npos)
      << r.output;
}

class ClockProgram : public qe::test::FixtureClientTest {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // the display in memory
    setenv("QE_RECORD_FILE", dir_.file("record").c_str(), 1);
    mkdir(dir_.file("user").c_str(), 0700);
    ASSERT_TRUE(start_session("qeclock", "clock_record_server", "clock_tester"));
  }
  void TearDown() override {
    stop_clock();
    stop_session();
    unsetenv("QE_RECORD_FILE");
  }
  void start_clock(const std::vector<std::string>& options, const std::string& tz) {
    std::vector<std::string> argv{clock_binary()};
    argv.insert(argv.end(), options.begin(), options.end());
    clock_ = qe::test::start_process(argv,
                                     {{"QEDISPLAY", display_},
                                      {"SARVINT9", QE_BINARY_DIR},
                                      {"USER_PATH", dir_.file("user")},
                                      {"TZ", tz}},
                                     dir_.file("clock.log"));
    ASSERT_GT(clock_, 0);
  }
  void stop_clock() {
    if (clock_ <= 0) return;
    kill(clock_, SIGTERM);
    qe::test::wait_child(clock_, 30000);
    clock_ = -1;
  }
  std::vector<std::string> lines(const std::string& kind) {
    std::vector<std::string> out;
    for (const std::string& l : qe::test::read_lines(dir_.file("record")))
      if (l.rfind(kind + " ", 0) == 0) out.push_back(l);
    return out;
  }
  // The first property block the clock sent.
  std::string first_props() {
    EXPECT_TRUE(qe::test::poll_for([&] { return !lines("props").empty(); }, 30s))
        << qe::test::slurp(dir_.file("clock.log"));
    const auto l = lines("props");
    return l.empty() ? "" : l.front();
  }

  qe::test::TempDir dir_;
  pid_t clock_ = -1;
};

// The first tick sets the hands in one call: HOUR counts minutes since 12 o'clock.
TEST_F(ClockProgram, FirstTickSetsTheHands) {
  struct Case {
    std::vector<std::string> options;
    int h, m, s;
    const char* target;
    int hour, minute;
  } cases[] = {
      {{"-t"}, 15, 30, 5, "props 1 45 ", 210, 30},
      {{"-t"}, 0, 0, 5, "props 1 45 ", 0, 0},
      {{"-t"}, 12, 0, 5, "props 1 45 ", 0, 0},
      {{}, 21, 47, 5, "props 0 0 ", 9 * 60 + 47, 47},
  };
  for (const Case& c : cases) {
    std::remove(dir_.file("record").c_str());
    ASSERT_NO_FATAL_FAILURE(start_clock(c.options, zone_for(c.h, c.m, c.s)));
    const std::string first = first_props();
    EXPECT_EQ(first.rfind(c.target, 0), 0u) << first;
    EXPECT_EQ(qe::test::recorded_value(first, "HOUR"), c.hour) << first;
    EXPECT_EQ(qe::test::recorded_value(first, "MINUTE"), c.minute) << first;
    const int second = qe::test::recorded_value(first, "SECOND");
    EXPECT_GE(second, c.s) << first;
    EXPECT_LT(second, 60) << first;
    stop_clock();
  }
}

// Around 12:05 the caption shows the hour as 0, and each caption follows the
// hands sent in the same tick.
TEST_F(ClockProgram, AnalogCaptionFollowsTheHands) {
  ASSERT_NO_FATAL_FAILURE(start_clock({"-t"}, zone_for(12, 5, 5)));
  ASSERT_TRUE(qe::test::poll_for([&] { return lines("caption").size() >= 2; }, 30s))
      << qe::test::slurp(dir_.file("clock.log")) << qe::test::slurp(dir_.file("record"));
  stop_clock();
  std::string hands;
  int pairs = 0;
  for (const std::string& l : qe::test::read_lines(dir_.file("record"))) {
    if (l.rfind("props ", 0) == 0) {
      char expected[32];
      std::snprintf(expected, sizeof expected, "%d:%02d:%02d", qe::test::recorded_value(l, "HOUR") / 60,
                    qe::test::recorded_value(l, "MINUTE"), qe::test::recorded_value(l, "SECOND"));
      hands = expected;
    } else if (l.rfind("caption 1 -1 ", 0) == 0) {
      EXPECT_EQ(l.substr(13), hands);
      EXPECT_EQ(l.substr(13, 5), "0:05:");
      ++pairs;
    }
  }
  EXPECT_GE(pairs, 2);
}

// A second client reads the clock's task icon: the clock composed it from the
// form's icons for the minute the hands show.
TEST_F(ClockProgram, TaskIconShowsTheMinute) {
  ASSERT_NO_FATAL_FAILURE(start_clock({"-t"}, zone_for(4, 47, 5)));
  const std::string first = first_props();
  ASSERT_FALSE(first.empty());
  ASSERT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/QeClock"), 0);
  icon_image slots[qe::clock::kIconSlots];
  for (int n = 0; n < qe::clock::kIconSlots; ++n) ASSERT_GE(qe_get_icon(-3, n + 1, &slots[n]), 0) << n;
  icon_image expected;
  clock_compose_icon(slots, 4, 47, &expected);
  const int task = qe_is_task(clock_);
  ASSERT_GT(task, 0);
  // The icon of the first minute, unless the clock has gone on to the next.
  icon_image shown{};
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        long size = 0;
        void* image = qe_get_image(-5, task, &size);
        if (image) qe_free(image);
        return image && size > 0 && qe_get_icon(-5, task, &shown) >= 0;
      },
      30s));
  if (lines("props").back().find("MINUTE=47") == std::string::npos) GTEST_SKIP() << "the minute changed";
  int differ = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) differ += icon_get_pixel(&shown, x, y) != icon_get_pixel(&expected, x, y);
  EXPECT_EQ(differ, 0);
}

}  // namespace
