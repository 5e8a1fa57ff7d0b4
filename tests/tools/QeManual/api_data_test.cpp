// The API book's data: the names order, the constants of the header, the
// word scan, and the line formatter over topic lines with their inline
// sequences.
#include "tools/QeManual/api_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

using namespace qe::manual;

Text C(int type, int colour) { return control_sequence(type, colour, 0); }
const Text H{kHalfSpace};
const Text HH{kHalfSpace, kHalfSpace};

TEST(ApiNamesOrder, LetterCaseIgnoredEmptyNamesKept) {
  const ApiNames n = make_api_names({u"qe_beta", u"QE_RED", u"", u"qe_alpha", u"QE_BLUE"});
  EXPECT_EQ(n.names, (std::vector<Text>{u"", u"qe_alpha", u"qe_beta", u"QE_BLUE", u"QE_RED"}));
  EXPECT_TRUE(n.first['q']);
  EXPECT_TRUE(n.first['Q']);
  EXPECT_FALSE(n.first['x']);
  EXPECT_EQ(n.find(u"QE_BLUE"), 3);
  EXPECT_EQ(n.find(u"qe_blue"), -1);
}

TEST(ApiConstants, DefineLinesThenTheFixedPairs) {
  const Constants c = parse_constants(
      u"#ifndef SARVINT9_H\n#define QE_A 0x1f\n#define\tQE_B\t(1 << 2)\n#define QE_C,abc;\n int x;\n#define\n");
  ASSERT_EQ(c.size(), 3u + 6u);
  EXPECT_EQ(*constant_value(c, u"QE_A"), u"0X1F");
  EXPECT_EQ(*constant_value(c, u"QE_B"), u"(1");
  EXPECT_EQ(*constant_value(c, u"QE_C"), u"ABC");
  EXPECT_EQ(*constant_value(c, u"QE_DELETE_LIST"), u"((TCHAR**)0)");
  EXPECT_EQ(constant_value(c, u"SARVINT9_H"), nullptr);
}

TEST(ApiConstants, HeaderFromTheInstallationOrOnlyTheFixedPairs) {
  qe::test::TempDir dir;
  std::string path;
  EXPECT_EQ(load_constants(dir.path(), &path).size(), 6u);
  EXPECT_EQ(path, "");
  mkdir(dir.file("INCLUDE").c_str(), 0700);
  ASSERT_TRUE(qe::test::write_file(dir.file("INCLUDE/Sarvint9.h"), std::string("#define QE_A 0x1f\r\n")));
  const Constants c = load_constants(dir.path(), &path);
  EXPECT_EQ(path, dir.file("INCLUDE/Sarvint9.h"));
  EXPECT_EQ(*constant_value(c, u"QE_A"), u"0X1F");
  EXPECT_EQ(shown_header_path("/opt/qe/DEFS/Sarvint9.h"), "\\OPT\\QE\\DEFS\\SARVINT9.H");
}

struct Scan {
  Text line;
  size_t start;
  int want_start;
  size_t want_end;
};

TEST(ApiWordScan, FindsTheNextWord) {
  const Scan cases[] = {{u"a,b c", 0, 0, 1}, {u"a,b c", 1, 2, 3},  {u"a,b c", 3, 4, 5},
                        {u"  !x.", 0, 3, 4}, {u"a;", 1, -1, 0},    {u"", 0, -1, 0}};
  for (const Scan& c : cases) {
    size_t end = 0;
    EXPECT_EQ(word_scan(c.line, c.start, &end), c.want_start) << std::string(c.line.begin(), c.line.end());
    if (c.want_start >= 0) {
      EXPECT_EQ(end, c.want_end);
    }
  }
}

// One formatter run over the lines of a case, in order (a prototype spans lines).
struct FormatLine {
  Text line;
  int index;
  bool whole;
  Text want;
};
struct FormatCase {
  const char* name;
  int mode;
  Text topic;
  std::vector<FormatLine> lines;
};

