#include "tools/QeList/text_lines.h"

#include <gtest/gtest.h>

namespace qe {
namespace {

using Lines = std::vector<std::u16string>;

std::string utf16(const std::u16string& s, bool big_endian) {
  std::string b = big_endian ? "\xfe\xff" : "\xff\xfe";
  for (char16_t c : s) {
    const char hi = char(c >> 8), lo = char(c & 0xff);
    b += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return b;
}

TEST(ReadTextLines, Forms) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"utf16 le", utf16(u"a\u20ac\r\nb", false), {u"a\u20ac", u"b"}},
      {"utf16 be", utf16(u"a\u20ac\r\nb", true), {u"a\u20ac", u"b"}},
      {"8-bit", "one\r\ntwo\nthree\rfour", {u"one", u"two", u"three", u"four"}},
      {"tab and 4 stay", "a\tb\x04\n", {u"a\tb\x04"}},
      {"form feed ends", "a\nb\fc\nd\n", {u"a", u"b"}},
      {"empty lines", "\n\r\n\n", {u"", u"", u""}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    const auto r = read_text_lines(c.bytes);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(*r, c.lines) << c.name;
  }
}

TEST(ReadTextLines, RefusesBinaryInTheFirstChunk) {
  for (const std::string& bad : {std::string("a\x01"), std::string("a\0b", 3), std::string("x\xff")})
    EXPECT_FALSE(read_text_lines(bad));
  // Past the first 10,000 bytes such a byte only ends the text.
  std::string late(10000, 'a');
  late += "\nb\x01" "c\n";
  const auto r = read_text_lines(late);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (Lines{std::u16string(10000, u'a'), u"b"}));
}

TEST(ReadTextLines, LineEndsAcrossChunks) {
  // CR as byte 10,000 and its LF as the first of the next chunk; a lone LF there too.
  std::string s(9999, 'x');
  s += "\r\ny";
  s += std::string(10000 - 2, 'z');
  s += "\nlast";
  const auto r = read_text_lines(s);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[0].size(), 9999u);
  EXPECT_EQ((*r)[1].size(), 1u + 9998u);
  EXPECT_EQ((*r)[2], u"last");
}

TEST(ReadTextLines, MillionCharacterLine) {
  const auto r = read_text_lines(std::string(1000000, 'q'));
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].size(), 1000000u);
}

TEST(ModuleText, CrLfBecomesLf) {
  EXPECT_EQ(module_text("a\r\nb"), "a\nb");
  EXPECT_EQ(module_text("a\r\nb\rc\r\nd"), "a\nb\rc\r\nd");  // a lone CR stops the conversion
}

}  // namespace
}  // namespace qe
