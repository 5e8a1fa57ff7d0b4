// The C header of a resource: its formatting from plain tables, and the
// designer's writer on a real server beside the form compiler's header.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <string>

#include "editors/shared/resource_header.h"
#include "tests/support/fixtures.h"

using namespace qe::rscheader;

namespace {

HeaderInput fixture_input() {
  HeaderInput in;
  in.path = "/proj/app";
  in.date = "2026/12/18  10:05";
  in.format = 41;
  in.edition = 3;
  in.pools = {{-2, {{0, "TXT_OK"}, {1, "TXT_ID_1"}, {2, "TXT_ID_12a"}}},
              {-3, {{0, "ICON_ID_0"}}},
              {-4, {}},
              {-6, {{256, "FONT_ID_256"}}},
              {-7, {{0, "VECTOR_ID_0"}}}};
  in.windows = {{{0, "MAIN_WINDOW"}, 0, {{5, "NAME_5"}, {6, "A_THIRTY_CHARACTER_NAME_XXXXXX"}, {-1, "NEGATIVE"}}},
                {{1, "ASK_DIALOG"}, 2, {}},
                {{2, ""}, 0, {{7, "HIDDEN"}}},
                {{3, "ODD_WINDOW"}, 5, {{8, ""}}}};
  return in;
}

TEST(ResourceHeader, EqualsTheHandMadeFile) {
  const std::vector<unsigned char> want = qe::test::read_file(qe::test::fixture("editors/resed/fixtures/app.h"));
  EXPECT_EQ(c_header(fixture_input()), std::string(want.begin(), want.end()));
}

TEST(ResourceHeader, PoolOfDefaultNamesHasNoSection) {
  EXPECT_TRUE(header_pool_section({-2, {{1, "TXT_ID_1"}, {2, "TXT_ID_2"}}}).empty());
  EXPECT_TRUE(header_pool_section({-2, {}}).empty());
  // An empty name counts as named for the section, but gets no define.
  EXPECT_EQ(header_pool_section({-2, {{1, ""}}}), (std::vector<std::string>{"/* TEXT POOL */", ""}));
}

TEST(ResourceHeader, DefaultNames) {
  const struct {
    const char* name;
    bool is_default;
  } cases[] = {{"NAME_12", true},      {"TXT_ID_1", true},    {"ICON_ID_7", true},   {"BITMAP_ID_0", true},
               {"FONT_ID_2", true},    {"TXT_ID_12a", false}, {"TXT_OK", false},     {"VECTOR_ID_3", false},
               {"NAME_3\tx", true},    {"NAME_3\r", true},    {"NAME_", true},       {"name_3", false},
               {"", false},            {"NAME_-1", false}};
  for (const auto& c : cases) EXPECT_EQ(is_default_define_name(c.name), c.is_default) << c.name;
}

TEST(ResourceHeader, LongPathsAreCutInTheBox) {
  HeaderInput in = fixture_input();
  in.path = "/" + std::string(100, 'd') + "/deep\\base";
  const std::vector<std::string> lines = header_opening(in);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(lines[i].size(), 75u) << i;
  EXPECT_EQ(lines[10], "#ifndef _BASE_H");
  EXPECT_EQ(header_closing(in.path).front(), "#endif /* _BASE_H */");
}

TEST(ResourceHeader, DateFormat) {
  EXPECT_EQ(header_date(0), "1970/01/01  00:00");
  EXPECT_TRUE(std::regex_match(header_date(1800000000, true), std::regex(R"(\d{4}/\d\d/\d\d  \d\d:\d\d)")));
}

}  // namespace
