// The printf engine of 16-bit output and its callers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <string>

#include "library/text/text.h"

namespace {

std::string show(const std::u16string& s) {
  std::string out;
  for (char16_t u : s) {
    if (u >= 0x20 && u < 0x7F) {
      out += static_cast<char>(u);
    } else {
      char b[10];
      std::snprintf(b, sizeof b, "\\x%04X", static_cast<unsigned>(u));
      out += b;
    }
  }
  return out;
}

std::u16string format(int kind, const char16_t* fmt, ...) {
  std::u16string out(4096, u'\xAAAA');
  va_list ap;
  va_start(ap, fmt);
  const int n = qe_vsprintf(out.data(), kind, fmt, ap);
  va_end(ap);
  EXPECT_EQ(out[static_cast<size_t>(n)], 0) << "result and terminator disagree";
  out.resize(static_cast<size_t>(n));
  return out;
}

#define F(...) format(0, __VA_ARGS__)

TEST(Printf, Cases) {
  struct Case {
    std::u16string got;
    std::u16string want;
  };
  const Case cases[] = {
      {F(u"%5.3d", 7), u"  007"},
      {F(u"%-4x|", 255), u"ff  |"},
      {F(u"%#X", 255), u"0XFF"},
      {F(u"%s", static_cast<const char16_t*>(nullptr)), u"<NULL>"},
      {F(u"%Ld", 3.9), u"3"},
      {F(u"%Ld %Lu", -3.9, -1.0), u"-3 4294967295"},
      {F(u"%d", INT_MIN), u"-2147483648"},
      {F(u"%u %x %o", -1, -1, 8), u"4294967295 ffffffff 10"},
      {F(u"%ld %lx", LONG_MIN, -1L), u"-9223372036854775808 ffffffffffffffff"},
      {F(u"%lld", 1LL << 40), u"1099511627776"},
      {F(u"%Zd", -5), u"-5"},
      {F(u"%hd %hx %hu", 0x18000, 0x12345, -1), u"-32768 2345 65535"},
      {F(u"%+d % d %+u", 5, 5, 5), u"+5  5 5"},
      {F(u"%05d|%-05d|", -42, -42), u"-0042|-42  |"},
      {F(u"%#o %#x %#6x %#06x", 8, 0, 255, 255), u"010 0x0   0xff 0x00ff"},
      {F(u"%.0d %d", 0, 0), u"0 0"},
      {F(u"%*d|%*d|%.*d", 5, 42, -5, 42, -3, 7), u"   42|42   |7"},
      {F(u"%c%3c%-3c|", 0x10041, u'x', u'y'), u"A  xy  |"},
      {F(u"%5s|%-5s|%.2s", u"abc", u"abc", u"abc"), u"  abc|abc  |ab"},
      {F(u"%p", reinterpret_cast<void*>(0x1234)), u"00001234"},
      {F(u"%p", reinterpret_cast<void*>(0x123456789a)), u"123456789a"},
      {F(u"%6p", reinterpret_cast<void*>(0xab)), u"    ab"},
      {F(u"%% %q %5"), u"% %q %"},
      {F(u"abc%"), u"abc%"},
      {F(u""), u""},
      {F(u"%.2f|%8.3e|%G", 3.14159, 12345.678, 0.00001), u"3.14|1.235e+04|1E-05"},
      {F(u"%*.*f|%-6.1f|%Lf", 8, 2, 3.14159, 2.25, 2.5), u"    3.14|2.2   |2.500000"},
      {F(u"%d\x4E2D%s", 1, u"\xFFFF" u"123"), u"1\x4E2D\xFFFF" u"123"},
      {format(1, u"%s|%.1s|%s", "\xE4x", "\xE4x", static_cast<const char*>(nullptr)), u"\x00E4x|\x00E4|<NULL>"},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(show(cases[i].got), show(cases[i].want)) << "case " << i;
}

TEST(Printf, CountSoFar) {
  int n = -1;
  long ln = -1;
  EXPECT_EQ(F(u"ab%ncd%lnx", &n, &ln), u"abcdx");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(ln, 4);
}

TEST(Printf, FloatingPointFieldIsBounded) {
  // The C library's part of a field is at most 103 characters.
  EXPECT_EQ(F(u"%.200f", 1e300).size(), 103u);
  EXPECT_EQ(F(u"%500f|", 1.0), std::u16string(103, u' ') + u"|");
}

TEST(Printf, UnicodeSprintfIsLimitedTo1000Units) {
  std::u16string dst(1100, u'\xAAAA');
  EXPECT_EQ(unicode_sprintf(dst.data(), u"%1500d", 1), 1000);
  EXPECT_EQ(dst[999], u' ');
  EXPECT_EQ(dst[1000], 0);
  EXPECT_EQ(dst[1001], u'\xAAAA');
  EXPECT_EQ(unicode_sprintf(dst.data(), u"%s=%d", u"x", 3), 3);
  EXPECT_EQ(std::u16string(dst.c_str()), u"x=3");
}

TEST(Printf, WcsprintfAndAnsiSprintf) {
  char16_t dst[32];
  EXPECT_EQ(wcsprintf(dst, u"%s=%-3d|", u"\x4E2D", 7), 6);
  EXPECT_EQ(std::u16string(dst), u"\x4E2D=7  |");
  qe_set_encoding(nullptr, 0);
  EXPECT_EQ(unicode_ansi_sprintf(dst, "%d-%s", 12, "\xE4"), 4);
  EXPECT_EQ(std::u16string(dst), u"12-\x00E4");
}

}  // namespace
