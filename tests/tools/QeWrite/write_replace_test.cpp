// Replacing without asking on the editor's mirror alone (no text object, no
// dialogs): every hit changes, each is undone on its own.
#include <gtest/gtest.h>

#include <vector>

#include "tools/QeWrite/search.h"
#include "tools/QeWrite/write_program.h"

namespace qe::write {
namespace {

std::vector<Text> lines_of(const Editor& e) {
  std::vector<Text> out;
  for (int32_t i = 0; i < e.table.count; ++i) out.emplace_back(line_at(e.table, i));
  return out;
}

struct ReplaceAll : ::testing::Test {
  Program p;
  void SetUp() override {
    editor_init(p.e);
    set_all_lines(p.e.table, {u"foo Foo", u"xfoo", u"foofoo"});
    p.search_state.confirm_each = false;
    p.search_state.settings.replace_old = u"foo";
    p.search_state.settings.replace_new = u"fooX";
  }
  void TearDown() override { editor_finish(p.e); }
};

TEST_F(ReplaceAll, EveryHitWithoutCaseAndTheReplacementIsNotSearchedAgain) {
  replace(p, 0, 0, 0);
  EXPECT_EQ(lines_of(p.e), (std::vector<Text>{u"fooX fooX", u"xfooX", u"fooXfooX"}));
  EXPECT_TRUE(p.modified);
  EXPECT_TRUE(p.search_state.replace_last);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(undo(p.e), 1);
  EXPECT_EQ(lines_of(p.e), (std::vector<Text>{u"foo Foo", u"xfoo", u"foofoo"}));
  EXPECT_EQ(undo(p.e), 0);
}

TEST_F(ReplaceAll, WithCaseAndAShorterText) {
  p.search_state.settings.case_sensitive = 1;
  p.search_state.settings.replace_new = u"-";
  replace(p, 0, 0, 0);
  EXPECT_EQ(lines_of(p.e), (std::vector<Text>{u"- Foo", u"x-", u"--"}));
}

}  // namespace
}  // namespace qe::write
