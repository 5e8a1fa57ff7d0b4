// The editor's mirror of the text and its undo, without a text object.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/QeWrite/editor.h"
#include "tools/QeWrite/editor_text.h"

namespace qe::write {
namespace {

std::vector<Text> lines_of(const Editor& e) {
  std::vector<Text> out;
  for (int32_t i = 0; i < e.table.count; ++i) out.emplace_back(line_at(e.table, i));
  return out;
}

struct EditorFixture : ::testing::Test {
  Editor e;
  void SetUp() override { editor_init(e); }
  void TearDown() override { editor_finish(e); }
  void load(std::vector<Text> lines) { set_all_lines(e.table, lines); }
};

TEST_F(EditorFixture, InsertWithLineBreakSplitsAndUndoRestores) {
  load({u"xyz"});
  ASSERT_EQ(insert_text(e, 0, 2, u"a\r\nb"), 0);
  EXPECT_EQ(lines_of(e), (std::vector<Text>{u"xya", u"bz"}));
  ASSERT_EQ(e.journal.size(), 1u);
  EXPECT_EQ(e.journal.back().kind, JournalKind::text_inserted);
  EXPECT_EQ(e.journal.back().value, 3);
  EXPECT_EQ(e.table.lines[e.table.count], nullptr);
  EXPECT_EQ(undo(e), 1);
  EXPECT_EQ(lines_of(e), std::vector<Text>{u"xyz"});
  EXPECT_EQ(undo(e), 0);
}

TEST_F(EditorFixture, CursorAfterInsertions) {
  load({u"abc"});
  e.cursor = {0, 1};
  insert_text(e, 0, 1, u"xy");
  EXPECT_EQ(e.cursor.line, 0);
  EXPECT_EQ(e.cursor.column, 3);
  insert_text(e, 0, 3, u"\n");
  EXPECT_EQ(e.cursor.line, 1);
  EXPECT_EQ(e.cursor.column, 0);
  insert_text(e, 1, 0, u"p\nq");
  EXPECT_EQ(e.cursor.line, -1);
}

TEST_F(EditorFixture, OverwriteRecordsTheOldCharacter) {
  load({u"abc"});
  e.insert_mode = 0;
  insert_text(e, 0, 1, u"X");
  insert_text(e, 0, 3, u"Y");  // past the end: the line grows
  EXPECT_EQ(lines_of(e), std::vector<Text>{u"aXcY"});
  ASSERT_EQ(e.journal.size(), 2u);
  EXPECT_EQ(e.journal[0].kind, JournalKind::char_overwritten);
  EXPECT_EQ(e.journal[0].value, u'b');
  EXPECT_EQ(e.journal[1].value, 0);
  undo(e);
  undo(e);
  EXPECT_EQ(lines_of(e), std::vector<Text>{u"abc"});
  EXPECT_EQ(e.insert_mode, 0);
}

TEST_F(EditorFixture, MultiLineTextInOverwriteModeIsInserted) {
  load({u"abcd"});
  e.insert_mode = 0;
  insert_text(e, 0, 1, u"X\nY");
  EXPECT_EQ(lines_of(e), (std::vector<Text>{u"aX", u"Ybcd"}));
}

TEST_F(EditorFixture, DeleteCharacterAtLineEnds) {
  load({u"ab", u"cd"});
  EXPECT_EQ(delete_char(e, 1, 2), 0);  // end of the last line
  EXPECT_TRUE(e.journal.empty());
  EXPECT_EQ(delete_char(e, 0, 2), 0);
  EXPECT_EQ(lines_of(e), std::vector<Text>{u"abcd"});
  EXPECT_EQ(e.journal.back().kind, JournalKind::lines_joined);
  undo(e);
  EXPECT_EQ(lines_of(e), (std::vector<Text>{u"ab", u"cd"}));
}

TEST_F(EditorFixture, DeleteCharacterTakesTheWholeCluster) {
  load({u"e\u0301x"});
  delete_char(e, 0, 0);
  EXPECT_EQ(lines_of(e), std::vector<Text>{u"x"});
  ASSERT_EQ(e.journal.back().kind, JournalKind::cluster_deleted);
  EXPECT_EQ(e.journal.back().text, u"e\u0301");
  delete_char(e, 0, 0);
  EXPECT_EQ(e.journal.back().kind, JournalKind::char_deleted);
  undo(e);
  undo(e);
  EXPECT_EQ(lines_of(e), std::vector<Text>{u"e\u0301x"});
}

// Each edit followed by one undo gives the text back.
TEST_F(EditorFixture, EachEditIsUndoneInOneStep) {
  const std::vector<Text> start{u"one two", u"\tthree", u" four", u"five"};
  struct Case {
    const char* name;
    std::function<int(Editor&)> edit;
    std::vector<Text> after;
  };
  const std::vector<Case> cases{
      {"word right", [](Editor& x) { return delete_word_right(x, 0, 0); }, {u"two", u"\tthree", u" four", u"five"}},
      {"word right, no blank", [](Editor& x) { return delete_word_right(x, 3, 2); }, {u"one two", u"\tthree", u" four", u"fi"}},
      {"word right at line end joins", [](Editor& x) { return delete_word_right(x, 0, 7); },
       {u"one two\tthree", u" four", u"five"}},
      {"line", [](Editor& x) { return delete_line(x, 1); }, {u"one two", u" four", u"five"}},
      {"range", [](Editor& x) { return delete_range(x, {0, 4}, {2, 1}, RangeUse::user_selection); },
       {u"one four", u"five"}},
      {"unindent", [](Editor& x) { return unindent_lines(x, 0, 3); }, {u"one two", u"three", u"four", u"five"}},
      {"indent", [](Editor& x) { return indent_lines(x, 2, 2); }, {u"one two", u"\tthree", u"\t four", u"\tfive"}},
      {"line break", [](Editor& x) { return line_break(x, 3, 2); }, {u"one two", u"\tthree", u" four", u"fi", u"ve"}},
      {"block copy", [](Editor& x) { return block_transfer(x, {0, 0}, {0, 3}, {3, 4}, BlockOp::copy); },
       {u"one two", u"\tthree", u" four", u"fiveone"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(start);
    e.journal.clear();
    ASSERT_EQ(c.edit(e), 0);
    EXPECT_EQ(lines_of(e), c.after);
    EXPECT_EQ(undo(e), 1);
    EXPECT_EQ(lines_of(e), start);
    EXPECT_TRUE(e.journal.empty());
  }
}

TEST_F(EditorFixture, BlockMoveIsUndoneInOneStep) {
  load({u"abc", u"def", u"ghi"});
  e.insert_mode = 0;
  ASSERT_EQ(block_transfer(e, {0, 1}, {1, 1}, {2, 2}, BlockOp::move), 0);
  EXPECT_EQ(lines_of(e), (std::vector<Text>{u"aef", u"ghbc", u"di"}));
  EXPECT_EQ(e.insert_mode, 0);
  EXPECT_EQ(undo(e), 1);
  EXPECT_EQ(lines_of(e), (std::vector<Text>{u"abc", u"def", u"ghi"}));
  EXPECT_TRUE(e.journal.empty());
}

TEST(MoveTarget, FollowsTheRemovedBlock) {
  struct Case {
    Position from, to, cursor, want;
  };
  const Case cases[] = {
      {{1, 2}, {1, 6}, {1, 4}, {1, 2}},   // inside a one-line block
      {{1, 2}, {3, 1}, {2, 0}, {1, 2}},   // inside on a middle line
      {{1, 2}, {3, 5}, {3, 3}, {1, 2}},   // inside on the last line
      {{1, 2}, {1, 6}, {1, 1}, {1, 1}},   // before a one-line block on its line
      {{2, 0}, {3, 0}, {0, 4}, {0, 4}},   // lines before
      {{1, 2}, {3, 5}, {6, 7}, {4, 7}},   // lines after move up
      {{1, 2}, {3, 5}, {3, 9}, {1, 6}},   // after the block on its last line
  };
  for (const Case& c : cases) {
    const Position p = move_target(c.from, c.to, c.cursor);
    EXPECT_EQ(p.line, c.want.line) << c.cursor.line << "," << c.cursor.column;
    EXPECT_EQ(p.column, c.want.column) << c.cursor.line << "," << c.cursor.column;
  }
}

TEST_F(EditorFixture, FullJournalDropsTheOldestHundred) {
  load({u""});
  for (int i = 0; i < 450; ++i) insert_text(e, 0, -1, Text(1, static_cast<char16_t>(u'a' + i % 26)));
  EXPECT_EQ(e.journal.size(), 350u);
  while (undo(e)) {
  }
  ASSERT_EQ(e.table.count, 1);
  EXPECT_EQ(line_length(e.table, 0), 100);
}

TEST_F(EditorFixture, UndoFarDownTheText) {
  std::vector<Text> lines(70010, u"line");
  load(lines);
  delete_word_right(e, 70000, 0);
  EXPECT_EQ(line_at(e.table, 70000), u"");
  insert_text(e, 70005, 2, u"XY");
  undo(e);
  undo(e);
  EXPECT_EQ(line_at(e.table, 70000), u"line");
  EXPECT_EQ(line_at(e.table, 70005), u"line");
  EXPECT_EQ(line_at(e.table, 4464), u"line");  // 70000 modulo 65536
}

TEST_F(EditorFixture, TableGrowsInSteps) {
  load({u"x"});
  EXPECT_EQ(e.table.capacity, 1000);
  EXPECT_EQ(e.table.lines.size(), 1010u);
  insert_text(e, 0, 1, Text(1500, u'\n'));
  EXPECT_EQ(e.table.count, 1501);
  EXPECT_EQ(e.table.capacity, 3000);
  EXPECT_EQ(e.table.lines[e.table.count], nullptr);
}

TEST_F(EditorFixture, BadPositionsReportMinusOne) {
  load({u"ab", u"cd"});
  const std::vector<std::function<int(Editor&)>> calls{
      [](Editor& x) { return insert_text(x, 2, 0, u"q"); },
      [](Editor& x) { return insert_text(x, -1, 0, u"q"); },
      [](Editor& x) { return insert_text(x, 0, -2, u"q"); },
      [](Editor& x) { return delete_char(x, 0, -1); },
      [](Editor& x) { return delete_char(x, 5, 0); },
      [](Editor& x) { return delete_word_right(x, 2, 0); },
      [](Editor& x) { return delete_line(x, 2); },
      [](Editor& x) { return delete_range(x, {0, 0}, {3, 0}, RangeUse::user_selection); },
      [](Editor& x) { return unindent_lines(x, 0, -1); },
      [](Editor& x) { return indent_lines(x, 1, 2); },
  };
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](e), -1) << i;
  EXPECT_EQ(lines_of(e), (std::vector<Text>{u"ab", u"cd"}));
  EXPECT_TRUE(e.journal.empty());
}

TEST_F(EditorFixture, ComplexScriptIsNoticed) {
  load({u"ab"});
  insert_text(e, 0, 0, u"x");
  EXPECT_FALSE(e.complex_script);
  insert_text(e, 0, 0, u"\u05d0");
  EXPECT_TRUE(e.complex_script);
  // Right-to-left lines are edited at their display positions: typing at the
  // left end of a Hebrew line adds to its logical end.
  load({u"\u05d0\u05d1"});
  insert_text(e, 0, 0, u"\u05d2");
  EXPECT_EQ(line_at(e.table, 0), u"\u05d0\u05d1\u05d2");
}

TEST_F(EditorFixture, CursorKeysWithTabs) {
  load({u"\tab", u"abcdefg", u"x"});
  e.cursor = {0, 2};  // display column 5
  track_cursor(e, CursorKey::down);
  EXPECT_EQ(e.cursor.column, 5);
  track_cursor(e, CursorKey::up);
  EXPECT_EQ(e.cursor.column, 2);
  e.cursor = {1, 7};
  track_cursor(e, CursorKey::right);
  EXPECT_EQ(e.cursor.line, 2);
  EXPECT_EQ(e.cursor.column, 0);
  track_cursor(e, CursorKey::left);
  EXPECT_EQ(e.cursor.column, 7);
  e.cursor = {2, 1};
  track_cursor(e, CursorKey::down);
  EXPECT_EQ(e.cursor.line, -1);
}

TEST_F(EditorFixture, RangeAndWholeText) {
  load({u"abc", u"def", Text(2500, u'z')});
  EXPECT_EQ(range_text(e.table, {0, 1}, {1, 2}, u"\r\n"), u"bc\r\nde");
  const Text all = whole_text(e.table, u"\n");
  EXPECT_EQ(all.size(), 3u + 1 + 3 + 1 + 2000);
}

TEST_F(EditorFixture, InsertedFiles) {
  const std::pair<std::string, Text> cases[] = {
      {std::string("\xFF\xFE" "a\0\n\0b\0", 8), u"a\nb"},
      {std::string("\xFE\xFF\0a\0\n\0b", 8), u"a\nb"},
      {"a\n\xE4", u"a\n\u00e4"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(inserted_file_text(bytes), text);
    load({u"xy"});
    e.insert_mode = 0;
    ASSERT_EQ(insert_file(e, {0, 1}, bytes), 0);
    EXPECT_EQ(lines_of(e), (std::vector<Text>{u"xa", text.substr(2) + u"y"}));
    EXPECT_EQ(e.insert_mode, 0);
    undo(e);
    EXPECT_EQ(lines_of(e), std::vector<Text>{u"xy"});
  }
}

TEST_F(EditorFixture, ReplacedTextLeavesNothingToUndo) {
  load({u"a"});
  insert_text(e, 0, 0, u"b");
  replace_text(e, {u"new", u""});
  EXPECT_EQ(lines_of(e), (std::vector<Text>{u"new", u""}));
  EXPECT_EQ(undo(e), 0);
}

}  // namespace
}  // namespace qe::write
