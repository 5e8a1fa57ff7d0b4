// Edits of a script model as the window makes them, checked in the script
// they save; and the extraction of marked entries, checked in the files written.
#include "tools/QeArchive/archive_model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "tests/tools/QeArchive/qez_support.h"

namespace qe::test {
namespace {

class ScriptEdits : public testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    cwd_ = getcwd(here, sizeof here) ? here : "/";
    for (const char* f : {"a.txt", "b.txt", "c.txt"}) write_file(dir_.file(f), std::string(f));
    write_file(dir_.file("build.qes"), std::string("Archive: one\n"
                                                   "cmd \"echo before one\"\n"
                                                   "copy a.txt docs/a.txt\n"
                                                   "copy b.txt docs/deep/b.txt\n"
                                                   "copy c.txt c.txt\n"
                                                   "cmd \"echo after one\"\n"
                                                   "Archive: two\n"
                                                   "copy a.txt a.txt\n"
                                                   "cmd \"echo after two\"\n"));
    ArchiveSettings s;
    ASSERT_TRUE(script_open(s, dir_.file("build.qes"), &m_));
    ASSERT_EQ(m_.archives.size(), 2u);
    ASSERT_EQ(m_.commands.size(), 3u);
  }
  void TearDown() override { (void)!chdir(cwd_.c_str()); }
  RowRef entry(int archive, const std::string& path) {
    const auto& entries = m_.archives[size_t(archive)].entries.entries;
    for (size_t i = 0; i < entries.size(); ++i) {
      const archive_entry& e = entries[i];
      if (path == ((e.mode & kModeDirectory) ? e.path : e.dest_name)) return {archive, int(i)};
    }
    ADD_FAILURE() << "no entry " << path;
    return {archive, -1};
  }
  std::string saved() {
    ArchiveSettings s;
    const Bytes b = read_file(script_save(s, dir_.file("out.qes"), m_, false));
    return std::string(b.begin(), b.end());
  }
  TempDir dir_;
  std::string cwd_;
  ScriptModel m_;
};

TEST_F(ScriptEdits, RenamingADirectoryMovesEverythingBelowIt) {
  ASSERT_TRUE(rename_row(m_, entry(0, "docs"), "papers"));
  EXPECT_TRUE(m_.changed);
  EXPECT_EQ(saved(),
            "Archive: one.qez\n"
            "cmd \"echo before one\"\n"
            "copy \"c.txt\" \"c.txt\"\n"
            "copy \"a.txt\" \"papers/a.txt\"\n"
            "copy \"b.txt\" \"papers/deep/b.txt\"\n"
            "\n"
            "cmd \"echo after one\"\n"
            "Archive: two.qez\n"
            "copy \"a.txt\" \"a.txt\"\n"
            "\n"
            "cmd \"echo after two\"\n");
}

TEST_F(ScriptEdits, RenamingFilesAndArchives) {
  ASSERT_TRUE(rename_row(m_, entry(0, "b.txt"), "renamed.txt"));
  ASSERT_TRUE(rename_row(m_, {1, -1}, "Second.QEZ"));
  for (const char* bad : {"", ".", "..", "x/y"}) EXPECT_FALSE(rename_row(m_, entry(0, "c.txt"), bad)) << bad;
  EXPECT_NE(saved().find("copy \"b.txt\" \"docs/deep/renamed.txt\"\n"), std::string::npos);
  EXPECT_EQ(m_.archives[1].name, "Second.qez");
}

TEST_F(ScriptEdits, DeletingTakesWhatLiesBelowAndTheArchivesCommands) {
  delete_row(m_, entry(0, "docs/deep"));
  EXPECT_EQ(saved().find("b.txt"), std::string::npos);
  EXPECT_NE(saved().find("copy \"a.txt\" \"docs/a.txt\""), std::string::npos);
  delete_row(m_, {0, -1});
  ASSERT_EQ(m_.archives.size(), 1u);
  ASSERT_EQ(m_.commands.size(), 1u);
  EXPECT_EQ(m_.commands[0], (cmd_rec{0, 1, "echo after two"}));
}

