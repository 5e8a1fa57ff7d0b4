// Archive scripts over fixture trees: reading, order, saving and reading back,
// building with commands, and the directory walk.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/tools/QeArchive/qez_support.h"
#include "tools/QeArchive/script.h"

namespace qe::test {
namespace {

// A fixture tree; reading a script changes the current directory, which is
// set back afterwards.
class QesScript : public testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    cwd_ = getcwd(here, sizeof here) ? here : "/";
    put("a.txt", "alpha\n");
    put("b.txt", "beta beta beta beta\n");
    put("My Files/a.txt", "in my files\n");
    put("src/z.c", "int z;\n");
    put("src/x/y.c", "int y;\n");
  }
  void TearDown() override { (void)!chdir(cwd_.c_str()); }
  void put(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(dir_.file(name)).parent_path());
    write_file(dir_.file(name), text);
  }
  ScriptModel read(const std::string& script, ArchiveSettings& s) {
    put("build.qes", script);
    ScriptModel m;
    EXPECT_TRUE(script_open(s, dir_.file("build.qes"), &m));
    return m;
  }
  ScriptModel read(const std::string& script) {
    ArchiveSettings s;
    return read(script, s);
  }
  std::string path(const std::string& name) const { return dir_.file(name); }

  TempDir dir_;
  std::string cwd_;
};

