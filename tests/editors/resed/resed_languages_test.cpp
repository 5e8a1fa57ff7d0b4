// The language list file as bytes: encodings, line layout, cuts and limits;
// the language tags. No server: both are local to the designer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/resed/languages.h"

namespace {

using qe::resed::language_list_parse;
using qe::resed::LanguageEntry;

struct Entry {
  int id;
  std::string code;
  std::u16string name;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> entries(const std::string& bytes) {
  std::vector<Entry> out;
  for (const LanguageEntry& e : language_list_parse(bytes)) out.push_back({e.id, e.code, e.readable});
  return out;
}

std::string utf16(const std::u16string& text, bool big_endian, bool mark = true) {
  std::string out;
  const auto put = [&](char16_t c) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  };
  if (mark) put(0xFEFF);
  for (char16_t c : text) put(c);
  return out;
}

std::ostream& operator<<(std::ostream& os, const Entry& e) {
  os << "{" << e.id << ", " << e.code << ", ";
  for (char16_t c : e.name) os << (c < 128 ? char(c) : '?');
  return os << "}";
}

TEST(LanguageListParse, EightBitLines) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Entry> expected;
  } cases[] = {
      {"one line", "de Deutsch", {{0, "de", u"Deutsch"}}},
      {"blanks, tabs and empty lines around",
       "\r\n\n \t fr\t \tFran\xE7" "ais  \r\nit Italiano\n",
       {{2, "fr", u"Fran\u00E7ais  "}, {3, "it", u"Italiano"}}},
      {"codes ignore case", "DE_at \xD6sterreich", {{6400, "DE_at", u"\u00D6sterreich"}}},
      {"unknown codes are skipped", "xx Nowhere\nde Deutsch\nzz", {{0, "de", u"Deutsch"}}},
      {"a code keeps six characters", "az_LATIN Azeri\nsr_CYRILLIC Serbian\nde_CHX Swiss",
       {{273, "az_LAT", u"Azeri"}, {64320, "sr_CYR", u"Serbian"}}},
      {"a line without a name keeps the next line", "de\nfr Fran\xE7" "ais",
       {{0, "de", u""}, {2, "fr", u"Fran\u00E7ais"}}},
      {"a zero byte ends the text", std::string("de Deutsch\nen Eng", 17) + std::string(1, '\0') + "lish\nfr F",
       {{0, "de", u"Deutsch"}, {1, "en", u"Eng"}}},
      {"UTF-8 behind its mark", "\xEF\xBB\xBF" "de Deutsch\nfr Fran\xC3\xA7" "ais",
       {{0, "de", u"Deutsch"}, {2, "fr", u"Fran\u00E7ais"}}},
      {"empty", "", {}},
      {"only blanks", " \t\r\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(entries(c.bytes), c.expected) << c.what;
}

TEST(LanguageListParse, SixteenBitInEitherByteOrder) {
  const std::u16string text = u"de Deutsch\r\ncht \u4E2D\u6587 (\u7E41\u9AD4)\r\nxx none\r\n";
  const std::vector<Entry> expected = {{0, "de", u"Deutsch"}, {6, "cht", u"\u4E2D\u6587 (\u7E41\u9AD4)"}};
  EXPECT_EQ(entries(utf16(text, false)), expected);
  EXPECT_EQ(entries(utf16(text, true)), expected);
  // An odd last byte is no unit: the lines before it stay.
  EXPECT_EQ(entries(utf16(text, false) + "d"), expected);
  EXPECT_EQ(entries(utf16(u"", false)), std::vector<Entry>{});
  EXPECT_EQ(entries(utf16(u"", true)), std::vector<Entry>{});
  // A unit past Latin-1 names no language.
  EXPECT_EQ(entries(utf16(u"d\u0435 Deutsch", false)), std::vector<Entry>{});
}

TEST(LanguageListParse, LimitsOfLongFiles) {
  // Names past 99 characters are cut, the line's rest skipped.
  const std::string long_name(300, 'n');
  const std::vector<Entry> cut = entries("de " + long_name + "\nfr F");
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].name, std::u16string(99, u'n'));
  EXPECT_EQ(cut[1], (Entry{2, "fr", u"F"}));

  // 500 lines give the first 200.
  std::string many;
  for (int i = 0; i < 500; ++i) many += (i % 2 ? "de D" : "en E") + std::to_string(i) + "\n";
  const std::vector<Entry> kept = entries(many);
  ASSERT_EQ(kept.size(), 200u);
  EXPECT_EQ(kept.back(), (Entry{0, "de", u"D199"}));

  // A file of 30,000 bytes is read to its end, in 8 bits and in 16.
  std::string big(29990, '\n');
  big += "de Deutsch";
  EXPECT_EQ(entries(big), (std::vector<Entry>{{0, "de", u"Deutsch"}}));
  const std::u16string wide = std::u16string(15000, u'\n') + u"de Deutsch";
  EXPECT_EQ(entries(utf16(wide, true)), (std::vector<Entry>{{0, "de", u"Deutsch"}}));
}

TEST(LanguageTag, UpperCaseDirectoryOfTheBaseLanguage) {
  const struct {
    int id;
    const char16_t* tag;
  } cases[] = {
      {0, u"DE"},   {1, u"EN"},     {6, u"ZH"},        {7, u"ZH"}, {29, u"ZH"},
      {6400, u"DE"},  // de_AT: the low byte names German
      {250, u"LAT"},  {64320, u"SR"}, {200, u""},      {-1, u""},
  };
  for (const auto& c : cases) {
    std::u16string tag = u"old";
    EXPECT_EQ(qe::resed::language_tag(c.id, &tag), int(std::u16string(c.tag).size())) << c.id;
    EXPECT_EQ(tag, c.tag) << c.id;
  }
}

}  // namespace
