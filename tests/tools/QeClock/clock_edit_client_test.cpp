// Editing the time and the date in QeClock's date-and-time window: events of
// its form queued by this process, the texts the clock set read from the
// server's API trace ("-proto"), its other calls from the recording server.
#include "tests/tools/QeClock/clock_session.h"
#include "tests/server/protocol_lines.h"
#include "tools/QeClock/clock_model.h"

namespace {

QE_CHILD(clock_proto_server) { qe::test::run_recording_server(true); }

constexpr int kHourField = 2, kMinuteField = 14, kSecondField = 17;
constexpr int kHourDown = 43, kMinuteDown = 16, kSecondUp = 13;
constexpr int kMonthForward = 12, kSet = 34;
constexpr int kCells[42] = {15, 18, 20, 22, 24, 26, 28, 36, 37, 38, 39, 40, 41, 42, 50, 51, 52, 53, 54, 55, 56,
                            64, 65, 66, 67, 68, 69, 70, 78, 79, 80, 81, 82, 83, 84, 19, 21, 23, 25, 27, 29, 30};

class ClockEdit : public qe::test::ClockSession {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start("clock_proto_server"));
    // Setting the clock would go to the time service: a stand-in that records it.
    mkdir(dir_.file("bin").c_str(), 0700);
    const std::string script = dir_.file("bin/timedatectl");
    ASSERT_TRUE(qe::test::write_file(script, "#!/bin/sh\necho \"$@\" >> '" + dir_.file("timedatectl.calls") + "'\nexit 1\n"));
    chmod(script.c_str(), 0700);
    const char* path = getenv("PATH");
    path_ = dir_.file("bin") + ":" + (path ? path : "");
  }
  void start_editing(int h, int m, int s, long* offset = nullptr) {
    const long o = qe::test::zone_offset_for(h, m, s);
    if (offset) *offset = o;
    ASSERT_NO_FATAL_FAILURE(start_clock({}, qe::test::zone_text(o), {{"PATH", path_}}));
    // Ready for events once the window is drawn and shows its month a second time.
    ASSERT_TRUE(ticks(1)) << clock_log();
    ASSERT_TRUE(qe::test::poll_for([&] { return lines("title").size() >= 2; }, std::chrono::seconds(30)))
        << clock_log();
  }
  // After the events sent so far, a few ticks more: the clock has read them.
  void settle() {
    const size_t now = lines("props").size();
    ASSERT_TRUE(ticks(now + 3)) << clock_log();
  }
  // The texts the clock set into an object, in order, from the API trace
  // (reading it ends the trace).
  static std::vector<std::string> texts_of(const std::vector<std::string>& trace, int object) {
    const std::string call = "qe_set_text(0," + std::to_string(object) + ",\"";
    std::vector<std::string> out;
    for (const std::string& t : trace)
      if (t.rfind(call, 0) == 0) out.push_back(t.substr(call.size(), t.find('"', call.size()) - call.size()));
    return out;
  }
  static std::vector<std::string> trace() {
    std::vector<std::string> lines;
    for (const qe::test::ProtoRecord& r : qe::test::saved_profile())
      if (r.kind == qe::kTraceLine) lines.emplace_back(r.text.begin(), r.text.end());
    return lines;
  }

  std::string path_;
};

// At 00:00 minute-down shows 59 and hour-down 23; both stay while the
// seconds run on.
TEST_F(ClockEdit, StepsWrapAndEditedFieldsStay) {
  ASSERT_NO_FATAL_FAILURE(start_editing(0, 0, 5));
  ASSERT_TRUE(send(0, kMinuteDown));
  ASSERT_TRUE(send(0, kHourDown));
  ASSERT_NO_FATAL_FAILURE(settle());
  const auto lines = trace();
  const auto hours = texts_of(lines, kHourField), minutes = texts_of(lines, kMinuteField),
             seconds = texts_of(lines, kSecondField);
  ASSERT_FALSE(hours.empty());
  ASSERT_FALSE(minutes.empty());
  EXPECT_EQ(hours.back(), "23");
  EXPECT_EQ(minutes.back(), "59");
  // The seconds went on after the edits.
  size_t last_minute = 0, last_second = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("qe_set_text(0,14,", 0) == 0) last_minute = i;
    if (lines[i].rfind("qe_set_text(0,17,", 0) == 0) last_second = i;
  }
  EXPECT_GT(last_second, last_minute);
  EXPECT_GE(seconds.size(), 2u);
}