TEST_F(ScriptEdits, DirectoryRowsStayShownThroughEdits) {
  // The window shows every row; edits put the entries in order again.
  for (archive_rec& a : m_.archives) {
    a.flags |= kArchiveShown;
    for (archive_entry& e : a.entries.entries) e.view_flags |= kViewShown | (e.mode & kModeDirectory ? kViewExpanded : 0);
  }
  auto shown = [&] {
    std::vector<std::string> names;
    for (const RowRef& r : model_rows(m_)) {
      if (r.archive != 0 || r.entry < 0) continue;
      const archive_entry& e = m_.archives[0].entries.entries[size_t(r.entry)];
      const uint16_t open = e.view_flags & kViewExpanded;
      names.push_back((e.mode & kModeDirectory) ? std::string(e.path) + (open ? "/+" : "/-") : e.dest_name);
    }
    return names;
  };
  delete_row(m_, entry(0, "c.txt"));
  EXPECT_EQ(shown(), (std::vector<std::string>{"docs/+", "a.txt", "docs/deep/+", "b.txt"}));
  ASSERT_TRUE(rename_row(m_, entry(0, "docs"), "papers"));
  EXPECT_EQ(shown(), (std::vector<std::string>{"papers/+", "a.txt", "papers/deep/+", "b.txt"}));
}

TEST_F(ScriptEdits, ChangedCommandsAloneAskToSave) {
  EXPECT_FALSE(needs_saving(m_));
  m_.commands[0].command = "echo changed";
  EXPECT_FALSE(m_.changed);
  EXPECT_TRUE(needs_saving(m_));
}

TEST_F(ScriptEdits, DraggedCommandsKeepTheirArchives) {
  // List 86 shows "after one" and "after two"; the drag swaps them.
  reorder_commands(m_, 1, {1, 0});
  const std::string text = saved();
  const size_t two = text.find("Archive: two");
  EXPECT_LT(text.find("cmd \"echo after one\""), two);
  EXPECT_GT(text.find("cmd \"echo after two\""), two);
  EXPECT_EQ(m_.commands[0], (cmd_rec{0, 0, "echo before one"}));
  // A row list that is no order of the list changes nothing.
  const auto before = m_.commands;
  for (const std::vector<int>& bad : std::vector<std::vector<int>>{{0}, {0, 0}, {0, 2}, {-1, 0}}) {
    reorder_commands(m_, 1, bad);
    EXPECT_EQ(m_.commands, before);
  }
}

// An archive with a CR LF text in a directory and entries that point outside.
class Extraction : public testing::Test {
 protected:
  void SetUp() override {
    write_file(dir_.file("crlf.txt"), std::string("one\r\ntwo\r\n"));
    write_file(dir_.file("bin"), Bytes{0, 1, 2, 3});
    ArchiveSettings s;
    ASSERT_EQ(write_archive(s, archive_named(dir_.file("a.qez")),
                            {{"top.bin", dir_.file("bin")},
                             {"docs", ""},
                             {"crlf.txt", dir_.file("crlf.txt")},
                             {"docs/deep", ""},
                             {"deep.bin", dir_.file("bin")}}),
              5);
    ASSERT_TRUE(archive_open(s, dir_.file("a.qez"), &a_));
  }
  int index(const std::string& path) {
    for (size_t i = 0; i < a_.table.entries.size(); ++i)
      if (path == a_.table.entries[i].path) return int(i);
    ADD_FAILURE() << "no entry " << path;
    return -1;
  }
  ExtractionResult extract(const std::vector<int>& marked, int flags, const std::string& out) {
    const std::vector<int> entries = marked_entries(a_.table, marked);
    return extract_entries(settings_, a_.path.empty() ? dir_.file("a.qez") : a_.path, a_.table, entries, out,
                           common_prefix(a_.table, marked.empty() ? entries : marked), flags);
  }
  TempDir dir_;
  ArchiveOpened a_;
  RecordingUi ui_;
  ArchiveSettings settings_{.ui = &ui_};
};

