// The ArchiveList text read into a script model: where its row points, its
// source directory and names, the order afterwards, and hostile lists.
#include "tools/QeArchive/archive_list.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/tools/QeArchive/qez_support.h"

namespace qe::test {
namespace {

// Two archives; "one" holds a.txt at its root and b.txt in docs/.
class ArchiveListRead : public testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    cwd_ = getcwd(here, sizeof here) ? here : "/";
    std::filesystem::create_directories(dir_.file("sub"));
    write_file(dir_.file("a.txt"), std::string("a\n"));
    write_file(dir_.file("sub/b.txt"), std::string("b\n"));
    write_file(
        dir_.file("build.qes"),
        std::string("Archive: one.qez\ncopy a.txt a.txt\ncopy sub/b.txt docs/b.txt\nArchive: two\ncopy a.txt a.txt\n"));
    ArchiveSettings s;
    ASSERT_TRUE(script_open(s, dir_.file("build.qes"), &m_));
    ASSERT_EQ(m_.archives.size(), 2u);
  }
  void TearDown() override { (void)!chdir(cwd_.c_str()); }

  // Shows archive one's entries as the window does after a click on its row.
  void show_first() {
    m_.archives[0].flags |= kArchiveShown;
    for (auto& e : m_.archives[0].entries.entries) e.view_flags |= kViewShown;
  }
  // The list row of an entry of archive one with this path or destination name.
  int row_of(const std::string& name) {
    const std::vector<RowRef> rows = model_rows(m_);
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].entry < 0) continue;
      const archive_entry& e = m_.archives[size_t(rows[i].archive)].entries.entries[size_t(rows[i].entry)];
      const char* n = e.mode & kModeDirectory ? e.path : e.dest_name;
      if (n && name == n) return int(i);
    }
    return -1;
  }
  // The archive's script lines as saved.
  std::string saved(int archive) {
    ArchiveSettings s;
    ScriptModel only;
    only.archives.push_back(m_.archives[size_t(archive)]);
    const std::string path = script_save(s, dir_.file("out.qes"), only, false);
    const Bytes b = read_file(path);
    return std::string(b.begin(), b.end());
  }

  TempDir dir_;
  std::string cwd_;
  ScriptModel m_;
};

TEST_F(ArchiveListRead, BlankSourceTakesCompletePaths) {
  EXPECT_EQ(archive_list_read(m_, "", "Destination:0,dummy\nSource: ,\n/data/x.txt,5,420,0,0\n"), 1);
  EXPECT_TRUE(m_.changed);
  EXPECT_TRUE(m_.archives[0].flags & kArchiveShown);
  EXPECT_EQ(saved(0),
            "Archive: one.qez\ncopy \"a.txt\" \"a.txt\"\ncopy \"/data/x.txt\" \"x.txt\"\n"
            "copy \"sub/b.txt\" \"docs/b.txt\"\n\n");
}

TEST_F(ArchiveListRead, RowChoosesArchiveAndDirectory) {
  show_first();
  struct Case {
    const char* row_name;  // "" the archive row of "one"
    std::string expected_copy;
  } cases[] = {
      {"", "copy \"/src/n.txt\" \"n.txt\""},
      {"docs", "copy \"/src/n.txt\" \"docs/n.txt\""},
      {"b.txt", "copy \"/src/n.txt\" \"docs/n.txt\""},  // a file row: that file's directory
  };
  for (const Case& c : cases) {
    SetUp();
    show_first();
    const int row = *c.row_name ? row_of(c.row_name) : 0;
    ASSERT_GE(row, 0) << c.row_name;
    const std::string list = "Destination:" + std::to_string(row) + ",dummy\r\nSource:/src,\r\nn.txt,3,420,0,0\r\n";
    EXPECT_EQ(archive_list_read(m_, "", list), 1) << c.row_name;
    EXPECT_NE(saved(0).find(c.expected_copy), std::string::npos) << c.row_name << "\n" << saved(0);
    EXPECT_EQ(m_.archives[1].entries.entries.size(), 1u) << c.row_name;
  }
}

TEST_F(ArchiveListRead, RowsOutsideTheModelGoToTheLastArchivesRoot) {
  for (const char* row : {"99", "-5", "+2147483648", "2147483648", "123456789012345678901234567890"}) {
    SetUp();
    const std::string list = std::string("Destination:") + row + ",dummy\nSource:/src\nn.txt,3,420,0,0\n";
    EXPECT_EQ(archive_list_read(m_, "", list), 1) << row;
    EXPECT_EQ(saved(1), "Archive: two.qez\ncopy \"a.txt\" \"a.txt\"\ncopy \"/src/n.txt\" \"n.txt\"\n\n") << row;
    EXPECT_EQ(m_.archives[0].entries.entries.size(), 3u) << row;  // a.txt, docs, b.txt
  }
}

TEST_F(ArchiveListRead, NewDirectoryOnAFileRowLiesInItsDirectory) {
  show_first();
  const std::string list = "Destination:" + std::to_string(row_of("b.txt")) + ",dummy\nSource: \nnew,0,263031,0,0\n";
  ASSERT_EQ(archive_list_read(m_, "", list), 1);
  bool found = false;
  for (const auto& e : m_.archives[0].entries.entries)
    found = found || (std::string(e.path) == "docs/new" && (e.mode & kModeDirectory));
  EXPECT_TRUE(found);
  // The entries stay in order: the directory after the files of docs.
  EXPECT_GE(row_of("docs/new"), 0);
  EXPECT_GT(row_of("docs/new"), row_of("b.txt"));
}

