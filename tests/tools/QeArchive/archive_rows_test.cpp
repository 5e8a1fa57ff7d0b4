// The tree list's row texts and the batches of row updates.
#include "tools/QeArchive/archive_rows.h"

#include <gtest/gtest.h>

#include "tests/tools/QeArchive/qez_support.h"

namespace qe::test {
namespace {

archive_entry file_entry(ArchiveTable& t, const char* source, const char* dir, const char* name, int32_t size,
                         int32_t stored) {
  archive_entry e{};
  e.path = t.keep(source);
  e.dest_dir = dir ? t.keep(dir) : nullptr;
  e.dest_name = t.keep(name);
  e.size = size, e.stored_size = stored, e.date = kDate, e.time = kTime;
  return e;
}

TEST(ArchiveRows, FileRowsOfBothViews) {
  ArchiveTable t;
  const archive_entry e = file_entry(t, "/src/a.txt", "docs", "b.txt", 200, 50);
  EXPECT_EQ(file_row(e, ViewKind::script, "F"), "Fb.txt\t200\t\t2026/03/04 05:06\t/src/a.txt");
  EXPECT_EQ(file_row(e, ViewKind::archive, "F"), "Fa.txt\t200\t25\t2026/03/04 05:06");
  const archive_entry empty = file_entry(t, "x/e.txt", nullptr, "e.txt", 0, 0);
  EXPECT_EQ(file_row(empty, ViewKind::archive, ""), "e.txt\t0\t100\t2026/03/04 05:06");
}

TEST(ArchiveRows, TreeOfShownEntries) {
  ScriptModel m;
  archive_rec a;
  a.name = "one.qez";
  a.flags = kArchiveShown;
  a.entries.entries.push_back(file_entry(a.entries, "/s/r.txt", nullptr, "r.txt", 1, 1));
  a.entries.entries.push_back(file_entry(a.entries, "/s/d.txt", "docs", "d.txt", 1, 1));
  a.entries.entries.push_back(file_entry(a.entries, "/s/k.txt", "kept", "k.txt", 1, 1));
  script_order(a);
  for (auto& e : a.entries.entries) {
    e.view_flags = kViewShown;
    if (e.path == std::string("docs")) e.view_flags |= kViewExpanded;
  }
  m.archives.push_back(a);
  archive_rec b;
  b.name = "two.qez";
  b.entries.entries.push_back(file_entry(b.entries, "/s/hidden.txt", nullptr, "hidden.txt", 1, 1));
  m.archives.push_back(b);
  const std::vector<std::string> rows = list_rows(m, ViewKind::script, {"A", "D", "F"}, {"\t10\t50"});
  // Rows: one, r.txt, docs (expanded), d.txt, kept (collapsed), k.txt, two.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0], "A one.qez\t10\t50");
  EXPECT_EQ(rows[1].substr(0, 2),
            "\x12"
            "F");
  EXPECT_EQ(rows[2],
            "\x14"
            "D docs");  // a branch with sub-entries, expanded
  EXPECT_EQ(rows[3].substr(0, 3),
            "\x11\x15"
            "F");
  EXPECT_EQ(rows[4],
            "\x16"
            "D kept");              // the last branch, collapsed
  EXPECT_EQ(rows[6], "A two.qez");  // its entries are not shown
  EXPECT_EQ(first_column_width(rows), 9);
}

// An archive's entries stand below their path's directories; a collapsed
// directory shows its plus box although its entries are not in the rows,
// and a file extracted through the window its "done" icon.
TEST(ArchiveRows, ArchiveViewTreeWithCollapsedDirectoryAndDoneFile) {
  ArchiveTable t;
  auto entry = [&](const char* path, bool dir, uint16_t flags) {
    archive_entry e{};
    e.path = t.keep(path);
    e.mode = dir ? kModeDirectory : 0;
    e.date = kDate, e.time = kTime;
    e.view_flags = flags;
    return e;
  };
  t.entries = {entry("d", true, kViewShown | kViewExpanded), entry("d/x.txt", false, kViewShown | kViewDone),
               entry("e", true, kViewShown), entry("e/y.txt", false, 0), entry("z.txt", false, kViewShown)};
  ScriptModel m;
  archive_rec a;
  a.name = "t.qez";
  a.flags = kArchiveShown;
  a.entries = t;
  m.archives.push_back(a);
  const std::vector<std::string> rows = list_rows(m, ViewKind::archive, {"A", "D", "F", "K"}, {});
  // Rows: t.qez, d (expanded), x.txt one level deeper, e (collapsed), z.txt.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1], "\x14" "D d");
  EXPECT_EQ(rows[2].substr(0, 3), "\x11\x15" "K");
  EXPECT_EQ(rows[3], "\x13" "D e");
  EXPECT_EQ(rows[4].substr(0, 2), "\x15" "F");
}

TEST(RowBatches, GoOutOnKindGapOrSize) {
  struct Sent {
    RowChange kind;
    int first;
    size_t count;
    bool operator==(const Sent&) const = default;
  };
  std::vector<Sent> sent;
  {
    RowBatch batch([&](RowChange k, int first, const std::vector<std::string>& t) {
      sent.push_back({k, first, t.size()});
    });
    for (int r = 0; r < 903; ++r) batch.add(RowChange::insert, r, "x");
    batch.add(RowChange::change, 903);
    batch.add(RowChange::change, 904);
    batch.add(RowChange::change, 7);
    batch.add(RowChange::remove, 8);
  }
  EXPECT_EQ(sent, (std::vector<Sent>{{RowChange::insert, 0, 901},
                                     {RowChange::insert, 901, 2},
                                     {RowChange::change, 903, 2},
                                     {RowChange::change, 7, 1},
                                     {RowChange::remove, 8, 1}}));
}

}  // namespace
}  // namespace qe::test
