// Finding the rights notice in raw font files, whatever the byte order.
#include "tools/ttf2qef/rights_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

using qe::ttf2qef::find_rights_notice;

std::vector<uint8_t> noise(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(0x80 + (i * 7) % 0x7F);
  return v;
}

void append_utf16(std::vector<uint8_t>* v, const std::u16string& text, bool big_endian) {
  for (char16_t c : text) {
    const uint8_t lo = static_cast<uint8_t>(c), hi = static_cast<uint8_t>(c >> 8);
    v->push_back(big_endian ? hi : lo);
    v->push_back(big_endian ? lo : hi);
  }
  v->push_back(0);
  v->push_back(0);
}

TEST(ConverterRightsNotice, FoundInEitherByteOrderAndAlignment) {
  const std::u16string text = u"COPYRIGHT (c) 2026 Example Foundry";
  for (bool big_endian : {false, true})
    for (size_t lead : {size_t{10}, size_t{11}}) {
      SCOPED_TRACE(testing::Message() << big_endian << " " << lead);
      std::vector<uint8_t> file = noise(lead);
      append_utf16(&file, text, big_endian);
      const auto tail = noise(33);
      file.insert(file.end(), tail.begin(), tail.end());
      EXPECT_EQ(find_rights_notice(file), "COPYRIGHT (c) 2026 Example Foundry");
    }
}

TEST(ConverterRightsNotice, TheSignRunWhenTheWordIsMissing) {
  std::vector<uint8_t> file = noise(9);
  append_utf16(&file, u"\u00A9 2026 by the makers of this typeface", true);
  EXPECT_EQ(find_rights_notice(file), "\xA9 2026 by the makers of this typeface");
  // Shorter than 20 units: not a notice.
  std::vector<uint8_t> short_run = noise(9);
  append_utf16(&short_run, u"\u00A9 2026", true);
  EXPECT_EQ(find_rights_notice(short_run), "");
}

TEST(ConverterRightsNotice, LongNoticesBreakAtABlankAfterAHundredCharacters) {
  std::u16string text = u"Copyright";
  while (text.size() < 230) text += u" word";
  std::vector<uint8_t> file;
  append_utf16(&file, text, false);
  const std::string notice = find_rights_notice(file);
  ASSERT_EQ(notice.size(), text.size());
  const size_t first = notice.find('\n');
  ASSERT_NE(first, std::string::npos);
  EXPECT_GT(first, 100u);
  EXPECT_LT(first, 106u);
  EXPECT_NE(notice.find('\n', first + 1), std::string::npos);
}

TEST(ConverterRightsNotice, EightBitTextIsFoundBytewise) {
  std::vector<uint8_t> file = noise(16);
  const std::string text = "Font data copyright 2026 someone";
  file.insert(file.end(), text.begin(), text.end());
  const std::string notice = find_rights_notice(file);
  EXPECT_EQ(notice.rfind("copyright 2026 someone", 0), 0u);
  EXPECT_EQ(find_rights_notice(noise(64)), "");
  EXPECT_EQ(find_rights_notice({}), "");
}

TEST(ConverterRightsNotice, TheNoticeOfAnInstalledFont) {
  const auto bytes = qe::test::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(bytes.empty());
  const std::string notice = find_rights_notice(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_NE(notice.find("Bitstream"), std::string::npos) << notice;
}

}  // namespace
