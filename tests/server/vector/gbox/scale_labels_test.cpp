// Value texts of a scale's range and the labels computed from them.
#include <gtest/gtest.h>

#include <string>

#include "server/vector/gbox/scales.h"

namespace qe {
namespace {

TEST(ScaleValue, NumberUnitAndRawText) {
  struct Case {
    const char16_t* text;
    double value;
    int32_t decimals;
    std::u16string unit, raw;
  } const cases[] = {
      {u"0 bar;LAST=100 bar", 0, 0, u"bar", u"0 bar"},
      {u"  12.50kg", 12.5, 2, u"kg", u"  12.50kg"},
      {u"10.0;", 10, 1, u"", u"10.0"},
      {u"-3,  m/s", -3, 0, u"m/s", u"-3,  m/s"},
      {u"+7%", 7, 0, u"", u"+7%"},
      {u"", 0, 0, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.raw.begin(), c.raw.end()));
    int32_t decimals = -1;
    qe_wchar unit[100], raw[100];
    EXPECT_DOUBLE_EQ(parse_scale_value(c.text, &decimals, unit, raw), c.value);
    EXPECT_EQ(decimals, c.decimals);
    EXPECT_EQ(std::u16string(unit), c.unit);
    EXPECT_EQ(std::u16string(raw), c.raw);
  }
}

TEST(ScaleValue, LongTextsStopAtTheirBuffers) {
  const std::u16string text = u"5 " + std::u16string(300, u'u');
  qe_wchar unit[100], raw[100];
  int32_t decimals;
  EXPECT_DOUBLE_EQ(parse_scale_value(text.c_str(), &decimals, unit, raw), 5);
  EXPECT_EQ(std::u16string(unit), std::u16string(99, u'u'));
  EXPECT_EQ(std::u16string(raw).size(), 99u);
}

TEST(ScaleLabel, FormatRules) {
  struct Case {
    double value;
    int32_t decimals;
    bool both_decimal;
    const char16_t* unit;
    std::u16string want;
  } const cases[] = {
      {1.0, 1, false, u"", u"1"},       // an end without decimals: integral values lose ".0"
      {1.0, 1, true, u"", u"1.0"},      // both ends with decimals keep them
      {1.5, 2, false, u"", u"1.5"},     // trailing zeros go
      {2.7, 0, false, u"", u"2"},       // truncated, not rounded
      {-2.7, 0, false, u"", u"-2"},
      {20.0, 0, false, u"bar", u"20 bar"},
      {0.25, 1, true, nullptr, u"0.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.want.begin(), c.want.end()));
    EXPECT_EQ(format_scale_label(c.value, c.decimals, c.both_decimal, c.unit), c.want);
  }
}

TEST(ScaleLabel, HugeValuesAreFormattedWhole) {
  // The nearest double to 1e99 has 99 digits before the point.
  const std::u16string fixed = format_scale_label(1e99, 127, true, u"");
  EXPECT_EQ(fixed.size(), 99u + 1 + 127);
  EXPECT_EQ(fixed.substr(0, 3), u"999");
  EXPECT_EQ(format_scale_label(-1e99, 0, false, u"").size(), 100u);
}

}  // namespace
}  // namespace qe
