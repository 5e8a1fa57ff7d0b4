// Position and settings files of the small tools: the key search and its
// numbers, and files that are not what they should be.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/fixtures.h"
#include "tools/QeClock/position_file.h"

namespace {

TEST(CfgGetNumber, ReadsTheNumberBehindTheKey) {
  const std::string digits200(200, '7');
  struct Case {
    std::string text;
    const char* key;
    long expected;
  } cases[] = {
      {"Left:100\nBottom:200\n", "Left", 100},
      {"Left:100\nBottom:200\n", "Bottom", 200},
      {"Left=100\n", "Left", 100},
      {"Left= 100\n", "Left", 0},         // a blank before the digits: no digits
      {"Left=-20\n", "Left", -20},        // left of the first monitor
      {"Left=-\n", "Left", 0},
      {"Bottom=100\n", "Left", -1},       // no such key
      {"Bottom=", "Bottom", 0},
      {"Left", "Left", -1},               // no separator before the end
      {"Left 100\nBottom=5\n", "Left", 5}, // the first separator after the key counts
      {"Left=" + digits200, "Left", 0},   // does not fit 32 bits
      {"Left=2147483647", "Left", 2147483647},
      {"Left=2147483648", "Left", 0},
      {"Left=-2147483648", "Left", -2147483648L},
      {"Left=12ab", "Left", 12},
      {"left=7\nLeft=8", "Left", 8},      // case-sensitive
      {"XLeft:3", "Left", 3},             // anywhere in the text
      {"", "Left", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(cfg_get_number(c.text.c_str(), c.key), c.expected) << c.text << " / " << c.key;
}

// The text ends at its first NUL byte, as a C string does.
TEST(CfgGetNumber, TextEndsAtNul) {
  const std::string text("Left=1\0Bottom=2\n", 16);
  EXPECT_EQ(cfg_get_number(text.c_str(), "Left"), 1);
  EXPECT_EQ(cfg_get_number(text.c_str(), "Bottom"), -1);
  EXPECT_EQ(cfg_get_number(nullptr, "Left"), -1);
  EXPECT_EQ(cfg_get_number("Left=1", ""), -1);
}

TEST(SettingsFile, ReadsBoundedRegularFilesOnly) {
  qe::test::TempDir dir;
  std::string text = "stale";
  EXPECT_FALSE(qe::clock::read_settings_text(dir.file("none.cfg"), &text));
  EXPECT_TRUE(text.empty());
  mkdir(dir.file("folder.cfg").c_str(), 0700);
  EXPECT_FALSE(qe::clock::read_settings_text(dir.file("folder.cfg"), &text));  // a directory counts as no file

  const std::string long_line = "Left=" + std::string(10000, '9');  // no line end
  ASSERT_TRUE(qe::test::write_file(dir.file("long.cfg"), long_line));
  ASSERT_TRUE(qe::clock::read_settings_text(dir.file("long.cfg"), &text));
  EXPECT_EQ(text, long_line);
  EXPECT_EQ(cfg_get_number(text.c_str(), "Left"), 0);
  EXPECT_EQ(cfg_get_number(text.c_str(), "Bottom"), -1);
  ASSERT_TRUE(qe::clock::read_settings_text(dir.file("long.cfg"), &text, 100));
  EXPECT_EQ(text.size(), 100u);
}

TEST(SettingsFile, WritesReplacingTheOldFileReadableByTheOwnerOnly) {
  qe::test::TempDir dir;
  const std::string path = dir.file("p.cfg");
  ASSERT_TRUE(qe::test::write_file(path, std::string(500, 'x')));
  ASSERT_TRUE(qe::clock::write_settings_text(path, "Left=1\nBottom=2\n"));
  const auto bytes = qe::test::read_file(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Left=1\nBottom=2\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(qe::clock::write_settings_text(dir.file("no/such/dir.cfg"), "x"));
}

}  // namespace
