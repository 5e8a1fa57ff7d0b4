// The selector's positions: code ranges, and the CJK positions through the
// installation's code tables.
#include "tools/ttf2qef/charset_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qe::ttf2qef::CharsetFilter;

code_table* table(const char* name) {
  return qe_load_codetable((std::string(QE_BINARY_DIR) + "/Codetables/" + name + ".tbl").c_str());
}

TEST(ConverterCharsetFilter, RangePositions) {
  struct Case {
    int position;
    char32_t code;
    bool admitted;
  };
  const Case cases[] = {
      {0, 0x0041, true},  {0, 0xFB01, true},  {1, 0x00FF, true},  {1, 0x0100, false}, {4, 0x0400, true},
      {4, 0x045F, true},  {4, 0x0460, false}, {4, 0x0491, true},  {6, 0x0370, true},  {6, 0x0400, false},
      {8, 0x017F, true},  {8, 0x0180, false}, {8, 0x01AF, true},  {8, 0x030C, true},  {8, 0x030D, false},
      {8, 0x20AC, true},  {8, 0x2199, true},  {9, 0x060C, true},  {9, 0x0620, false}, {9, 0xFEFC, true},
      {9, 0x2018, true},  {10, 0x0980, true}, {10, 0x0964, true}, {10, 0x0966, false}, {11, 0x097F, true},
      {11, 0x0980, false}, {12, 0x0E01, true}, {12, 0x0E3B, false}, {12, 0x0E3F, true}, {12, 0x0E5C, false},
      {13, 0x1EA0, true}, {13, 0x1EFA, false}, {14, 0x036F, true}, {14, 0x2027, true}, {14, 0x204B, true},
      {14, 0x2028, false},
  };
  for (const Case& c : cases) {
    const CharsetFilter f(c.position, nullptr);
    EXPECT_EQ(f.admits(c.code), c.admitted) << c.position << " U+" << std::hex << static_cast<int>(c.code);
  }
}

TEST(ConverterCharsetFilter, TablePositionsTakeTheMappedCodesFromU3000) {
  struct Case {
    int position;
    const char* name;
    char32_t mapped, unmapped;
  };
  for (const Case c : {Case{2, "gb2312", 0x4E00, 0xAC00}, Case{3, "big5", 0x4E00, 0xAC00},
                       Case{5, "ksx1001", 0xAC00, 0x0E01}, Case{7, "shiftjis", 0x3042, 0xAC00}}) {
    SCOPED_TRACE(c.name);
    code_table* t = table(c.name);
    ASSERT_NE(t, nullptr);
    // Mapped below U+3000 does not count: the Latin letters are in every table.
    ASSERT_NE(qe_unicode_to_local(t, 0x41), -1);
    const CharsetFilter f(c.position, t);
    EXPECT_TRUE(f.admits(c.mapped));
    EXPECT_FALSE(f.admits(c.unmapped));
    EXPECT_FALSE(f.admits(0x41));
    EXPECT_GT(f.coverage_base(), 0);
  }
}

TEST(ConverterCharsetFilter, KoreanTakesTheJamoAndCountsThemInTheCoverage) {
  code_table* t = table("ksx1001");
  ASSERT_NE(t, nullptr);
  const CharsetFilter korean(5, t);
  EXPECT_TRUE(korean.admits(0x1100));
  EXPECT_TRUE(korean.admits(0x11FF));
  const CharsetFilter same_table_as_gb(2, table("ksx1001"));
  EXPECT_FALSE(same_table_as_gb.admits(0x1100));
  EXPECT_EQ(korean.coverage_base(), same_table_as_gb.coverage_base() + 256);
}

TEST(ConverterCharsetFilter, AMissingTableTakesEveryCode) {
  for (int position : {2, 3, 5, 7}) {
    const CharsetFilter f(position, nullptr);
    EXPECT_TRUE(f.admits(0x41)) << position;
    EXPECT_FALSE(f.has_table());
    EXPECT_EQ(f.coverage_base(), 0);
  }
}

}  // namespace
