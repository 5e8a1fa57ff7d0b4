// The syslog client: message format, filtering, and datagrams on a listener.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/toollink/toollink_support.h"
#include "toollink/hostlog.h"

namespace {

using qe::test::SyslogListener;

std::string format(const qe::toollink::SyslogHeader& h, size_t size, const char* fmt, ...) {
  std::string out(size, '\0');
  va_list args;
  va_start(args, fmt);
  const int n = qe::toollink::format_syslog(out.data(), size, h, fmt, args);
  va_end(args);
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

class LocalTimeUtc : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) old_ = tz;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    if (old_.empty()) ::unsetenv("TZ");
    else ::setenv("TZ", old_.c_str(), 1);
    ::tzset();
  }
  static std::time_t at(int year, int month, int day, int h, int m, int s) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    return timegm(&tm);
  }

 private:
  std::string old_;
};

TEST_F(LocalTimeUtc, FormatterLayout) {
  const std::time_t dec12 = at(2026, 12, 12, 21, 57, 43);
  const struct {
    qe::toollink::SyslogHeader header;
    const char* expected;
  } cases[] = {
      {{14, dec12, "PC1", "SyslogTdApi", 1234},
       "<14>Dec 12 21:57:43 PC1 SyslogTdApi[1234]: ovtcomm_recvMsg: CRC failed - COM3"},
      {{131, at(2026, 3, 2, 4, 5, 6), "PC1", "SyslogTdApi", -1},
       "<131>Mar  2 04:05:06 PC1 SyslogTdApi: ovtcomm_recvMsg: CRC failed - COM3"},
      {{14, dec12, "PC1", "", 77}, "<14>Dec 12 21:57:43 PC1 [77]: ovtcomm_recvMsg: CRC failed - COM3"},
      {{14, dec12, "PC1", "", -1}, "<14>Dec 12 21:57:43 PC1 ovtcomm_recvMsg: CRC failed - COM3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format(c.header, 1024, "ovtcomm_recvMsg: CRC failed - %s", "COM3"), c.expected);
}

TEST_F(LocalTimeUtc, FormatterCutsAtTheBufferEnd) {
  const qe::toollink::SyslogHeader h{14, at(2026, 12, 12, 21, 57, 43), "PC1", "Tag", 5};
  const std::string head = "<14>Dec 12 21:57:43 PC1 Tag[5]";  // 30 bytes
  // ": " only when at least 3 bytes are left.
  EXPECT_EQ(format(h, 32, "xyz"), head + "xy");
  EXPECT_EQ(format(h, 33, "xyz"), head + ": x");
  const std::string long_text(2000, 'a');
  EXPECT_EQ(format(h, 1024, "%s", long_text.c_str()).size(), 1024u);
}

TEST(HostLog, PrioritiesOnTheWire) {
  SyslogListener listener;
  ASSERT_TRUE(listener.opened());
  ASSERT_TRUE(HostLogConnected());
  HostLogMessage(LOG_INFO, "info %d", 1);
  HostLogMessage(LOG_LOCAL0 | LOG_ERR, "local0");
  HostLogMessage(0x7F << 3 | LOG_ERR, "facility 127");  // above 23: the default is added
  const auto got = listener.receive();
  ASSERT_EQ(got.size(), 3u);
  const std::string tag = " SyslogTdApi[" + std::to_string(::getpid()) + "]: ";
  EXPECT_EQ(got[0].substr(0, 4), "<14>");
  EXPECT_NE(got[0].find(tag + "info 1"), std::string::npos) << got[0];
  EXPECT_EQ(got[1].substr(0, 5), "<131>");
  EXPECT_EQ(got[2].substr(0, 6), "<1019>");
  for (const auto& m : got) {
    EXPECT_NE(m.back(), '\n');
    EXPECT_NE(m.back(), '\0');
  }
}

TEST(HostLog, MaskAndPriorityLimits) {
  SyslogListener listener;
  ASSERT_TRUE(listener.opened());
  EXPECT_EQ(HostSetLogMask(0x3F), 0xFFu);
  EXPECT_EQ(HostSetLogMask(0), 0x3Fu);  // 0 leaves the mask as it is
  HostLogMessage(LOG_INFO, "info");
  HostLogMessage(LOG_DEBUG, "debug");
  HostLogMessage(0x400 | LOG_ERR, "too high");
  HostLogMessage(LOG_NOTICE, "notice");
  const auto got = listener.receive();
  EXPECT_EQ(HostSetLogMask(0xFF), 0x3Fu);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("notice"), std::string::npos);
}

TEST(HostLog, LongMessageCutTo1024) {
  SyslogListener listener;
  ASSERT_TRUE(listener.opened());
  const std::string text(2000, 'x');
  HostLogMessage(LOG_WARNING, "%s", text.c_str());
  const auto got = listener.receive();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].size(), 1024u);
  EXPECT_EQ(got[0].back(), 'x');
}

TEST(HostLog, OptionsTagAndFacility) {
  {
    // No tag given keeps the previous one; LOG_LOCAL7 becomes the default.
    SyslogListener listener(nullptr, 0, LOG_LOCAL7);
    ASSERT_TRUE(listener.opened());
    HostLogMessage(LOG_ERR, "plain");
    const auto got = listener.receive();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].substr(0, 5), "<187>");
    EXPECT_EQ(got[0].find('['), std::string::npos);
  }
  {
    // A facility outside the mask is not taken.
    SyslogListener listener("T", 0, 0x400);
    ASSERT_TRUE(listener.opened());
    HostLogMessage(LOG_ERR, "plain");
    const auto got = listener.receive();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].substr(0, 5), "<187>");
    EXPECT_NE(got[0].find(" T: plain"), std::string::npos) << got[0];
  }
  HostOpenLog("127.0.0.1", "syslog", 0, LOG_USER);
  HostCloseLog();
}

TEST(HostLog, ClosedClientDropsEverything) {
  SyslogListener listener;
  ASSERT_TRUE(listener.opened());
  HostCloseLog();
  EXPECT_FALSE(HostLogConnected());
  HostLogMessage(LOG_ERR, "dropped");
  EXPECT_TRUE(listener.receive(50).empty());
  EXPECT_EQ(HostOpenLog("no-such-host.invalid", "SyslogTdApi", LOG_PID, 0), 0);
  EXPECT_FALSE(HostLogConnected());
  EXPECT_STRNE(HostLogLastError(), "");
  HostLogMessage(LOG_ERR, "dropped");
  EXPECT_TRUE(listener.receive(50).empty());
}

}  // namespace
