// QeClock as a real program against a server that records the property blocks
// and captions it sends.
#include "tests/tools/QeClock/clock_session.h"
#include "library/vectors/graphic.h"
#include "tools/QeClock/clock_model.h"

#include <map>

namespace {

using namespace std::chrono_literals;

QE_CHILD(clock_record_server) { qe::test::run_recording_server(false); }

using qe::test::clock_binary;
using qe::test::zone_for;

TEST(ClockUsage, PrintsItsLinesBeforeConnecting) {
  const auto r = qe::test::run_capture({clock_binary(), "-x", "-?"}, {{"QEDISPLAY", "none"}}, 30000);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output.rfind("\n\nQeClock [opts]", 0), 0u) << r.output;
  EXPECT_NE(r.output.find("\nversion      "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\nfunction     show time and date\n-font=<size> font size\n"), std::string::npos)
      << r.output;
}

class ClockProgram : public qe::test::ClockSession {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("clock_record_server")); }
  // The first property block the clock sent.
  std::string first_props() {
    EXPECT_TRUE(ticks(1)) << clock_log();
    const auto l = lines("props");
    return l.empty() ? "" : l.front();
  }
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
  // From 12:05:07 the ticks go past 12:05:09.
  ASSERT_NO_FATAL_FAILURE(start_clock({"-t"}, zone_for(12, 5, 7)));
  ASSERT_TRUE(qe::test::poll_for([&] { return lines("caption").size() >= 4; }, 30s))
      << clock_log();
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
  EXPECT_GE(pairs, 4);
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
  const int task = clock_task();
  ASSERT_GT(task, 0);
  // The icon of the first minute, unless the clock has gone on to the next:
  // the task may show the form's icon until the clock has set the composed one.
  icon_image shown{};
  int differ = -1;
  const bool same = qe::test::poll_for(
      [&] {
        long size = 0;
        void* image = qe_get_image(-5, task, &size);
        if (image) qe_free(image);
        if (!image || size <= 0 || qe_get_icon(-5, task, &shown) < 0) return false;
        differ = 0;
        for (int y = 0; y < 32; ++y)
          for (int x = 0; x < 32; ++x) differ += icon_get_pixel(&shown, x, y) != icon_get_pixel(&expected, x, y);
        return differ == 0;
      },
      30s);
  if (lines("props").back().find("MINUTE=47") == std::string::npos) GTEST_SKIP() << "the minute changed";
  EXPECT_TRUE(same) << differ << " pixels differ";
}

// "-font=" sets every object's font, half as large again for the time fields
// and their colons; graphic boxes keep theirs.
TEST_F(ClockProgram, FontOptionSizesTheObjects) {
  ASSERT_NO_FATAL_FAILURE(start_clock({"-font=10"}, zone_for(9, 0, 5)));
  ASSERT_TRUE(ticks(1)) << clock_log();
  std::map<int, int> heights;  // object: height
  for (const std::string& l : lines("call")) {
    int command = 0, tree = 0, object = 0, height = 0;
    if (std::sscanf(l.c_str(), "call %d %d %d %d", &command, &tree, &object, &height) == 4 && command == 44) {
      EXPECT_EQ(tree, 0) << l;
      heights[object] = height;
    }
  }
  for (int large : {2, 14, 17, 32, 33}) EXPECT_EQ(heights[large], 15) << large;
  for (int plain : {1, 10, 11, 15, 34, 77}) EXPECT_EQ(heights[plain], 10) << plain;
  EXPECT_EQ(heights.count(0), 0u);  // the graphic box
  EXPECT_EQ(heights.count(-1), 0u);
  EXPECT_EQ(heights.size(), 65u);  // every object of the window but the window and the graphic box
}

// Stepping back month by month from today stops the year at 1900.
TEST_F(ClockProgram, YearStopsAt1900) {
  const long offset = qe::test::zone_offset_for(9, 0, 5);
  ASSERT_NO_FATAL_FAILURE(start_clock({}, qe::test::zone_text(offset)));
  // Ready for events once the window is drawn and shows its month a second time.
  ASSERT_TRUE(ticks(1)) << clock_log();
  ASSERT_TRUE(qe::test::poll_for([&] { return lines("title").size() >= 2; }, 30s)) << clock_log();
  const std::time_t local = std::time(nullptr) - offset;
  std::tm today{};
  gmtime_r(&local, &today);
  const size_t steps = size_t(today.tm_year) * 12 + size_t(today.tm_mon) + 3;  // three past January 1900
  const size_t before = lines("title").size();
  // The clock's event queue is bounded: a step that does not fit waits for room.
  for (size_t i = 0; i < steps; ++i)
    ASSERT_TRUE(qe::test::poll_for([&] { return send(0, 11); }, std::chrono::seconds(30))) << i;
  ASSERT_TRUE(qe::test::poll_for([&] { return lines("title").size() >= before + steps; }, std::chrono::seconds(120)))
      << lines("title").size() - before << " of " << steps;
  const auto titles = lines("title");
  bool january = false;
  for (const std::string& t : titles) {
    const int year = std::atoi(t.c_str() + t.rfind(' ') + 1);
    EXPECT_GE(year, 1900) << t;
    january = january || t == "title January 1900";
  }
  EXPECT_TRUE(january);
}

}  // namespace
