#include "tools/QeList/list_args.h"

#include <gtest/gtest.h>

namespace qe {
namespace {

TEST(ListCommand, BuildsCommandAndCaption) {
  struct Case {
    std::vector<std::string> words;
    const char* command;
    const char* caption;
    bool make_mode;
  };
  const Case cases[] = {
      {{"make"}, "make", "make", false},
      {{"make", "all"}, "make -j 4 all", "make \"all\"", true},
      {{"make", "-f", "m", "all"}, "make -j 4 -f m all", "make \"m\" all", true},
      {{"grep", "-n", "x"}, "grep -n x", "grep -n x", false},
      {{"ls", "make", "all"}, "ls make all", "ls make all", false},
      {{}, "", "", false},
  };
  for (const Case& c : cases) {
    const ListCommand r = build_list_command(c.words);
    EXPECT_EQ(r.command, c.command);
    EXPECT_EQ(r.caption, c.caption);
    EXPECT_EQ(r.make_mode, c.make_mode) << c.command;
  }
}

TEST(ListArgument, DecodesHexUnits) {
  struct Case {
    const char* arg;
    std::u16string text;
  };
  const Case cases[] = {
      {"feff0041", u"A"},
      {"feff00410042", u"AB"},
      {"feff00e4", u"\u00e4"},
      {"feffzz41", u"A"},    // other characters count as 0
      {"feff004", u"\x04"},  // a short last group as far as it goes
      {"feff", u""},
      {"plain", u"plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_list_argument(c.arg), c.text) << c.arg;
}

TEST(ListOptions, ReadsOptionsInOrder) {
  const ListOptions o = parse_list_options(
      {"file.txt", "-m=grep", "-f=\"needle\"", "-d=\"/src\"", "feff002d0064006d003d006d", "-e", "make", "all"});
  EXPECT_EQ(o.path, "file.txt");
  EXPECT_EQ(o.mode, ListMode::Grep);
  EXPECT_EQ(o.search, "needle");
  EXPECT_EQ(o.directory, "/src/");
  EXPECT_EQ(o.module, "m");
  EXPECT_EQ(o.command.command, "make -j 4 all");
  EXPECT_TRUE(parse_list_options({"-?"}).usage);
}

TEST(ListOptions, Captions) {
  ListOptions o = parse_list_options({"a.txt"});
  EXPECT_EQ(list_caption(o, 1), "QeList a.txt");
  o = parse_list_options({"-m=file_find"});
  EXPECT_EQ(list_caption(o, 0), "Dateisuche von");
  EXPECT_EQ(list_caption(o, 1), "Filefind");
  o = parse_list_options({"-m=grep", "-f=x"});
  EXPECT_EQ(list_caption(o, 0), "Suche \"x\"");
  EXPECT_EQ(list_caption(o, 2), "Grep \"x\"");
  o = parse_list_options({"-m=\"quoted\""});
  EXPECT_EQ(list_caption(o, 1), "quoted");
  o = parse_list_options({"-e", "make", "all"});
  EXPECT_EQ(list_caption(o, 1), "make \"all\"");
}

}  // namespace
}  // namespace qe
