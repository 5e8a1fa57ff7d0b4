// System values: clock texts at chosen local times (a POSIX TZ offset from the
// current UTC time), the groups that answer, ticks and memory figures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "library/core/signals.h"
#include "library/hmi/hmi.h"

namespace {

// Makes the local time read hh:mm:30 now.
class LocalTime {
 public:
  LocalTime(int hh, int mm) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (old) saved_ = old;
    long utc = static_cast<long>(std::time(nullptr) % 86400);
    long offset = utc - (hh * 3600L + mm * 60L + 30);  // local = UTC - offset
    if (offset > 43200) offset -= 86400;
    if (offset < -43200) offset += 86400;
    long a = offset < 0 ? -offset : offset;
    char tz[64];
    std::snprintf(tz, sizeof tz, "XXX%c%02ld:%02ld:%02ld", offset < 0 ? '-' : '+', a / 3600, a / 60 % 60, a % 60);
    setenv("TZ", tz, 1);
    tzset();
  }
  ~LocalTime() {
    if (had_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string saved_;
};

struct Read {
  int result;
  std::string text;
  unsigned char value[8];
};

Read read(const std::string& name) {
  data_node n{};
  n.name = const_cast<char*>(name.c_str());
  Read r{};
  char text[1000] = "unchanged";
  std::memset(r.value, 0xee, 8);
  r.result = hmi_system_value(&n, text, r.value);
  r.text = text;
  return r;
}

TEST(HmiSystemValues, ClockTexts) {
  const struct {
    int hh, mm;
    const char* name;
    const char* text;
  } cases[] = {
      {12, 5, "System.Time.Formated 12 hours.hh:mm am/pm", "12:05 pm"},
      {0, 5, "System.Time.Formated 12 hours.hh:mm am/pm", "12:05 am"},
      {13, 7, "System.Time.Formated 12 hours.hh:mm am/pm", "1:07 pm"},
      {12, 5, "System.Time.Formated 12 hours.hh:mm:ss am/pm", "12:05:30 pm"},
      {15, 5, "System.Time.Formated 12 hours.am or pm", "pm"},
      {15, 5, "System.Time.Formated 24 hours.hh:mm:ss", "15:05:30"},
      {15, 5, "System.Time.Formated 12 hours.hh:mm", "15:05"},
  };
  for (const auto& c : cases) {
    LocalTime at(c.hh, c.mm);
    Read r = read(c.name);
    EXPECT_EQ(r.result, 1) << c.name;
    EXPECT_EQ(r.text, c.text) << c.name << " at " << c.hh << ":" << c.mm;
  }
  {
    LocalTime at(12, 5);
    EXPECT_EQ(read("System.Time.Numerical.12 Hours").value[0], 0);
    EXPECT_EQ(read("System.Time.Numerical.24 Hours").value[0], 12);
    EXPECT_EQ(read("System.Time.Numerical.Minutes").value[0], 5);
    EXPECT_EQ(read("System.Time.Numerical.am or pm").value[0], 1);
  }
}

TEST(HmiSystemValues, GroupsAndItems) {
  Read unlisted = read("System.Time.Whenever");
  EXPECT_EQ(unlisted.result, 1);  // the group matched
  EXPECT_EQ(unlisted.text, "");
  EXPECT_EQ(unlisted.value[0], 0xee);  // nothing produced
  for (const char* name : {"System.Battery", "System.CPU", "System.Frequency", "Plant.Level", "System."})
    EXPECT_EQ(read(name).result, 0) << name;

  Read ticks = read("System.System ticks.Formated.hh:mm:ss.00");
  ASSERT_GE(ticks.text.size(), 3u);
  EXPECT_EQ(ticks.text[ticks.text.size() - 3], '.');
  EXPECT_TRUE(std::isdigit(ticks.text.back()) && std::isdigit(ticks.text[ticks.text.size() - 2]));

  int year, month, day;
  qe_time(&year, &month, &day, nullptr, nullptr, nullptr);
  int32_t v;
  std::memcpy(&v, read("System.Date.Numerical.Year").value, 4);
  EXPECT_EQ(v, year);
  char want[32];
  std::snprintf(want, sizeof want, "%d-%02d-%02d", year, month, day);
  EXPECT_EQ(read("System.Date.Formated.yyyy-mm-dd").text, want);
  EXPECT_EQ(read("System.Date.String.Month").text, hmi_month_names()[month - 1]);
  EXPECT_STREQ(hmi_month_names()[0], "January");
  EXPECT_STREQ(hmi_month_names()[1], "February");
}

TEST(HmiSystemValues, MemoryFigures) {
  long total_phys = 0;
  mfree(nullptr, nullptr, &total_phys, nullptr);
  int64_t kb, mb, bytes;
  std::memcpy(&kb, read("System.Memory.KBytes.Total").value, 8);
  std::memcpy(&mb, read("System.Memory.MBytes.Total").value, 8);
  std::memcpy(&bytes, read("System.Memory.Bytes.Total").value, 8);
  EXPECT_EQ(kb, total_phys);
  EXPECT_EQ(mb, total_phys / 1000);
  EXPECT_EQ(bytes, int64_t{total_phys} * 1000);
  Read used = read("System.Memory.Percent.Used");
  EXPECT_EQ(used.result, 1);
  EXPECT_LE(used.value[0], 100);
}

}  // namespace
