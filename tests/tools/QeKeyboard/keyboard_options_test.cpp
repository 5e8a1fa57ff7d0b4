#include "tools/QeKeyboard/keyboard_options.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qe {
namespace {

KeyboardOptions parse(std::vector<std::string> args) {
  args.insert(args.begin(), "QeKeyboard");
  static std::vector<std::string> keep;
  keep = args;
  std::vector<char*> argv;
  for (std::string& a : keep) argv.push_back(a.data());
  return parse_keyboard_options(static_cast<int>(argv.size()), argv.data());
}

TEST(KeyboardOptions, ReadsTheCommandLine) {
  ::unsetenv("KEYBOARD_NUMBLOCK");
  KeyboardOptions o = parse({"-rsc=3", "-tree=1", "-obj=12", "-x=10", "-y=20", "-h=18", "-w=99", "-t", "-p",
                             "-ppid=77", "-fh=14", "-ft=32", "-width=50%", "-color=4"});
  EXPECT_TRUE(o.attached);
  EXPECT_EQ(o.rsc, 3);
  EXPECT_EQ(o.tree, 1);
  EXPECT_EQ(o.obj, 12);
  EXPECT_EQ(o.x, 10);
  EXPECT_EQ(o.y, 20);
  EXPECT_EQ(o.h, 18);
  EXPECT_TRUE(o.pass_once);
  EXPECT_EQ(o.ppid, 77);
  EXPECT_STREQ(o.fh, "14");
  EXPECT_STREQ(o.ft, "32");
  EXPECT_STREQ(o.width, "50%");
  EXPECT_EQ(o.color, 4);
  EXPECT_FALSE(o.edit);
  EXPECT_FALSE(o.numblock);

  o = parse({"-num"});
  EXPECT_TRUE(o.numeric_only && o.numblock && o.attached);
  o = parse({"-num=on"});
  EXPECT_TRUE(o.numblock && !o.attached);
}

TEST(KeyboardOptions, LayoutFileArgumentMeansEdit) {
  const struct {
    std::vector<std::string> args;
    const char* file;
  } cases[] = {
      {{"C:\\x\\de.kbd"}, "C:/x/de.kbd"},
      {{"-edit", "/x/fr.kbd"}, "/x/fr.kbd"},
      {{"-file=a.kbd"}, ""},
      {{"notes.txt"}, ""},
  };
  for (const auto& c : cases) {
    const KeyboardOptions o = parse(c.args);
    EXPECT_EQ(o.file, c.file);
    EXPECT_EQ(o.edit, *c.file != 0 || c.args[0] == "-edit");
  }
}

TEST(KeyboardOptions, NumblockVariableAndLongNumbers) {
  ::setenv("KEYBOARD_NUMBLOCK", "ON", 1);
  EXPECT_TRUE(parse({}).numblock);
  ::setenv("KEYBOARD_NUMBLOCK", "yes", 1);
  EXPECT_FALSE(parse({}).numblock);
  ::unsetenv("KEYBOARD_NUMBLOCK");
  const std::string big(50, '9');
  const KeyboardOptions o = parse({"-x=" + big, "-rsc=-" + big, "-raise=" + big});
  EXPECT_EQ(o.x, 2147483647);
  EXPECT_EQ(o.rsc, -2147483647 - 1);
  EXPECT_EQ(o.raise, 2147483647);
}

TEST(KeyboardOptions, UsageEndsWithTheNumblockLine) {
  const auto& lines = keyboard_usage_lines();
  EXPECT_EQ(lines.front(), "QeKeyboard [options] [filename]");
  EXPECT_EQ(lines.back(), "\nKEYBOARD_NUMBLOCK=[on/off]           show/hide numeric block\n");
}

}  // namespace
}  // namespace qe
