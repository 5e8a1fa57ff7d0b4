// Token lists: the n-th token, token numbers and counts.
#include "toollink/textparse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GetToken, Table) {
  const struct {
    const char* text;
    int n;
    int size;
    int result;
    std::string token;  // the buffer afterwards ("#" when unchanged)
  } cases[] = {
      {"off;on", 2, 64, 2, "on"},    {"off;on", 1, 64, 1, "off"}, {"off;on", 3, 64, -1, "#"},
      {"off;on", 0, 64, -1, "#"},    {"off;on", -1, 64, -1, "#"}, {"a;;b", 2, 64, 2, ""},
      {"a;;b", 3, 64, 3, "b"},       {"a;", 1, 64, 1, "a"},       {"a;", 2, 64, -1, "#"},
      {"", 1, 64, -1, "#"},          {"longtoken", 1, 4, 1, "lon"}, {"off;on", 1, 1, 1, ""},
      {"off;on", 1, 0, -1, "#"},     {"x;y", 2, -5, -1, "#"},
  };
  for (const auto& c : cases) {
    char buffer[64] = "#";
    EXPECT_EQ(GetToken(c.text, ";", c.n, buffer, c.size), c.result) << c.text << " " << c.n;
    EXPECT_EQ(std::string(buffer), c.token) << c.text << " " << c.n;
  }
}

TEST(GetToken, MissingArgumentsLeaveTheBuffer) {
  char buffer[8] = "keep";
  EXPECT_EQ(GetToken(nullptr, ";", 1, buffer, 8), -1);
  EXPECT_EQ(GetToken("a;b", nullptr, 1, buffer, 8), -1);
  EXPECT_EQ(GetToken("a;b", ";", 1, nullptr, 8), -1);
  EXPECT_STREQ(buffer, "keep");
  // Any of the separators splits; the input stays as it was.
  const char text[] = "a,b;c";
  EXPECT_EQ(GetToken(text, ",;", 3, buffer, 8), 3);
  EXPECT_STREQ(buffer, "c");
  EXPECT_STREQ(text, "a,b;c");
}

TEST(GetToken, NumbersCountsAndValues) {
  EXPECT_EQ(GetTokenNr("on", "off;on", ";"), 2);
  EXPECT_EQ(GetTokenNr("of", "off;on", ";"), -1);
  EXPECT_EQ(GetTokenCnt("", ";"), 0);
  EXPECT_EQ(GetTokenCnt("a;;b", ";"), 3);
  EXPECT_EQ(GetTokenCnt("a;", ";"), 1);
  char text[] = "5/x/12";
  char* cursor = text;
  int value = 0;
  EXPECT_EQ(HoleNaechstenWert(&cursor, "/", &value, 1, 10), 0);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(HoleNaechstenWert(&cursor, "/", &value, 1, 10), FEHLER);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(HoleNaechstenWert(&cursor, "/", &value, 1, 10), FEHLER);  // 12 above the range
  EXPECT_EQ(HoleNaechstenWert(&cursor, "/", &value, 1, 10), FEHLER);  // no token left
  EXPECT_EQ(FullStrCmp("abc", "abd", 2), 0);
  EXPECT_EQ(FullStrCmp("abc", "abd", 3), -1);
  EXPECT_EQ(FullStrCmp("", "", 0), -1);
  char buffer[8];
  EXPECT_EQ(GetTokenAtPos("ab;cd;ef", 3, ";", buffer, 8), 3);
  EXPECT_STREQ(buffer, "ef");
}

}  // namespace