class ApiFormatter : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ApiFormatter, GivesTheInlineSequences) {
  const FormatCase& c = GetParam();
  static const ApiNames names = make_api_names({u"qe_get_text", u"qe_set_text", u"Texts"});
  LineFormatter f;
  f.names = &names;
  f.mode = c.mode;
  f.body_type = 56;
  f.text_colour = 0;
  f.resource = 3;
  for (const FormatLine& l : c.lines) EXPECT_EQ(f.format(l.line, &c.topic, l.index, l.whole, false), l.want) << l.index;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ApiFormatter,
    ::testing::Values(
        FormatCase{"PrototypeOverThreeLines",
                   kModeTopic,
                   u"qe_set_text",
                   {{u"int qe_set_text(", 1, true, HH + C(56, 12) + H + u"int" + C(58, 0) + u" qe_set_text(" + C(0, 0)},
                    {u"  int tree,", 2, true, HH + C(56, 12) + H + u"  int" + C(56, 0) + u" tree," + C(0, 0)},
                    {u");", 3, true, HH + C(58, 0) + H + u");" + C(0, 0)},
                    {u"after", 4, true, HH + u"after"}}},
        FormatCase{"IncludeQuotedAndHeading",
                   kModeTopic,
                   u"qe_set_text",
                   {{u"#include <Sarvint9.h>", 5, true, HH + C(56, 1) + H + u"#include <Sarvint9.h>" + C(0, 0)},
                    {u"'quoted'", 6, true, HH + C(58, 0) + H + u"'quoted'" + C(0, 0)},
                    {u"Parameter:", 7, true, HH + C(58, 0) + u"Parameter:" + C(0, 0)}}},
        FormatCase{"FirstLineIsTheHeading",
                   kModeTopic,
                   u"qe_set_text  ",
                   {{u"qe_set_text()          Sets a text", 0, true,
                     HH + C(58, 0) + u"qe_set_text()     Sets a text" + C(0, 0)}}},
        FormatCase{"TabLineWithAFlagPaddedTo32",
                   kModeTopic,
                   u"qe_set_text",
                   {{u"\tQE_FLAG\t\tits meaning", 12, true, HH + C(0, 0) + H + u"QE_FLAG" + Text(25, u' ') + u"its meaning"}}},
        FormatCase{"NamesBecomeLinksButNotTheTopic",
                   kModeTopic,
                   u"qe_set_text",
                   {{u"see qe_get_text, then qe_set_text.", 12, true,
                     HH + u"see " + C(57, 2) + u"qe_get_text" + C(56, 0) + u", then qe_set_text."},
                    {u"unknown_name here", 13, true, HH + u"unknown_name here"}}},
        FormatCase{"GroupLineOfTheClassification",
                   kModeGroups,
                   u"Klass()",
                   {{u"Texts:", 3, true, icon_sequence(3, 1) + H + C(58, 0) + u"Texts"},
                    {u"qe_get_text", 4, true, Text{u' '} + icon_sequence(3, 2) + H + C(57, 2) + u"qe_get_text"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Help pages: with names loaded their names become links; a line that holds
// a link already is left alone; without names nothing changes.
TEST(ApiFormatLine, HelpPageLines) {
  current_api() = ApiNames{};
  Text line = u"call qe_get_text here";
  format_line(line, Text(), 0, false, false);
  EXPECT_EQ(line, u"call qe_get_text here");
  current_api() = make_api_names({u"qe_get_text"});
  format_line(line, Text(), 0, false, false);
  EXPECT_EQ(line, u"call " + C(57, 2) + u"qe_get_text" + C(56, 0) + u" here");
  const Text once = line;
  format_line(line, Text(), 0, false, false);
  EXPECT_EQ(line, once);
  current_api() = ApiNames{};
}

// A damaged topic with a line of 20,000 units: the names in it are linked, nothing is lost.
TEST(ApiFormatLine, VeryLongLine) {
  static const ApiNames names = make_api_names({u"qe_get_text"});
  LineFormatter f;
  f.names = &names;
  Text line;
  for (int i = 0; i < 1000; ++i) line += u"qe_get_text ab;.,";
  line.resize(20000, u'x');
  const Text topic = u"qe_set_text";
  const Text out = f.format(line, &topic, 12, true, true);
  EXPECT_EQ(plain(out), HH + line);
}

}  // namespace
