// The help page language: line levels, tags, page commands, cover keys and
// the reading of help files, with damaged input among the cases.
#include "tools/QeManual/help_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/fixtures.h"

namespace {

using qe::manual::Text;

struct LevelCase {
  const char16_t* line;
  int level;
  const char16_t* fixed;  // the line after the fix-up
};

class LineLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LineLevel, GivesTheLevelAndFixesHeadingsInPlace) {
  const LevelCase& c = GetParam();
  Text line = c.line;
  const std::vector<Text> keywords{u"Return value"};
  EXPECT_EQ(qe::manual::line_level(line, keywords, true), c.level) << qe::manual::to_utf8(c.line);
  EXPECT_EQ(line, Text(c.fixed));
}

const Text kIcon = qe::manual::icon_sequence(0, 2);

INSTANTIATE_TEST_SUITE_P(
    Lines, LineLevel,
    ::testing::Values(LevelCase{u"2.1.\t  Title", 2, u"2.1. Title"}, LevelCase{u"2.1.", 2, u"2.1."},
                      LevelCase{u"2.1.   ", 2, u"2.1.   "}, LevelCase{u"2.3 Title", 1, u"2.3 Title"},
                      LevelCase{u"1. Intro", 1, u"1. Intro"}, LevelCase{u"12 apples", 0, u"12 apples"},
                      LevelCase{u"Parameter:", 8, u"Parameter:"}, LevelCase{u"Parameter:   ", 8, u"Parameter:   "},
                      LevelCase{u"Parameter: the value", 0, u"Parameter: the value"},
                      LevelCase{u"<a name=\"x\">  ", 9, u"<a name=\"x\">  "},
                      LevelCase{u"<a name=\"x\"><b>", 9, u"<a name=\"x\"><b>"},
                      LevelCase{u"<b>3. Bold", 0, u"<b>3. Bold"}, LevelCase{u"<b>bold", 0, u"<b>bold"},
                      LevelCase{u"<unclosed", 0, u"<unclosed"},
                      LevelCase{u"  Return value of it", 8, u"  Return value of it"},
                      LevelCase{u"Return", 0, u"Return"}, LevelCase{u"", 0, u""},
                      LevelCase{u"\u303F\u303F4.1.2. Deep", 3, u"\u303F\u303F4.1.2. Deep"}));

TEST(LineLevel, SkipsIconSequencesBeforeTheNumber) {
  Text line = kIcon + u"5. Five";
  EXPECT_EQ(qe::manual::line_level(line, {}, false), 1);
  Text cut = Text{qe::manual::kIconMark, u'1'};  // an icon sequence cut by the end
  EXPECT_EQ(qe::manual::line_level(cut, {}, false), 0);
}

struct TagCase {
  const char16_t* text;
  int kind;  // 0: no tag
  const char16_t* href;
  const char16_t* target;
  const char16_t* name;
  const char16_t* index;
};

class Tags : public ::testing::TestWithParam<TagCase> {};

TEST_P(Tags, AreReadWithTheirAttributes) {
  const TagCase& c = GetParam();
  qe::manual::Tag tag;
  const bool found = qe::manual::parse_tag(c.text, 0, &tag);
  EXPECT_EQ(found ? tag.kind : 0, c.kind) << qe::manual::to_utf8(c.text);
  if (!found) return;
  EXPECT_EQ(tag.href, Text(c.href));
  EXPECT_EQ(tag.target, Text(c.target));
  EXPECT_EQ(tag.name, Text(c.name));
  EXPECT_EQ(tag.index, Text(c.index));
  EXPECT_LE(tag.end, Text(c.text).size());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Tags,
    ::testing::Values(TagCase{u"<b>x", 1, u"", u"", u"", u""}, TagCase{u"</b>", 2, u"", u"", u"", u""},
                      TagCase{u"</a>", 4, u"", u"", u"", u""},
                      TagCase{u"<a href=\"book#m\" target=\"_blank\">go</a>", 3, u"book#m", u"_blank", u"", u""},
                      TagCase{u"<a href= '#m'>", 3, u"#m", u"", u"", u""},
                      TagCase{u"<a name=\"m\" index=\"Entry\">", 5, u"", u"", u"m", u"Entry"},
                      TagCase{u"<a name=\"m\" href=\"x\">", 5, u"", u"", u"m", u""},
                      TagCase{u"<a href=\"unclosed", 3, u"unclosed", u"", u"", u""},
                      TagCase{u"<a href=\"\">", 3, u"", u"", u"", u""}, TagCase{u"<B>", 0, u"", u"", u"", u""},
                      TagCase{u"<a>", 0, u"", u"", u"", u""}, TagCase{u"<", 0, u"", u"", u"", u""},
                      TagCase{u"<i>", 0, u"", u"", u"", u""}));

TEST(PageCommands, RunToTheirEndAndConsumeIt) {
  using qe::manual::Command;
  const Text text = u"|FONT: TIMES BOLD 14\nnext|POINT|rest|nothing";
  qe::manual::PageCommand c;
  ASSERT_TRUE(qe::manual::parse_command(text, 0, &c));
  EXPECT_EQ(c.kind, Command::font);
  EXPECT_EQ(c.body, u"FONT: TIMES BOLD 14");
  EXPECT_EQ(text[c.end], u'n');  // the line end went with the command
  const size_t point = text.find(u"|POINT");
  ASSERT_TRUE(qe::manual::parse_command(text, point, &c));
  EXPECT_EQ(c.kind, Command::point);
  EXPECT_EQ(text.substr(c.end, 4), u"rest");
  EXPECT_FALSE(qe::manual::parse_command(text, text.find(u"|nothing"), &c));
  EXPECT_FALSE(qe::manual::parse_command(u"|font: lower case", 0, &c));
}

