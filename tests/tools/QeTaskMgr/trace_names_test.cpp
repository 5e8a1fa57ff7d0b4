// The monitor's name tables and time texts.
#include <gtest/gtest.h>

#include <string>

#include "tools/QeTaskMgr/trace_names.h"

namespace {

using namespace qe::taskmgr;

TEST(TraceNames, EventNames) {
  const std::pair<int32_t, std::u16string> cases[] = {
      {-1, u"-1"},          {-2, u"QE_CANCEL"},       {-31, u"QE_"},         {-57, u"QE_USER_MSG"},
      {-93, u"QE_SCREEN_SAVER"}, {-94, u"-94"},       {0, u"0"},             {17, u"17"}};
  for (const auto& [code, name] : cases) EXPECT_EQ(event_name(code), name) << code;
}

TEST(TraceNames, KeyNames) {
  const std::pair<int32_t, std::u16string> cases[] = {
      {13, u"QE_RETURN"},        {10, u"QE_CTRL_J"},           {65, u"\"A\""},
      {0, u"0x0"},               {31, u"0x1f"},                {0x10020, u"QE_ALT_SPACE"},
      {0x860089, u"QE_CTRL_SHIFT_PAGEUP"}, {0x7F, u"QE_DELETE"}, {0x42000C, u"QE_CTRL_F12"},
      {0x410004, u"QE_ALTF4"},   {-16, u"QE_WINDOW_HSLIDER"},  {0x2001B, u"QE_CTRL_ESCAPE"},
      {0x4000D, u"0x4000d"},     // RETURN takes no modifier name
      {0x80000B | 0x40000, u"QE_SHIFT_UP"}, {256, u"0x100"}, {-1, u"0xffffffff"}};
  for (const auto& [code, name] : cases) EXPECT_EQ(key_name(code), name) << std::hex << code;
  EXPECT_EQ(key_name_count(), 125);
}

TEST(TraceNames, PoolModeKindAndErrorNames) {
  EXPECT_EQ(pool_name(-7), u"QE_VECTOR_OBJECT_POOL");
  EXPECT_EQ(pool_name(-2), u"QE_TEXT_POOL");
  EXPECT_EQ(pool_name(-10), u"-10");
  EXPECT_EQ(change_mode_name(0x12), u"QE_GREPLACE");
  EXPECT_EQ(change_mode_name(6), u"invalid");
  EXPECT_EQ(bitmap_kind_name(20), u"QE_TREND_PROPERTIES");
  EXPECT_EQ(bitmap_kind_name(14), u"0xe");
  EXPECT_EQ(bitmap_kind_name(0), u"QE_BMP_BITMAP");
  EXPECT_EQ(error_text(31), u"shared ressource, window not owned");
  EXPECT_EQ(error_text(37), u"");
  EXPECT_EQ(error_text(47), u"design file *.conf not available");
  EXPECT_EQ(error_text(48), u"");
  EXPECT_EQ(error_text(-1), u"");
}

TEST(TraceTime, FormatsAndParses) {
  struct Case {
    int32_t value, form, divider;
    const char* text;
  };
  const Case cases[] = {
      {3723456, static_cast<int32_t>(0x80000002), 1, "2:03.456"},  // no hours in this form
      {12345, 0, 1, "2:03.45"},
      {65432123, static_cast<int32_t>(0x80000002), 1000, "1:05.432.123"},
      {372345, 0, 1, "1:02:03.45"},
      {1234, 0, 1, "12.34"},
      {65000, static_cast<int32_t>(0x80000000), 1, "1:05"},
      {65430, static_cast<int32_t>(0x80000001), 1, "1:05.43"},
      {1500, 1, 1000, "0:00.001.500"}};
  for (const Case& c : cases) EXPECT_EQ(format_trace_time(c.value, c.form, c.divider), c.text) << c.value;
}

TEST(TraceTime, ParseReadsBackRowTimes) {
  EXPECT_EQ(parse_time_text(u"1:05.432.123"), 65432123);
  EXPECT_EQ(parse_time_text(u"2:03.456"), 123456);
  EXPECT_EQ(parse_time_text(u"2:03.45,6"), 1230456);
  EXPECT_EQ(parse_time_text(u"123456:00.000"), 0);  // more than five minute digits
  EXPECT_EQ(parse_time_text(u"no time"), 0);
  EXPECT_EQ(parse_time_text(u""), 0);
  for (int32_t v : {0, 999, 1000, 59999999, 120000000}) {
    std::string t = format_trace_time(v, static_cast<int32_t>(0x80000002), 1000);
    EXPECT_EQ(parse_time_text(widen(t).c_str()), v % 3600000000LL) << t;
  }
}

}  // namespace
