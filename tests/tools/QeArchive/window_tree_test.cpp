// The window's tree and command-list helpers on small models: what a toggle
// hides and shows again, and where added commands go.
#include <gtest/gtest.h>

#include "tools/QeArchive/archive_window.h"

namespace qe {
namespace {

archive_entry entry(const char* path, bool directory) {
  archive_entry e{};
  e.path = path;
  e.mode = directory ? kModeDirectory | 0x700 : 0x600;
  return e;
}

// docs/ with a file and a subdirectory holding a file, and a root file.
ScriptModel tree() {
  ArchiveTable t;
  t.add_copy(entry("docs", true));
  t.add_copy(entry("docs/a.txt", false));
  t.add_copy(entry("docs/sub", true));
  t.add_copy(entry("docs/sub/b.txt", false));
  t.add_copy(entry("root.txt", false));
  return archive_view_model("t.qez", t);
}

std::vector<int> shown(const ScriptModel& m) {
  std::vector<int> out;
  for (const RowRef& r : model_rows(m)) out.push_back(r.entry);
  return out;
}

TEST(WindowTree, CollapsingHidesEverythingBelowAndExpandingRestoresInnerState) {
  ScriptModel m = tree();
  ASSERT_EQ(shown(m), (std::vector<int>{-1, 0, 1, 2, 3, 4}));
  ASSERT_TRUE(toggle_row(m, {0, 2}));  // docs/sub collapses
  EXPECT_EQ(shown(m), (std::vector<int>{-1, 0, 1, 2, 4}));
  ASSERT_TRUE(toggle_row(m, {0, 0}));  // docs collapses: sub and its file go
  EXPECT_EQ(shown(m), (std::vector<int>{-1, 0, 4}));
  ASSERT_TRUE(toggle_row(m, {0, 0}));  // docs again: sub stays collapsed
  EXPECT_EQ(shown(m), (std::vector<int>{-1, 0, 1, 2, 4}));
  EXPECT_FALSE(toggle_row(m, {0, 1}));  // a file toggles nothing
  EXPECT_FALSE(toggle_row(m, {3, -1}));  // nor a row outside the model
  ASSERT_TRUE(toggle_row(m, {0, -1}));   // the archive row hides its entries
  EXPECT_EQ(shown(m), (std::vector<int>{-1}));
}

TEST(WindowTree, MarkedDirectoriesAreExpandedWithTheDirectoriesInside) {
  ScriptModel m = tree();
  ASSERT_TRUE(toggle_row(m, {0, 2}));  // docs/sub
  ASSERT_TRUE(toggle_row(m, {0, 0}));  // docs
  ASSERT_EQ(shown(m), (std::vector<int>{-1, 0, 4}));
  // docs marked: what extraction takes of it is docs and everything below.
  expand_directories(m, 0, {0, 1, 2, 3});
  EXPECT_EQ(shown(m), (std::vector<int>{-1, 0, 1, 2, 3, 4}));
  // A directory under a collapsed one is flagged but not shown.
  ASSERT_TRUE(toggle_row(m, {0, 2}));
  ASSERT_TRUE(toggle_row(m, {0, 0}));
  expand_directories(m, 0, {2});
  EXPECT_EQ(shown(m), (std::vector<int>{-1, 0, 4}));
  ASSERT_TRUE(toggle_row(m, {0, 0}));
  EXPECT_EQ(shown(m), (std::vector<int>{-1, 0, 1, 2, 3, 4}));
  // Files, rows outside the table and other archives change nothing.
  expand_directories(m, 0, {-1, 1, 99});
  expand_directories(m, 5, {0});
  EXPECT_EQ(shown(m), (std::vector<int>{-1, 0, 1, 2, 3, 4}));
}

TEST(WindowTree, AddedCommandsGoBehindTheLastOfTheirPosition) {
  ScriptModel m;
  m.archives.resize(2);
  m.commands = {{0, 0, "b0"}, {1, 1, "a1"}, {1, 0, "b1"}};
  add_command(m, 0, "new before");
  add_command(m, 1, "new after");
  std::vector<int> index;
  EXPECT_EQ(command_rows(m, 0, &index), (std::vector<std::string>{"1\tb0", "2\tb1", "3\tnew before"}));
  EXPECT_EQ(command_rows(m, 1, nullptr), (std::vector<std::string>{"1\ta1", "2\tnew after"}));
  EXPECT_EQ(m.commands[size_t(index[2])].archive, 0);  // added commands belong to the first archive
  EXPECT_TRUE(m.changed);
  ScriptModel empty;
  add_command(empty, 1, "only");
  EXPECT_EQ(command_rows(empty, 1, nullptr), (std::vector<std::string>{"1\tonly"}));
}

}  // namespace
}  // namespace qe