TEST(PageCommands, LongCommandsAreCut) {
  const Text text = u"|CAPTION:" + Text(2000, u'x');
  qe::manual::PageCommand c;
  ASSERT_TRUE(qe::manual::parse_command(text, 0, &c));
  EXPECT_EQ(c.body.size(), qe::manual::kMaxCommand);
  EXPECT_EQ(c.end, text.size());
}

TEST(CoverKeys, KeepTheFirstHundredKeywords) {
  Text cover = u"|CAPTION:The caption|\r\n|BOOKNAME:Book title\r\n";
  for (int i = 0; i < 150; ++i) cover += u"|KEYWORD:key" + qe::manual::to_text(std::to_string(i)) + u"\n";
  const qe::manual::CoverKeys keys = qe::manual::parse_cover_keys(cover);
  EXPECT_EQ(keys.caption, u"The caption");
  EXPECT_EQ(keys.bookname, u"Book title");
  ASSERT_EQ(keys.keywords.size(), 100u);
  EXPECT_EQ(keys.keywords.front(), u"key0");
  EXPECT_EQ(keys.keywords.back(), u"key99");
}

TEST(HelpBytes, ReadEitherByteOrderAndEightBitText) {
  using Bytes = std::vector<uint8_t>;
  EXPECT_EQ(qe::manual::decode_help_bytes(Bytes{0xFF, 0xFE, 'A', 0, 0x3F, 0x30}), Text(u"A\u303F"));
  EXPECT_EQ(qe::manual::decode_help_bytes(Bytes{0xFE, 0xFF, 0, 'A', 0x30, 0x3F, 0x00}), Text(u"A\u303F"));
  EXPECT_EQ(qe::manual::decode_help_bytes(Bytes{'a', 'b', 0, 'c'}), Text(u"abc"));
  EXPECT_EQ(qe::manual::decode_help_bytes(Bytes{}), Text());
  EXPECT_EQ(qe::manual::decode_help_bytes(Bytes{0xFF}), Text(u"\u00FF"));
}

// A book directory of an installation: Help/Book/EN/Book.hlp.
TEST(HelpFiles, AreFoundByTheFourTries) {
  qe::test::TempDir dir;
  const std::string help = dir.file("Help");
  mkdir(help.c_str(), 0700);
  mkdir((help + "/Book").c_str(), 0700);
  mkdir((help + "/Book/EN").c_str(), 0700);
  ASSERT_TRUE(qe::test::write_file(help + "/Book/EN/Book.hlp", std::string("1. One\n")));
  ASSERT_TRUE(qe::test::write_file(help + "/Book/Book.qez", std::string("bundle")));
  ASSERT_TRUE(qe::test::write_file(help + "/Book/EN/empty.txt", std::string()));
  // As named, then with "EN" for the language directory.
  EXPECT_EQ(qe::manual::find_help_file(help + "/Book/EN/Book.hlp", ".hlp"), help + "/Book/EN/Book.hlp");
  EXPECT_EQ(qe::manual::find_help_file(help + "/Book/DE/Book", ".hlp"), help + "/Book/EN/Book.hlp");
  // Without the last directory.
  EXPECT_EQ(qe::manual::find_help_file(help + "/Book/EN/Book", ".qez"), help + "/Book/Book.qez");
  // An empty file does not count.
  EXPECT_EQ(qe::manual::find_help_file(help + "/Book/EN/empty", ".txt"), "");
  Text text;
  EXPECT_TRUE(qe::manual::read_help_text(help + "/Book/JP/Book", &text));
  EXPECT_EQ(text, u"1. One\n");
  EXPECT_FALSE(qe::manual::read_help_text(help + "/Other/EN/Other", &text));
}

// The server reads a control sequence as type, text colour, then background
// and height in one unit: the manual's sequences keep the background (an
// unchanged background is -1, never colour 0) and carry heights of 8 or more.
TEST(ControlSequence, KeepsTheBackgroundAndCarriesTheHeight) {
  struct Case {
    int type, colour, height;
    char16_t last;
    int read_height;
  } cases[] = {{56, 2, 0, u'0' - 1, -1}, {58, 0, 20, char16_t(u'0' - 1 + 20 * 1024), 20}, {1, 2, 7, u'0' - 1, -1}};
  for (const Case& c : cases) {
    const qe::manual::Text t = qe::manual::control_sequence(c.type, c.colour, c.height);
    ASSERT_EQ(t.size(), qe::manual::kControlLength);
    EXPECT_EQ(t[0], qe::manual::kControl);
    EXPECT_EQ(qe::manual::control_type(t, 0), c.type);
    EXPECT_EQ(t[2], char16_t(u'0' + c.colour));
    EXPECT_EQ(t[3], c.last) << c.height;
    EXPECT_EQ(qe::manual::control_height(t, 0), c.read_height);
  }
}

}  // namespace
