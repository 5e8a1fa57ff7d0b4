// The editor's command line: modes, the caller's objects, quotes and fonts.
#include <gtest/gtest.h>

#include "tools/QeWrite/write_options.h"

namespace {

using qe::write::Mode;
using qe::write::parse_write_options;

TEST(WriteOptions, ModesAndPath) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    std::string module;
    std::string path;
  };
  const Case cases[] = {
      {{"\"dir/a b.txt\"", "other"}, Mode::file, "", "dir/a b.txt"},
      {{"", "-x", "a.txt"}, Mode::file, "", "a.txt"},
      {{"-dm=m42", "-ns", "-rs=42", "-u"}, Mode::module, "m42", ""},
      {{"a.txt", "-m=text"}, Mode::plain_module, "text", ""},  // a path is ignored for a module
  };
  for (const Case& c : cases) {
    const auto o = parse_write_options(c.args);
    EXPECT_EQ(o.mode, c.mode) << c.args[0];
    EXPECT_EQ(o.module, c.module) << c.args[0];
    EXPECT_EQ(o.path, c.path) << c.args[0];
    EXPECT_FALSE(o.usage);
  }
}

TEST(WriteOptions, TasksObjectsAndNumbers) {
  const auto o = parse_write_options({"-rs=12", "-pid=34", "-rsc=5", "-w=2", "-n=9", "-ins=3", "-line=4",
                                      "-col=6", "-code=7", "-ctrl=8", "-icon=11", "-l=17", "-bc=1", "-tc=2",
                                      "x.c", "-?"});
  EXPECT_TRUE(o.usage);
  EXPECT_EQ(o.end_pid, 12);
  EXPECT_EQ(o.notify_pid, 34);
  EXPECT_TRUE(o.embedded_resource);
  EXPECT_EQ(o.objects.resource, 5);
  EXPECT_EQ(o.objects.window, 2);
  EXPECT_EQ(o.objects.text, 9);
  EXPECT_EQ(o.objects.insert, 3);
  EXPECT_EQ(o.objects.line, 4);
  EXPECT_EQ(o.objects.column, 6);
  EXPECT_EQ(o.objects.encoding, 7);
  EXPECT_EQ(o.objects.margin, 8);
  EXPECT_EQ(o.icon, 11);
  EXPECT_EQ(o.goto_line, 17);
  EXPECT_EQ(o.background, 1);
  EXPECT_EQ(o.text_colour, 2);
  EXPECT_EQ(o.path, "x.c");

  const auto d = parse_write_options({"x"});
  EXPECT_EQ(d.end_pid, -1);
  EXPECT_EQ(d.notify_pid, -1);
  EXPECT_EQ(d.objects.window, 0);
  EXPECT_EQ(d.objects.text, 0);
  EXPECT_EQ(d.objects.margin, -1);
}

TEST(WriteOptions, FontHeights) {
  const std::pair<const char*, int> cases[] = {{"-font=8", 8},   {"-font=32", 32}, {"-font=14", 12},
                                               {"-font=abc", 12}, {"-font=18", 18}};
  for (const auto& [arg, height] : cases) EXPECT_EQ(parse_write_options({arg}).font_height, height) << arg;
}

TEST(WriteOptions, SearchTextQuotes) {
  const std::pair<const char*, const char*> cases[] = {
      {"-f=\"abc\"", "abc"},          {"-f=abc", "abc"},       {"-f=\"a\"b\"", "a\"b"},
      {"-f=say \"x\"", "say \"x"},  {"-f=x\"", "x\""},       {"-f=\"", ""},
      {"-f=a\"\"", "a\""},
  };
  for (const auto& [arg, text] : cases) {
    const auto o = parse_write_options({arg});
    EXPECT_TRUE(o.have_search);
    EXPECT_EQ(o.search, text) << arg;
  }
}

TEST(WriteOptions, UsageLines) {
  const auto lines = qe::write::usage_lines("V1", "D2");
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "\n\nQeWrite <path> [opt]");
  EXPECT_EQ(lines[3], "\nversion                 V1");
  EXPECT_EQ(lines[4], "\ndate                    D2");
  EXPECT_EQ(lines[11], "\n      -rs=<pid>         signal to <pid> when terminating\n");
}

}  // namespace