TEST_F(ArchiveListRead, WindowListsForNewDirectoriesAndChosenFiles) {
  show_first();
  ASSERT_EQ(archive_list_read(m_, "", new_directory_list(row_of("docs"), "made")), 1);
  EXPECT_GE(row_of("docs/made"), 0);
  ASSERT_EQ(archive_list_read(m_, "", chosen_file_list(row_of("b.txt"), dir_.file("a.txt"))), 1);
  EXPECT_NE(saved(0).find("copy \"" + dir_.file("a.txt") + "\" \"docs/a.txt\""), std::string::npos) << saved(0);
  // A name the list cannot carry, or no file at all.
  write_file(dir_.file("a,b.txt"), std::string("x"));
  EXPECT_EQ(chosen_file_list(0, dir_.file("a,b.txt")), "");
  EXPECT_EQ(chosen_file_list(0, dir_.file("gone.txt")), "");
}

TEST_F(ArchiveListRead, SeveralChosenFilesGoToTheOneChosenRow) {
  show_first();
  write_file(dir_.file("c.txt"), std::string("cc"));
  write_file(dir_.file("a,b.txt"), std::string("x"));
  const std::string list = chosen_files_list(
      row_of("b.txt"), {dir_.file("a.txt"), dir_.file("gone.txt"), dir_.file("a,b.txt"), dir_.file("c.txt")});
  ASSERT_EQ(archive_list_read(m_, "", list), 2);
  for (const char* name : {"a.txt", "c.txt"})
    EXPECT_NE(saved(0).find("copy \"" + dir_.file(name) + "\" \"docs/" + name + "\""), std::string::npos) << saved(0);
  EXPECT_EQ(chosen_files_list(0, {dir_.file("gone.txt")}), "");
}

TEST_F(ArchiveListRead, OnlyListsThatBeginWithDestinationAddAnything) {
  for (const char* text : {"", "Source:/src\nn.txt,1,2,3,4\n", " Destination:0,x\nSource:/src\nn.txt,1,2,3,4\n",
                           "destination:0,x\nSource:/src\nn.txt,1,2,3,4\n", "Destination:0,x\nn.txt,1,2,3,4\n",
                           "Destination:0,x\nSource:/src\n"}) {
    EXPECT_EQ(archive_list_read(m_, "", text), 0) << text;
    EXPECT_FALSE(m_.changed) << text;
  }
  EXPECT_EQ(archive_list_read(m_, dir_.file("no such list"), ""), 0);
}

TEST_F(ArchiveListRead, ByteOrderMarkGivesUtf8Names) {
  ASSERT_EQ(archive_list_read(m_, "",
                              "\xEF\xBB\xBF"
                              "Destination:0,x\nSource:/s\n\xC3\xA4rger.txt,1,2,3,4\n"),
            1);
  EXPECT_NE(saved(0).find("copy \"/s/\xC3\xA4rger.txt\" \"\xC3\xA4rger.txt\""), std::string::npos) << saved(0);
}

TEST_F(ArchiveListRead, HostileLinesAreBoundedOrPassedOver) {
  const std::string long_name(100000, 'n');
  std::string list = "Destination:0,x\nSource:/s\n";
  list += "no commas at all\n";
  list += ",1,2,3,4\n";
  list += std::string("nul\0name.txt,1,2,3,4\n", 21);
  list += long_name + ",1,2,3,4\n";
  list += "big.txt,123456789012345678901234567890,99999999999999999999,-1,x\n";
  list += "short.txt,7\n";
  EXPECT_EQ(archive_list_read(m_, "", list), 3);
  int32_t big = -1, short_size = -1;
  bool long_kept = false;
  for (const auto& e : m_.archives[0].entries.entries) {
    const std::string n = e.dest_name ? e.dest_name : "";
    if (n == "big.txt") big = e.size;
    if (n == "short.txt") short_size = e.size;
    long_kept = long_kept || n == long_name;
    EXPECT_EQ(n.find('\0'), std::string::npos);
  }
  EXPECT_EQ(big, 0);  // a number out of range counts as none
  EXPECT_EQ(short_size, 7);
  EXPECT_TRUE(long_kept);
}

TEST_F(ArchiveListRead, TakingTheListFileRemovesItEvenWhenNotRead) {
  const char* before = std::getenv("USER_PATH");
  const std::string saved_user = before ? before : "";
  setenv("USER_PATH", dir_.file("user").c_str(), 1);
  const std::string path = archive_list_path();
  ASSERT_FALSE(path.empty());
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const std::string list = "Destination:0,dummy\nSource:/src\nn.txt,1,2,3,4\n";
  for (bool script_shown : {false, true}) {
    write_file(path, list);
    EXPECT_EQ(archive_list_take(m_, script_shown), script_shown ? 1 : 0);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  if (before)
    setenv("USER_PATH", saved_user.c_str(), 1);
  else
    unsetenv("USER_PATH");
}

}  // namespace
}  // namespace qe::test