// Sixty steps up bring the seconds round once: from 59 to "00".
TEST_F(ClockEdit, SecondUpWrapsAt59) {
  ASSERT_NO_FATAL_FAILURE(start_editing(8, 30, 5));
  // The clock's event queue is bounded: a step that does not fit waits for room.
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(qe::test::poll_for([&] { return send(0, kSecondUp); }, std::chrono::seconds(30)));
  ASSERT_NO_FATAL_FAILURE(settle());
  const auto seconds = texts_of(trace(), kSecondField);
  ASSERT_GE(seconds.size(), 60u);
  // Once edited, only the steps set the field: its last sixty texts.
  const std::vector<std::string> steps(seconds.end() - 60, seconds.end());
  int wraps = 0;
  for (size_t i = 1; i < steps.size(); ++i) {
    ASSERT_EQ(std::atoi(steps[i].c_str()), (std::atoi(steps[i - 1].c_str()) + 1) % 60) << steps[i - 1] << " " << steps[i];
    ASSERT_EQ(steps[i].size(), 2u) << steps[i];
    if (steps[i - 1] == "59") {
      EXPECT_EQ(steps[i], "00");
      ++wraps;
    }
  }
  EXPECT_EQ(wraps + (steps.back() == "59" ? 1 : 0), 1);
}

// A 31 chosen in March and kept while stepping to April marks no cell; Set
// then refuses the date and says so, and the time service is never asked.
TEST_F(ClockEdit, DayOfMarchKeptInAprilIsRefused) {
  long offset = 0;
  ASSERT_NO_FATAL_FAILURE(start_editing(10, 0, 5, &offset));
  const std::time_t local = std::time(nullptr) - offset;
  std::tm today{};
  gmtime_r(&local, &today);
  int year = today.tm_year + 1900, month = today.tm_mon + 1;
  // Each step is sent once the one before it shows, so that they are read in order.
  auto step_forward = [&](int to_year, int to_month) {
    static const char* const kNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
    const std::string title = std::string("title ") + kNames[to_month - 1] + " " + std::to_string(to_year);
    ASSERT_TRUE(send(0, kMonthForward));
    ASSERT_TRUE(qe::test::poll_for(
        [&] {
          const auto titles = lines("title");
          return !titles.empty() && titles.back() == title;
        },
        std::chrono::seconds(30)))
        << title;
  };
  // The local date may turn over while the test runs: only just before midnight.
  while (month != 3) {
    qe::clock::step_month(&year, &month, 1);
    ASSERT_NO_FATAL_FAILURE(step_forward(year, month));
  }
  const auto march = qe::clock::month_layout(year, 3);
  int cell = -1;
  for (int i = 0; i < 42; ++i)
    if (march[i].this_month && march[i].day == 31) cell = kCells[i];
  ASSERT_GT(cell, 0);
  ASSERT_TRUE(send(0, cell));
  ASSERT_NO_FATAL_FAILURE(settle());
  // The marker went round the cell of the 31st; stepping to April neither
  // moves it nor leaves it shown.
  const std::string mark = "call 130 0 77 ", hide = "call 156 0 77 256 1 ";
  const auto before = lines("call");
  ASSERT_GE(before.size(), 2u);
  EXPECT_EQ(before[before.size() - 2].rfind(mark, 0), 0u) << before[before.size() - 2];
  EXPECT_EQ(before.back().rfind("call 156 0 77 256 0 ", 0), 0u) << before.back();
  ASSERT_NO_FATAL_FAILURE(step_forward(year, 4));
  ASSERT_NO_FATAL_FAILURE(settle());
  const auto after = lines("call");
  ASSERT_GT(after.size(), before.size());
  EXPECT_EQ(after.back().rfind(hide, 0), 0u) << after.back();
  for (size_t i = before.size(); i < after.size(); ++i) EXPECT_NE(after[i].rfind(mark, 0), 0u) << after[i];

  ASSERT_TRUE(send(0, kSet));
  ASSERT_TRUE(qe::test::poll_for([&] { return !lines("dialog").empty(); }, std::chrono::seconds(30))) << clock_log();
  char expected[80];
  std::snprintf(expected, sizeof expected, "dialog Can't set the time: %04d-04-31 does not exist", year);
  EXPECT_EQ(lines("dialog").front(), expected);
  EXPECT_FALSE(qe::test::file_exists(dir_.file("timedatectl.calls")));
}

}  // namespace
