// Splitting script lines: keywords, arguments, quoting and slashes.
#include <gtest/gtest.h>

#include "tools/QeArchive/script.h"

namespace qe {
namespace {

struct LineCase {
  const char* line;
  int code;
  const char* first;
  const char* second;
};

TEST(QesLine, KeywordsAndArguments) {
  const LineCase cases[] = {
      {"Archive: a", kScriptArchive, "a", "."},
      {"ARCHIV: b.qez", kScriptArchive, "b.qez", "."},
      {"copy \"My Files/a.txt\" docs/a.txt", kScriptCopy, "My Files/a.txt", "docs/a.txt"},
      {"cpy: a b", kScriptCopy, "a", "b"},
      {"rcopy src -w=app", kScriptRcopy, "src", "-w=app"},
      {"RCPY: x\\y z\\w", kScriptRcopy, "x/y", "z/w"},
      {" copy a b", kScriptOther, "", ""},
      {"\tcopy a b", kScriptOther, "", ""},
      {"cmd \"copy a\\b c\"", kScriptCmd, "copy a\\b c", "."},
      {"cmd \"del a\\b\"", kScriptCmd, "del a/b", "."},
      {"cmd \"copy a\\b c\" d\\e", kScriptCmd, "copy a\\b c", "d/e"},
      {"LEVEL: 7", kScriptLevel, "7", "."},
      {"Compress: disabled", kScriptCompress, "disabled", "."},
      {"romfs: n arm", kScriptRomfs, "n", "arm"},
      {"romfs: n ARM", kScriptRomfs, "n", "ARM"},
      {"password: \"two words\"", kScriptPassword, "two words", "."},
      {"copy \"a\tb\" c", kScriptCopy, "a", "b\""},  // a tab ends an argument even in quotes
      {"copy a", kScriptCopy, "a", "."},
      {"copy", kScriptCopy, "", ""},
      {"copy \"unbalanced c", kScriptCopy, "unbalanced c", "."},
      {"copy a b third ignored", kScriptCopy, "a", "b"},
      {"copy   a\t\tb", kScriptCopy, "a", "b"},
      {"; a comment", kScriptOther, "a", "comment"},
      {"Archive:a", kScriptOther, "", ""},
      {"unknown: x", kScriptOther, "x", "."},
  };
  for (const LineCase& c : cases) {
    std::string first, second;
    size_t at = 0;
    EXPECT_EQ(script_next_line(c.line, &at, &first, &second), c.code) << c.line;
    EXPECT_EQ(first, c.first) << c.line;
    EXPECT_EQ(second, c.second) << c.line;
  }
}

TEST(QesLine, LineEndsAndEmptyLinesAndTheEnd) {
  const std::string text = "\r\n\r\nArchive: a\r\r\n\ncopy x\ry\nlevel: 5";
  std::string first, second;
  size_t at = 0;
  std::vector<int> codes;
  std::vector<std::string> firsts;
  for (int code; (code = script_next_line(text, &at, &first, &second)) != kScriptEnd;) {
    codes.push_back(code);
    firsts.push_back(first);
  }
  EXPECT_EQ(codes, (std::vector<int>{kScriptArchive, kScriptCopy, kScriptOther, kScriptLevel}));
  EXPECT_EQ(firsts, (std::vector<std::string>{"a", "x", "", "5"}));
  EXPECT_EQ(script_next_line(text, &at, &first, &second), kScriptEnd);
  EXPECT_EQ(at, text.size());
}

TEST(QesLine, LongLinesAndNulBytes) {
  std::string text = "copy \"" + std::string(100000, 'x') + "\" d\n";
  text += std::string("copy a\0b c\n", 11);
  std::string first, second;
  size_t at = 0;
  EXPECT_EQ(script_next_line(text, &at, &first, &second), kScriptCopy);
  EXPECT_EQ(first.size(), 100000u);
  EXPECT_EQ(script_next_line(text, &at, &first, &second), kScriptCopy);
  EXPECT_EQ(first, std::string("a\0b", 3));
  EXPECT_EQ(script_next_line(text, &at, &first, &second), kScriptEnd);
}

}  // namespace
}  // namespace qe