TEST_F(Extraction, NothingMarkedExtractsTheWholeArchive) {
  TempDir out;
  const ExtractionResult r = extract({}, extraction_flags(true, true, false, LineEnd::lf), out.path());
  EXPECT_EQ(r.written, 3);
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(read_file(out.file("top.bin")), (Bytes{0, 1, 2, 3}));
  EXPECT_EQ(read_file(out.file("docs/crlf.txt")), text_bytes("one\r\ntwo\r\n"));
  EXPECT_EQ(read_file(out.file("docs/deep/deep.bin")), (Bytes{0, 1, 2, 3}));
}

TEST_F(Extraction, MarkedDirectoryKeepsItsOwnName) {
  TempDir out;
  const std::vector<int> marked{index("docs/deep")};
  EXPECT_TRUE(keep_paths_at_start(a_.table, marked));
  EXPECT_EQ(extract(marked, extraction_flags(true, true, false, LineEnd::lf), out.path()).written, 1);
  EXPECT_EQ(read_file(out.file("deep/deep.bin")), (Bytes{0, 1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(out.file("top.bin")));
}

TEST_F(Extraction, LineEndsOfTextsFollowTheChoice) {
  EXPECT_EQ(destination_line_end("/home/user/out"), LineEnd::lf);
  EXPECT_EQ(destination_line_end("panel>/h0/out"), LineEnd::crlf);
  struct Case {
    LineEnd end;
    const char* text;
  } cases[] = {{destination_line_end("/local"), "one\ntwo\n"}, {LineEnd::cr, "one\rtwo\r"}};
  for (const Case& c : cases) {
    TempDir out;
    extract({index("docs/crlf.txt")}, extraction_flags(false, true, true, c.end), out.path());
    EXPECT_EQ(read_file(out.file("crlf.txt")), text_bytes(c.text));
  }
}

TEST_F(Extraction, EntriesOutsideTheDestinationAreRefused) {
  HandArchive h;
  h.file("ok.txt", text_bytes("fine"));
  h.file("../x", text_bytes("up"));
  h.file("/etc/qe_archive_outside", text_bytes("abs"));
  write_file(dir_.file("bad.qez"), h.bytes());
  ArchiveOpened bad;
  ASSERT_TRUE(archive_open(settings_, dir_.file("bad.qez"), &bad));
  std::filesystem::create_directories(dir_.file("out"));
  const std::vector<int> all = marked_entries(bad.table, {});
  const ExtractionResult r = extract_entries(settings_, dir_.file("bad.qez"), bad.table, all, dir_.file("out"), "",
                                             extraction_flags(true, true, false, LineEnd::lf));
  EXPECT_EQ(r.written, 1);
  EXPECT_EQ(read_file(dir_.file("out/ok.txt")), text_bytes("fine"));
  EXPECT_FALSE(std::filesystem::exists(dir_.file("x")));
  EXPECT_FALSE(std::filesystem::exists("/etc/qe_archive_outside"));
  EXPECT_TRUE(ui_.reported(ArchiveText::entry_outside));
}

TEST(ExtractionChoices, PrefixAndKeptPaths) {
  ArchiveTable t;
  for (const char* p : {"a", "a/b", "a/b/x.txt", "a/b/y.txt", "a/bc", "a/bc/z.txt", "w.txt"}) {
    archive_entry e{};
    e.path = t.keep(p);
    e.mode = std::strchr(p, '.') ? 0 : kModeDirectory;
    t.entries.push_back(e);
  }
  struct Case {
    std::vector<int> marked;
    const char* prefix;
    bool keep;
  } cases[] = {
      {{2}, "a/b", false}, {{2, 3}, "a/b", false}, {{2, 5}, "a", true},
      {{1}, "a", true},    {{2, 6}, "", true},     {{}, "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(common_prefix(t, c.marked), c.prefix) << c.marked.size();
    EXPECT_EQ(keep_paths_at_start(t, c.marked), c.keep) << c.marked.size();
  }
  EXPECT_EQ(marked_entries(t, {1}), (std::vector<int>{1, 2, 3}));  // not "a/bc"
  EXPECT_EQ(marked_entries(t, {-1}).size(), t.entries.size());
  EXPECT_EQ(extraction_flags(false, false, true, LineEnd::cr),
            kExtractNoPaths | kExtractAskOverwrite | kExtractLineEnds | kExtractToCr);
}

}  // namespace
}  // namespace qe::test
