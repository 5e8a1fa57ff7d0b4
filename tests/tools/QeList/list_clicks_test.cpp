#include "tools/QeList/list_clicks.h"

#include <gtest/gtest.h>

namespace qe {
namespace {

using Argv = std::vector<std::string>;

// A two-character stand-in for the inline icon prefix.
constexpr size_t kIcon = 2;

TEST(FileFind, ResultsTakeTheirProgramsIcon) {
  const std::vector<std::string> input = {
      "1:a.txt", "0:b.c", "7:beyond", "no colon", "x:y",
      "\x04" "A QeWrite", "\x04" "B viewer --flag", "\x04" "C tool QeWrite",
  };
  const FileFindList l = read_file_find(input, kIcon);
  ASSERT_EQ(l.programs.size(), 3u);
  const std::vector<std::string> shown = {"\x04" "B\ta.txt", "\x04" "A\tb.c", "7:beyond", "no colon", "x:y"};
  EXPECT_EQ(l.shown, shown);
  EXPECT_EQ(read_file_find({"2:c"}, kIcon).shown, std::vector<std::string>{"2:c"});
  // Program line 2 names QeWrite, so its results show program 0's icon.
  EXPECT_EQ(read_file_find({"2:c", "\x04" "A QeWrite", "\x04" "B v", "\x04" "C QeWrite x"}, kIcon).shown[0],
            "\x04" "A\tc");
}

TEST(FileFind, ClickedFileIsOneArgument) {
  const FileFindList l = read_file_find({"\x04" "A QeWrite", "\x04" "B viewer"}, kIcon);
  struct Case {
    std::string line;
    Argv argv;
  };
  const Case cases[] = {
      {"\x04" "B\tmy \"odd\" name.txt", {"viewer", "/d/my \"odd\" name.txt"}},
      {"\x04" "A\tx.c", {"QeWrite", "/d/x.c"}},
      {"\x04" "Z\tx.c", {"QeWrite", "/d/x.c"}},
      {"", {"QeWrite", "/d/"}},
  };
  for (const Case& c : cases) EXPECT_EQ(file_find_command(l, c.line, "/d/", kIcon), c.argv) << c.line;
}

TEST(MakeClick, FileAndLineFromTheMessage) {
  struct Case {
    const char* raw;
    std::optional<Argv> argv;
  };
  const Case cases[] = {
      {"x.c:12: warning: w", Argv{"QeWrite", "x.c", "-l=12"}},
      {"src/a b.cpp:7:3: error", Argv{"QeWrite", "src/a b.cpp", "-l=7"}},
      {"x.c: In function", std::nullopt},
      {"x.c:12", std::nullopt},
      {":12:", std::nullopt},
      {"gcc -c x.c", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto s = make_message_source(c.raw);
    EXPECT_EQ(s ? std::optional<Argv>(editor_command(*s)) : std::nullopt, c.argv) << c.raw;
  }
  EXPECT_FALSE(make_message_source("x.c:" + std::string(100, '9') + ":"));
}

TEST(GrepClick, HeaderAboveNamesTheFile) {
  const std::vector<std::string> lines = {"ic \"a.c\" 2 hits", "3: foo", "9: foo bar", "ic \"b c.h\"", "  4: x", "junk"};
  struct Case {
    size_t index;
    std::optional<Argv> argv;
  };
  const Case cases[] = {
      {2, Argv{"QeWrite", "a.c", "-l=9", "-f=foo"}},
      {4, Argv{"QeWrite", "b c.h", "-l=4", "-f=foo"}},
      {0, Argv{"QeWrite", "a.c", "-l=1", "-f=foo"}},
      {5, std::nullopt},
      {9, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(grep_command(lines, c.index, kIcon, "foo"), c.argv) << c.index;
  EXPECT_EQ(grep_command({"1: orphan"}, 0, kIcon, "x"), std::nullopt);
}

}  // namespace
}  // namespace qe
