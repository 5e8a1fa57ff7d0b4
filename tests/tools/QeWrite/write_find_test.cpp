// Searching the line table and bracket matching, without a text object.
#include <gtest/gtest.h>

#include <vector>

#include "tools/QeWrite/find.h"
#include "tools/QeWrite/search.h"

namespace qe::write {
namespace {

struct FindCase {
  const char* name;
  std::vector<Text> lines;
  Position from;
  TextView opening, text;
  bool nesting;
  int direction;
  bool case_sensitive;
  int found;
  Position at;
};

TEST(Find, Table) {
  const std::vector<Text> abc = {u"one Foo two", u"foo three", u"x"};
  const std::vector<FindCase> cases = {
      {"forward without case", abc, {0, 0}, {}, u"FOO", false, 1, false, 1, {0, 7}},
      {"forward with case skips Foo", abc, {0, 0}, {}, u"foo", false, 1, true, 1, {1, 3}},
      {"forward from behind the first", abc, {0, 7}, {}, u"foo", false, 1, false, 1, {1, 3}},
      {"backward from the line end", abc, {1, 9}, {}, u"foo", false, -1, false, 1, {1, 3}},
      {"backward from a match's end finds the one before", abc, {1, 3}, {}, u"foo", false, -1, false, 1, {0, 7}},
      {"backward with case", abc, {2, 1}, {}, u"Foo", false, -1, true, 1, {0, 7}},
      {"forward miss", abc, {0, 0}, {}, u"zzz", false, 1, false, 0, {3, 0}},
      {"backward miss", abc, {2, 1}, {}, u"zzz", false, -1, false, 0, {0, 0}},
      {"empty text finds nothing", abc, {0, 0}, {}, u"", false, 1, false, 0, {3, 0}},
      {"nested brackets", {u"f(a(b)c) )"}, {0, 1}, u"(", u")", true, 1, true, 1, {0, 8}},
      {"skips ) in a string", {u"(\")\" x)"}, {0, 0}, u"(", u")", true, 1, true, 1, {0, 7}},
      {"escaped quote keeps the string open", {u"(\"\\\")\" x)"}, {0, 0}, u"(", u")", true, 1, true, 1, {0, 9}},
      {"skips ) in a character literal", {u"( ')' )"}, {0, 0}, u"(", u")", true, 1, true, 1, {0, 7}},
      {"skips a comment over two lines", {u"( /* )", u" ) */ x", u")"}, {0, 0}, u"(", u")", true, 1, true, 1, {2, 1}},
      {"unclosed comment finds nothing", {u"( /* ) )", u")"}, {0, 0}, u"(", u")", true, 1, true, 0, {2, 0}},
      {"comment partner", {u"/* a", u"b */"}, {0, 0}, u"/*", u"*/", false, 1, true, 1, {1, 4}},
      {"unmatched bracket", {u"((x)"}, {0, 0}, u"(", u")", true, 1, true, 0, {1, 0}},
  };
  for (const FindCase& c : cases) {
    LineTable t;
    table_init(t);
    set_all_lines(t, c.lines);
    Position at = c.from;
    EXPECT_EQ(find_in_table(t, at, c.opening, c.text, c.nesting, c.direction, c.case_sensitive), c.found) << c.name;
    EXPECT_EQ(at.line, c.at.line) << c.name;
    EXPECT_EQ(at.column, c.at.column) << c.name;
    table_finish(t);
  }
}

TEST(Find, LongLineWithoutCase) {
  LineTable t;
  table_init(t);
  Text line(20000, u'a');
  line += u"NEEDLE";
  set_all_lines(t, {line});
  Position at{0, 0};
  EXPECT_EQ(find_in_table(t, at, {}, u"needle", false, 1, false), 1);
  EXPECT_EQ(at.column, 20006);
  table_finish(t);
}

TEST(Find, LowersOnlyBelow0xFF) {
  EXPECT_EQ(search_lower(u"AZaz\u00C4\u0100"), Text(u"azaz\u00C4\u0100"));
}

// Dialogue 13 formats its argument: a "%" of the expression must come through as one.
TEST(Find, NotFoundArgumentDoublesPercent) {
  EXPECT_EQ(dialogue_argument(u"50%"), "50%%");
  EXPECT_EQ(dialogue_argument(u"%s%d"), "%%s%%d");
  EXPECT_EQ(dialogue_argument(u"\u00e4"), "\xc3\xa4");
}

}  // namespace
}  // namespace qe::write
