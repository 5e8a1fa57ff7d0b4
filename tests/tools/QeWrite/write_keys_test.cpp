// Keys into commands and the cursor rules that need no server.
#include <gtest/gtest.h>

#include "tools/QeWrite/write_keys.h"

namespace {

using namespace qe::write;

constexpr int32_t ctrl(char c) { return c - 'A' + 1; }

TEST(KeyTable, SingleKeysAndPairs) {
  const KeyTable t = classic_key_table();
  struct Case {
    int32_t first;
    int32_t second;  // 0: a single key
    int command;
  };
  const Case cases[] = {
      {ctrl('Y'), 0, 5},           {ctrl('Z'), 0, 25},          {kKeyF3, 0, 38},
      {ctrl('G'), 0, 37},          {ctrl('K'), ctrl('B'), 1},   {ctrl('K'), 'b', 1},
      {ctrl('K'), 'k', 2},         {ctrl('K'), ctrl('Y'), 18},  {ctrl('Q'), 'c', 4},
      {ctrl('K'), ctrl('S'), 10},  {ctrl('K'), 'B', -1},  // only lower case stands for the control key
      {ctrl('K'), ctrl('Z'), -1},
  };
  for (const Case& c : cases) {
    bool two = false;
    const int single = single_key_command(t, c.first, two);
    if (c.second == 0) {
      EXPECT_EQ(single, c.command) << c.first;
      EXPECT_FALSE(two);
    } else {
      EXPECT_EQ(single, -1);
      EXPECT_TRUE(two) << c.first;
      EXPECT_EQ(pair_command(t, c.first, c.second), c.command) << c.first << " " << c.second;
    }
  }
  bool two = true;
  EXPECT_EQ(single_key_command(t, 0, two), -1);  // key 0 stands for nothing
  EXPECT_FALSE(two);
  EXPECT_EQ(single_key_command(t, 'a', two), -1);
  EXPECT_EQ(pair_command(t, ctrl('K'), 0), -1);  // a pair without partner
  for (int unbound : {29, 30, 31, 32, 33, 34, 36, 39}) EXPECT_EQ(t[size_t(unbound)].first, 0) << unbound;
}

TEST(KeyTable, ClipboardKeysAndMovement) {
  EXPECT_EQ(translate_key(3), kKeyCtrlInsert);
  EXPECT_EQ(translate_key(0x16), kKeyShiftInsert);
  EXPECT_EQ(translate_key(0x18), kKeyShiftDelete);
  EXPECT_EQ(translate_key('x'), 'x');
  EXPECT_TRUE(is_movement_key(kKeyPageDown));
  EXPECT_FALSE(is_movement_key(kKeyCtrlRight));
}

TEST(NearestLine, BlanksIgnoredAlternatingUpAndDown) {
  const std::vector<Text> lines{u"foo a", u"x", u"  \tfoo b", u"y", u"z", u"\tfoo c", u"w"};
  struct Case {
    int32_t line;
    const char16_t* start;
    std::optional<int32_t> hit;
  };
  const Case cases[] = {
      {3, u"foo", 2},      // one up wins over two down
      {4, u"foo", 5},      // one down before two up
      {0, u" foo", 0},     // blanks of the text are ignored too
      {6, u"", 6},         // an empty text takes the line itself
      {1, u"none", 1},     // no hit: the line itself
      {7, u"foo", std::nullopt},
      {-1, u"foo", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(nearest_line(lines, c.line, c.start), c.hit) << c.line;
}

TEST(WordRule, WordsAndHelpWords) {
  struct Case {
    const char16_t* line;
    int32_t column;
    int32_t first, end;
    const char* help;
  };
  const Case cases[] = {
      {u"  qe_set_textW(tree, 1);", 5, 2, 14, "qe_set_textW"},
      {u"a = b$c@d;", 5, 4, 9, "b$c@d"},        // $ and @ belong to words
      {u"#define X", 3, 1, 7, "define"},      // '#' stops the start
      {u"ab#cd x", 1, 0, 5, "ab#cd"},         // but does not end a word
      {u"x qe_set_textW", 14, 2, 14, "qe_set_textW"},
      {u"see foo.bar", 5, 4, 7, "foo"},
      {u"x = a$b'c; y", 5, 4, 9, "a$b'c"},
      {u"end qe_x$?", 5, 4, 10, "qe_x"},      // up to the line end: the leading name characters only
  };
  for (const Case& c : cases) {
    const auto [first, end] = word_around(c.line, c.column);
    EXPECT_EQ(first, c.first) << std::u16string_view(c.line).size();
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(help_word(c.line, first, end), c.help);
  }
}

TEST(PendingKeys, TabsAndIndentedReturns) {
  EXPECT_EQ(pending_keys(kKeyTab, 0, false, u"", 0), std::vector<int32_t>{kKeyTab});
  EXPECT_EQ(pending_keys(kKeyTab, 3, false, u"", 0), (std::vector<int32_t>{' ', ' ', ' '}));
  EXPECT_EQ(pending_keys(kKeyTab, 40, false, u"", 0).size(), 19u);
  EXPECT_EQ(pending_keys(kKeyReturn, 0, true, u"\t x", 3), (std::vector<int32_t>{kKeyReturn, '\t', ' '}));
  EXPECT_EQ(pending_keys(kKeyReturn, 0, true, u"\t x", 1), (std::vector<int32_t>{kKeyReturn, '\t'}));
  EXPECT_EQ(pending_keys(kKeyReturn, 0, false, u"\tx", 2), std::vector<int32_t>{kKeyReturn});
  EXPECT_EQ(table_offset(0x263A), 9728);
}

// A classic block around typed text: text put in at a bound stays outside.
TEST(ClassicBlock, BoundsFollowTheText) {
  struct Case {
    const char* what;
    Position bound;
    bool start;
    bool insertion;
    Position a, b;  // insertion: at, end; removal: from, to
    Position moved;
  };
  const Case cases[] = {
      {"before typed text", {0, 1}, false, true, {0, 2}, {0, 3}, {0, 1}},
      {"end bound at the typing point stays", {0, 2}, false, true, {0, 2}, {0, 3}, {0, 2}},
      {"start bound at the typing point moves", {0, 2}, true, true, {0, 2}, {0, 3}, {0, 3}},
      {"behind on the line", {0, 5}, false, true, {0, 2}, {0, 4}, {0, 7}},
      {"behind a line break on the line", {0, 5}, true, true, {0, 2}, {1, 1}, {1, 4}},
      {"a later line after a line break", {3, 5}, true, true, {0, 2}, {1, 1}, {4, 5}},
      {"before the removal", {0, 1}, true, false, {0, 1}, {0, 2}, {0, 1}},
      {"inside the removal", {0, 2}, false, false, {0, 1}, {0, 3}, {0, 1}},
      {"behind on the line", {0, 4}, false, false, {0, 1}, {0, 3}, {0, 2}},
      {"on the joined line", {1, 2}, true, false, {0, 4}, {1, 0}, {0, 6}},
      {"a later line after a join", {5, 2}, true, false, {0, 4}, {1, 0}, {4, 2}},
  };
  for (const Case& c : cases) {
    const Position m = c.insertion ? moved_by_insertion(c.bound, c.a, c.b, c.start) : moved_by_removal(c.bound, c.a, c.b);
    EXPECT_EQ(m.line, c.moved.line) << c.what;
    EXPECT_EQ(m.column, c.moved.column) << c.what;
  }
}

}  // namespace
