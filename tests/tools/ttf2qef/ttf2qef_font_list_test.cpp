// The lines of the converter's font list.
#include "tools/ttf2qef/font_list.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using qe::platform::FontFamily;

FontFamily family(const char* name, uint8_t pitch, int weight, bool italic, uint8_t charset) {
  FontFamily f;
  f.name = name;
  f.pitch_and_family = pitch;
  f.weight = weight;
  f.italic = italic;
  f.charset = charset;
  return f;
}

TEST(ConverterFontList, LinesDescribeThePitchWeightStyleAndCharacterSet) {
  struct Case {
    FontFamily f;
    const char* line;
  };
  const Case cases[] = {
      {family("Arial", 0x22, 400, false, 0), "Arial\tProportional\tANSI"},
      {family("Courier New", 0x31, 400, false, 0), "Courier New\tFixed\tANSI"},
      {family("Mono", 0x01, 500, false, 204), "Mono\tFixed, Medium\tRUSSIAN"},
      {family("Heavy", 0x02, 600, true, 161), "Heavy\tProportional, Bold, Italic\tGREEK"},
      {family("Light", 0x02, 300, true, 1), "Light\tProportional, Italic\tDEFAULT"},
      {family("Odd", 0x02, 400, false, 99), "Odd\tProportional\tUnknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(qe::ttf2qef::list_line(c.f), c.line);
}

TEST(ConverterFontList, CharacterSetNames) {
  struct Case {
    uint8_t charset;
    const char* name;
  };
  const Case cases[] = {{0, "ANSI"},          {1, "DEFAULT"},      {2, "SYMBOL"},      {77, "MAC"},
                        {128, "SHIFTJIS"},    {129, "HANGEUL"},    {130, "JOHAB"},     {134, "GB2312"},
                        {136, "CHINESEBIG5"}, {161, "GREEK"},      {162, "TURKISH"},   {177, "HEBREW"},
                        {178, "ARABIC"},      {186, "BALTIC"},     {204, "RUSSIAN"},   {222, "THAI"},
                        {238, "EASTEUROPE"},  {255, "OEM"},        {3, "Unknown"}};
  for (const Case& c : cases) EXPECT_STREQ(qe::ttf2qef::charset_name(c.charset), c.name) << int{c.charset};
}

// The installed DejaVu families as the platform lists them.
TEST(ConverterFontList, InstalledFamiliesShowTheirPitch) {
  const auto all = qe::ttf2qef::listed_families();
  ASSERT_TRUE(std::is_sorted(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; }));
  auto line_of = [&](const char* name) -> std::string {
    for (const auto& f : all)
      if (f.name == name) return qe::ttf2qef::list_line(f);
    return {};
  };
  EXPECT_EQ(line_of("DejaVu Sans").rfind("DejaVu Sans\tProportional", 0), 0u) << line_of("DejaVu Sans");
  EXPECT_EQ(line_of("DejaVu Sans Mono").rfind("DejaVu Sans Mono\tFixed", 0), 0u) << line_of("DejaVu Sans Mono");
  EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const auto& f) { return f.name.rfind('@', 0) == 0; }));
}

}  // namespace