// The entries as "path>destination" lines (directories as "dir:path").
std::vector<std::string> listing(const archive_rec& a) {
  std::vector<std::string> out;
  for (const archive_entry& e : a.entries.entries) {
    if (e.mode & kModeDirectory) {
      out.push_back(std::string("dir:") + e.path + (e.origin == 1 ? "" : " origin 0"));
      continue;
    }
    std::string dest = e.dest_dir ? std::string(e.dest_dir) + "/" : "";
    out.push_back(std::string(e.path) + ">" + dest + (e.dest_name ? e.dest_name : ""));
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST_F(QesScript, TwoArchivesAndAnArchiveLineThatOnlyRenames) {
  const ScriptModel m = read(
      "Archive: one\r\n"
      "Archive: first\r\n"
      "copy a.txt a.txt\r\n"
      "Archive: second.qez\r\n"
      "copy b.txt sub/b.txt\r\n"
      "Archive: third\r\n"
      "copy nothing*.none x\r\n");  // a section that ends without entries is not kept
  ASSERT_EQ(m.archives.size(), 2u);
  EXPECT_EQ(m.archives[0].name, "first.qez");
  EXPECT_EQ(listing(m.archives[0]), Lines{"a.txt>a.txt"});
  EXPECT_EQ(m.archives[1].name, "second.qez");
  EXPECT_EQ(listing(m.archives[1]), (Lines{"dir:sub", "b.txt>sub/b.txt"}));
}

TEST_F(QesScript, DestinationsOfCopyLines) {
  const ScriptModel m = read(
      "Archive: t\n"
      "rcopy src -w=app\n"
      "copy \"My Files/a.txt\" docs/a.txt\n"
      "copy *.txt -w=texts\n"
      "copy b.txt\n");
  ASSERT_EQ(m.archives.size(), 1u);
  EXPECT_EQ(listing(m.archives[0]), (Lines{"b.txt>b.txt", "dir:app", "src/z.c>app/z.c", "dir:app/x",
                                           "src/x/y.c>app/x/y.c", "dir:docs", "My Files/a.txt>docs/a.txt",
                                           "dir:texts", "a.txt>texts/a.txt", "b.txt>texts/b.txt"}));
}

TEST_F(QesScript, OptionsOfAnArchive) {
  struct Case {
    const char* lines;
    int level;
    bool compress_off;
    ModuleTarget target;
    const char* module;
  } cases[] = {
      {"level: 12\n", 9, false, ModuleTarget::none, ""},
      {"level: 2\n", 9, false, ModuleTarget::none, ""},
      {"Level: 5\n", 5, false, ModuleTarget::none, ""},
      {"Compress: no\n", 0, true, ModuleTarget::none, ""},
      {"compress: disable it\n", 0, true, ModuleTarget::none, ""},
      {"compress: yes\n", 0, false, ModuleTarget::none, ""},
      {"romfs: n arm\n", 0, false, ModuleTarget::none, ""},
      {"romfs: n ARM\n", 0, false, ModuleTarget::arm, "n"},
      {"ROMFS: \"mod\" \"SH4\"\n", 0, false, ModuleTarget::sh4, "mod"},
  };
  for (const Case& c : cases) {
    const ScriptModel m = read(std::string("Archive: t\n") + c.lines + "copy a.txt a.txt\n");
    ASSERT_EQ(m.archives.size(), 1u) << c.lines;
    const archive_rec& a = m.archives[0];
    EXPECT_EQ(a.level(), c.level) << c.lines;
    EXPECT_EQ(a.compression_off(), c.compress_off) << c.lines;
    EXPECT_EQ(a.module_target, c.target) << c.lines;
    EXPECT_EQ(a.module_name, c.module) << c.lines;
  }
}

class AnswerMissing : public RecordingUi {
 public:
  MissingAnswer missing_file(const std::string& path, std::string* replacement) override {
    missing.push_back(path);
    *replacement = replace_with;
    return answer_missing;
  }
  Lines missing;
  MissingAnswer answer_missing = MissingAnswer::keep;
  std::string replace_with;
};

TEST_F(QesScript, MissingFiles) {
  const std::string script =
      "Archive: a\ncopy a.txt a.txt\ncopy gone.txt g/gone.txt\ncopy none*.txt x\n"
      "Archive: b\ncopy also-gone.txt b.txt\nArchive: c\ncopy b.txt b.txt\n";
  struct Case {
    MissingAnswer answer;
    std::string replacement;
    size_t archives;
    Lines first;
    size_t asked;
  } cases[] = {
      {MissingAnswer::keep, "", 3, {"a.txt>a.txt", "dir:g", "gone.txt>g/gone.txt"}, 2},
      {MissingAnswer::keep_all, "", 3, {"a.txt>a.txt", "dir:g", "gone.txt>g/gone.txt"}, 1},
      {MissingAnswer::skip, "", 2, {"a.txt>a.txt"}, 2},  // b, still empty, is renamed c
      {MissingAnswer::replace, "b.txt", 3, {"a.txt>a.txt", "dir:g", "b.txt>g/gone.txt"}, 2},
      {MissingAnswer::cancel, "", 0, {}, 1},
  };
  for (const Case& c : cases) {
    AnswerMissing ui;
    ui.answer_missing = c.answer;
    ui.replace_with = c.replacement;
    ArchiveSettings s;
    s.ui = &ui;
    const ScriptModel m = read(script, s);
    ASSERT_EQ(m.archives.size(), c.archives) << int(c.answer);
    if (!m.archives.empty()) {
      EXPECT_EQ(listing(m.archives[0]), c.first) << int(c.answer);
    }
    EXPECT_EQ(ui.missing.size(), c.asked) << int(c.answer);
  }
}

TEST_F(QesScript, SaveWritesTheModelAndReadsBack) {
  ScriptModel m = read(
      "cmd \"echo before\"\n"
      "Archive: first\n"
      "Password: \"pw\"\n"
      "level: 7\n"
      "romfs: mod SH4\n"
      "copy \"My Files/a.txt\" docs/a.txt\n"
      "copy a.txt a.txt\n"
      "cmd \"echo after\"\n"
      "Archive: \"my archive.qez\"\n"
      "cmd \"echo second before\"\n"
      "Compress: no\n"
      "rcopy src -w=app\n");
  ASSERT_EQ(m.archives.size(), 2u);
  EXPECT_EQ(m.archives[1].name, "my archive.qez");
  ArchiveSettings s;
  const std::string saved = script_save(s, path("saved"), m, false);
  ASSERT_EQ(saved, path("saved.qes"));
  const std::string want =
      "Archive: first.qez\n"
      "cmd \"echo before\"\n"
      "Password: \"pw\"\n"
      "Level: 7\n"
      "ROMFS: \"mod\" \"SH4\"\n"
      "copy \"a.txt\" \"a.txt\"\n"
      "copy \"My Files/a.txt\" \"docs/a.txt\"\n"
      "\n"
      "cmd \"echo after\"\n"
      // Written after its archive's name: before it, the command would read
      // back as the first archive's last.
      "Archive: \"my archive.qez\"\n"
      "cmd \"echo second before\"\n"
      "Compress: no\n"
      "copy \"src/z.c\" \"app/z.c\"\n"
      "copy \"src/x/y.c\" \"app/x/y.c\"\n"
      "\n";
  const Bytes got = read_file(saved);
  EXPECT_EQ(std::string(got.begin(), got.end()), want);

  ScriptModel again;
  ASSERT_TRUE(script_open(s, saved, &again));
  ASSERT_EQ(again.archives.size(), m.archives.size());
  for (size_t i = 0; i < m.archives.size(); ++i) {
    EXPECT_EQ(again.archives[i].name, m.archives[i].name);
    EXPECT_EQ(again.archives[i].flags, m.archives[i].flags);
    EXPECT_EQ(again.archives[i].password, m.archives[i].password);
    EXPECT_EQ(again.archives[i].module_name, m.archives[i].module_name);
    EXPECT_EQ(again.archives[i].module_target, m.archives[i].module_target);
    EXPECT_EQ(listing(again.archives[i]), listing(m.archives[i]));
  }
  EXPECT_EQ(again.commands, m.commands);
}

TEST_F(QesScript, SaveAsksForANameWhenItHasNone) {
  ScriptModel m = read("Archive: a\ncopy a.txt a.txt\n");
  ArchiveSettings s;
  RecordingUi ui;
  s.ui = &ui;
  EXPECT_EQ(script_save(s, path("Unnamed.qes"), m, false), "");  // the default answer: cancel
  class Named : public RecordingUi {
   public:
    std::string choose_name(const std::string& pattern) override { return pattern == "*.qes" ? name : ""; }
    std::string name;
  } named;
  named.name = path("chosen.QES");
  s.ui = &named;
  EXPECT_EQ(script_save(s, path("x.qes"), m, true), path("chosen.QES"));
  EXPECT_TRUE(std::filesystem::exists(path("chosen.QES")));
  EXPECT_EQ(script_save(s, path("sub-none/x.qes"), m, false), "");
  EXPECT_TRUE(named.reported(ArchiveText::script_cant_create));
}

class Commands : public RecordingUi {
 public:
  void command_started(const std::string& c) override { events.push_back("run " + c); }
  void command_output(const std::string& line) override { events.push_back("out " + line); }
  void archive_built(int index, const std::string&) override { events.push_back("built " + std::to_string(index)); }
  Lines events;
};

TEST_F(QesScript, BuildWritesArchivesRunsCommandsInOrderAndCountsErrors) {
  const std::string script =
      "cmd \"echo made > gen.txt; echo one\"\n"
      "Archive: out/first\n"
      "copy a.txt a.txt\n"
      "copy gen.txt g/gen.txt\n"
      "copy b.txt deleted.txt\n"
      "cmd \"echo two\"\n"
      "Archive: Unnamed\n"
      "copy a.txt a.txt\n"
      "Archive: second\n"
      "cmd \"echo three; echo four\"\n"
      "rcopy src -w=app\n";
  Commands ui;
  ArchiveSettings s;
  s.ui = &ui;
  s.shell_mode = true;
  ScriptModel m = read(script, s);
  ASSERT_EQ(m.archives.size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(path("gen.txt"))) << "reading runs no command";
  script_save(s, path("again.qes"), m, false);
  EXPECT_FALSE(std::filesystem::exists(path("gen.txt"))) << "saving runs no command";
  std::filesystem::remove(path("b.txt"));  // unreadable when the archive is built

  const BuildTotals t = script_build(s, m, ModuleTarget::none);
  EXPECT_EQ(ui.events, (Lines{"run echo made > gen.txt; echo one", "out one", "built 0", "run echo two", "out two",
                               "run echo three; echo four", "out three", "out four", "built 2"}));
  EXPECT_EQ(t.archives, 2);
  EXPECT_EQ(t.errors, 1);
  EXPECT_NE(ui.printed.find("QeArchive: Error in script: Unnamed archive entry\n"), std::string::npos);
  EXPECT_TRUE(ui.reported(ArchiveText::unnamed_archive));
  EXPECT_FALSE(std::filesystem::exists(path("Unnamed.qez")));

  ArchiveSettings r;
  TempDir out;
  for (const char* name : {"out/first.qez", "second.qez"}) {
    ArchiveOpened a;
    ASSERT_TRUE(archive_open(r, path(name), &a)) << name;
    const int file = qe_openA(path(name).c_str(), QE_FILE_READ);
    for (const auto& e : a.table.entries) archive_extract_entry(r, file, e, out.path(), "", 0);
    qe_close(file);
  }
  EXPECT_EQ(read_file(out.file("a.txt")), text_bytes("alpha\n"));
  EXPECT_EQ(read_file(out.file("g/gen.txt")), text_bytes("made\n"));
  EXPECT_EQ(read_file(out.file("app/z.c")), text_bytes("int z;\n"));
  EXPECT_EQ(read_file(out.file("app/x/y.c")), text_bytes("int y;\n"));
  EXPECT_TRUE(std::filesystem::exists(out.file("deleted.txt")));
  EXPECT_EQ(r.errors, 1) << "the file that was not stored is reported when extracted";
}

TEST_F(QesScript, BadScriptsGivePlaceholdersOrErrors) {
  std::string junk = "Archive: j\ncopy \"" + std::string(100000, 'q') + "\n";
  junk += std::string("copy a\0b c\n", 11);
  junk += "copy \"unbalanced\ncopy none/*.x\ncopy a.txt a.txt\n";
  const ScriptModel m = read(junk);
  ASSERT_EQ(m.archives.size(), 1u);
  const std::string q(100000, 'q');
  Lines want = {"a.txt>a.txt", "a>c", q + ">" + q, "unbalanced>unbalanced"};
  EXPECT_EQ(listing(m.archives[0]), want);  // three placeholders and a.txt

  ArchiveSettings s;
  RecordingUi ui;
  s.ui = &ui;
  s.shell_mode = true;
  ScriptModel none;
  EXPECT_FALSE(script_open(s, path("no-such.qes"), &none));
  EXPECT_NE(ui.printed.find("QeArchive: " + path("no-such.qes") + "\n"), std::string::npos);
  EXPECT_NE(ui.printed.find("Error: can't open \"" + path("no-such.qes") + "\""), std::string::npos);
}

TEST_F(QesScript, WalkOfATree) {
  ArchiveSettings s;
  // A link back up the tree is not followed.
  std::filesystem::create_directory_symlink(path("src"), path("src/x/back"));
  struct Case {
    int flags;
    std::string directory, base;
    Lines entries;
  } cases[] = {
      {kWalkRecurse, path("src"), path("src"), {"z.c", "dir:x", "y.c"}},
      {kWalkRecurse | kWalkOwnEntry, path("src"), dir_.path(), {"dir:src origin 0", "z.c", "dir:src/x", "y.c"}},
      {kWalkRecurse | kWalkPrefix, path("src"), path("src"), {path("src/z.c"), "dir:x", path("src/x/y.c")}},
      {kWalkOneFile, path("src/z.c"), dir_.path(), {"z.c"}},
  };
  for (const Case& c : cases) {
    ArchiveTable t;
    bool missing = false;
    archive_walk(s, nullptr, t, c.directory, {"*"}, c.flags, c.base, &missing);
    Lines got;
    for (const auto& e : t.entries)
      got.push_back(e.mode & kModeDirectory ? std::string("dir:") + e.path + (e.origin ? "" : " origin 0")
                                            : std::string(e.path));
    EXPECT_EQ(got, c.entries) << c.flags;
    EXPECT_FALSE(missing);
  }
  ArchiveTable t;
  bool missing = false;
  archive_walk(s, nullptr, t, path("src/none.c"), {"*"}, kWalkOneFile, dir_.path(), &missing);
  EXPECT_TRUE(missing);
  EXPECT_TRUE(t.entries.empty());
}

TEST_F(QesScript, WalkWithAnArchivePrintsAddLinesUnlessQuiet) {
  for (bool quiet : {false, true}) {
    RecordingUi ui;
    ArchiveSettings s;
    s.ui = &ui;
    s.quiet_walk = quiet;
    const archive_rec rec = archive_named(path("w.qez"));
    ArchiveWriter w;
    w.settings = &s;
    w.archive = &rec;
    const int file = archive_create(w, nullptr, nullptr, nullptr);
    ArchiveTable unused;
    archive_walk(s, &w, unused, path("src"), {"*"}, kWalkRecurse, path("src"), nullptr);
    qe_close(file);
    ASSERT_EQ(w.table.entries.size(), 3u);
    EXPECT_GT(w.table.entries[0].stored_size, 0);
    if (quiet) {
      EXPECT_EQ(ui.printed, "");
    } else {
      EXPECT_NE(ui.printed.find("Add: " + path("src") + "/z.c (100%)\n"), std::string::npos) << ui.printed;
      EXPECT_NE(ui.printed.find("Add: " + path("src/x") + "/y.c (100%)\n"), std::string::npos) << ui.printed;
    }
  }
}

}  // namespace
}  // namespace qe::test
