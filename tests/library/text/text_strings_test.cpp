// 16-bit string functions and the wildcard compare.
#include <gtest/gtest.h>

#include <string>

#include "library/text/text.h"
#include "library/text/text_internal.h"

namespace {

TEST(UnicodeStrings, CopyAndAppendReturnTheTerminator) {
  char16_t buf[16] = {};
  char16_t* end = unicode_cpy(buf, u"ab");
  EXPECT_EQ(end, buf + 2);
  end = unicode_cat(buf, u"cde");
  EXPECT_EQ(end, buf + 5);
  EXPECT_EQ(*end, 0);
  EXPECT_EQ(std::u16string(buf), u"abcde");
  EXPECT_EQ(unicode_len(buf), 5);
  EXPECT_EQ(unicode_len(u""), 0);
}

TEST(UnicodeStrings, BoundedCopy) {
  struct Case {
    const char16_t* src;
    int n;
    const char16_t* want;  // the buffer afterwards, which starts as "ZZZZZZ"
    int advanced;
  };
  const Case cases[] = {
      {u"abc", 2, u"ab\0ZZZ", 2},   // cut: terminated
      {u"abc", 3, u"abcZZZ", 3},    // exactly n units: no terminator
      {u"abc", 5, u"abc\0ZZ", 3},   // shorter: terminated
      {u"", 0, u"ZZZZZZ", 0},
      {u"abc", 0, u"\0ZZZZZ", 0},
  };
  for (const Case& c : cases) {
    std::u16string buf(6, u'Z');
    EXPECT_EQ(unicode_ncpy(buf.data(), c.src, c.n) - buf.data(), c.advanced);
    EXPECT_EQ(buf, std::u16string(c.want, 6)) << c.n;
  }
}

TEST(UnicodeStrings, Compare) {
  const char16_t* a = u"a";
  EXPECT_EQ(unicode_cmp(nullptr, nullptr), 0);
  EXPECT_LT(unicode_cmp(nullptr, a), 0);
  EXPECT_GT(unicode_cmp(a, nullptr), 0);
  EXPECT_EQ(unicode_cmp(u"abc", u"abc"), 0);
  EXPECT_LT(unicode_cmp(u"ab", u"abc"), 0);
  EXPECT_EQ(unicode_cmp(u"b", u"a"), 1);
  EXPECT_GT(unicode_cmp(u"\xFFFF", u"a"), 0);  // units are unsigned
  EXPECT_EQ(unicode_ncmp(u"abX", u"abY", 2), 0);
  EXPECT_NE(unicode_ncmp(u"abX", u"abY", 3), 0);
  EXPECT_EQ(unicode_ncmp(u"a", u"b", 0), 0);

  EXPECT_EQ(unicode_ansi_cmp(u"abc", "abc"), 0);
  EXPECT_EQ(unicode_ansi_cmp(u"abd", "abc"), 1);
  EXPECT_LT(unicode_ansi_cmp(u"ab", "abc"), 0);
  // Bytes 0x80..0xFF are taken as negative and never equal a unit.
  EXPECT_EQ(unicode_ansi_cmp(u"\x00E4", "\xE4"), 0xE4 - static_cast<signed char>('\xE4'));
}

TEST(UnicodeStrings, DecimalValue) {
  struct Case {
    std::u16string text;
    long value;
  };
  const Case cases[] = {
      {u"42", 42},  {u"  -42xyz", -42}, {u"\t+0012", 12}, {u"12 34", 12}, {u"abc", 0}, {u"", 0},
      {std::u16string(120, u' ') + u"5", 0},  // only the first 99 units are looked at
      {std::u16string(98, u' ') + u"5", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(wcs_to_l(c.text.c_str()), c.value);
}

TEST(UnicodeStrings, LowerInPlace) {
  char text[] = "ABC def \xC4 Z[";
  qe::lower_in_place(text);
  EXPECT_STREQ(text, "abc def \xC4 z[");
}

TEST(Wildcards, Cases) {
  struct Case {
    const char16_t* name;
    const char16_t* pattern;
    int count;
    int result;
  };
  const Case cases[] = {
      {u"readme.txt", u"*.txt", 5, 0},
      {u"ab", u"ab?", 3, 0},        // a "?" at the end may match nothing
      {u"abc", u"a*b*", 4, 0},
      {u"acd", u"a*b*", 4, -1},
      {u"abc", u"a?", 2, -1},       // pattern used up while "c" remains
      {u"abc", u"abc", 3, 0},
      {u"abc", u"abd", 3, -1},
      {u"README.TXT", u"*.txt", 5, -1},
      {u"x.txt.bak", u"*.txt", 5, -1},  // the last run ends the name
      {u"a.txt", u"*.txtXYZ", 5, 0},    // only count units take part
      {u"abc", u"abc", 4, -1},          // pattern shorter than count
      {u"abc", u"abc", 0, -1},
      {u"a", u"abcd", 4, -1},           // name too short for the literals
      {u"a", u"a*", 2, 0},
      {u"abc", u"*?", 2, 0},
      {u"abc", u"*?c", 3, 0},           // "?" after "*" folds into it
      {u"", u"*", 1, 0},
      {u"", u"?", 1, -1},
      {u"abXabYc", u"*ab?c", 5, -1},    // first occurrence only, no backtracking
      {u"xaby", u"*a?y", 4, 0},
      {u"abab", u"*ab", 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(_cmpnamW(c.name, c.pattern, c.count), c.result)
        << std::u16string(c.name).size() << " " << c.count;
  }
  EXPECT_EQ(_cmpnam("readme.txt", "*.txt", 5), 0);
  EXPECT_EQ(_cmpnam("readme.doc", "*.txt", 5), -1);
}

}  // namespace
