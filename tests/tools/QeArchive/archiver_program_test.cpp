// QeArchive's command line as a program: creation of one archive from a
// tree or single files, the usage, failures with their exit code, and shell
// mode building a script (with a fake mkdatmod on PATH).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>

#include "tests/tools/QeArchive/qez_support.h"
#include "tools/QeArchive/archiver_cli.h"

namespace qe::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int code = -1;
  std::string out;
};

// Runs the program in `dir`; environment assignments may precede the arguments.
Outcome run_archiver(const std::string& dir, const std::string& args, const std::string& env = "") {
  TempDir logs;
  const std::string cmd = "cd '" + dir + "' && " + env + " '" QE_BINARY_DIR "/bin/QeArchive' " + args + " > '" +
                          logs.file("out") + "' 2>&1";
  Outcome r;
  const int status = std::system(cmd.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const Bytes out = read_file(logs.file("out"));
  r.out.assign(out.begin(), out.end());
  return r;
}

// Every file below root with its bytes, by relative path.
std::map<std::string, Bytes> tree_of(const std::string& root) {
  std::map<std::string, Bytes> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = read_file(e.path().string());
  return files;
}

// Extracts the whole archive with its paths; the entries as the reader lists them.
std::vector<archive_entry> extract_all(const std::string& archive, const std::string& out, ArchiveOpened* opened) {
  ArchiveSettings s;
  if (!archive_open(s, archive, opened)) return {};
  const int file = qe_openA(archive.c_str(), QE_FILE_READ);
  for (const auto& e : opened->table.entries) archive_extract_entry(s, file, e, out, "", 0);
  qe_close(file);
  return opened->table.entries;
}

class ArchiverProgram : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tree_.file("sub/deep"));
    write_file(tree_.file("a.txt"), std::string("first line\nsecond line\n"));
    write_file(tree_.file("sub/b.txt"), std::string(3000, 'b'));
    write_file(tree_.file("sub/deep/c.bin"), Bytes{0, 1, 2, 0xff, 0x80});
  }
  TempDir tree_;
};

TEST_F(ArchiverProgram, WholeTreeIsArchivedRelativeToTheCurrentDirectory) {
  const auto expected = tree_of(tree_.path());
  const Outcome r = run_archiver(tree_.path(), "-f=backup");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("QeArchive done: 3 files added\n"), std::string::npos) << r.out;
  TempDir out;
  ArchiveOpened a;
  const auto entries = extract_all(tree_.file("backup.qez"), out.path(), &a);
  for (const auto& e : entries) EXPECT_NE(e.path[0], '/') << e.path;
  // The archive being written is not a member of itself.
  EXPECT_EQ(tree_of(out.path()), expected);
}

TEST_F(ArchiverProgram, OptionsShapeTheArchive) {
  struct Case {
    const char* args;
    int32_t header_size;
    bool plain;  // every entry stored uncompressed
    std::vector<std::string> names;
  } cases[] = {
      {"-f=a.qez a.txt", 64, false, {"a.txt"}},
      {"-f=a.QEZ -old a.txt", 16, false, {"a.txt"}},
      {"-nc -f=a sub/b.txt", 64, true, {"b.txt"}},
  };
  for (const Case& c : cases) {
    const Outcome r = run_archiver(tree_.path(), c.args);
    EXPECT_EQ(r.code, 0) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find("QeArchive done: 1 files added\n"), std::string::npos) << c.args;
    const std::string name = tree_.file(std::string(c.args).find("QEZ") != std::string::npos ? "a.QEZ" : "a.qez");
    ArchiveSettings s;
    ArchiveOpened a;
    ASSERT_TRUE(archive_open(s, name, &a)) << c.args;
    EXPECT_EQ(a.header.header_size, c.header_size) << c.args;
    std::vector<std::string> names;
    for (const auto& e : a.table.entries) {
      names.push_back(e.path);
      if (c.plain)
        EXPECT_EQ(e.stored_size, e.size) << c.args;
      else
        EXPECT_LT(e.stored_size, 3000) << c.args;
    }
    EXPECT_EQ(names, c.names) << c.args;
    fs::remove(name);
  }
}

TEST_F(ArchiverProgram, UsageWinsOverEverythingElse) {
  const Outcome r = run_archiver(tree_.path(), "-f=x a.txt -?");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(
      r.out.rfind("\n\nQeArchive [files...] -f=<output_file> [options]\nversion                Version 7.4.06", 0), 0u)
      << r.out;
  const std::string tail = "\n  -sd                  usage as shell program with error dialogues\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_FALSE(fs::exists(tree_.file("x.qez")));
}

TEST_F(ArchiverProgram, AnArchiveThatCannotBeCreatedEndsWithOne) {
  // A file where a directory should be: refused even to the superuser.
  const Outcome r = run_archiver(tree_.path(), "-f=a.txt/in/x");
  EXPECT_EQ(r.code, 1);
  const std::string head = "Error: can't create a.txt/in/x.qez,\n     ";
  EXPECT_EQ(r.out.rfind(head, 0), 0u) << r.out;
  EXPECT_GT(r.out.size(), head.size() + 2);  // the system's text
  EXPECT_EQ(r.out.find("QeArchive done"), std::string::npos);
}

class ArchiverShell : public ArchiverProgram {
 protected:
  void SetUp() override {
    ArchiverProgram::SetUp();
    fs::create_directories(bin_.file("bin"));
    write_file(bin_.file("bin/mkdatmod"), std::string(kFakeMkdatmod));
    chmod(bin_.file("bin/mkdatmod").c_str(), 0700);
    env_ = "PATH='" + bin_.file("bin") + "':\"$PATH\" QEZ_FAKE_ARGS='" + bin_.file("args") + "' QEZ_FAKE_MODE=module";
    write_file(tree_.file("build.qes"),
               std::string("Archive: one\ncopy a.txt a.txt\nArchive: two\ncopy sub/b.txt b.txt\n"));
  }
  std::vector<std::string> args(int run) { return read_lines(bin_.file("args." + std::to_string(run))); }
  TempDir bin_;
  std::string env_;
};

TEST_F(ArchiverShell, EveryArchiveOfTheScriptBecomesAModule) {
  const Outcome r = run_archiver(tree_.path(), "build.qes -s -m=SH4 -f=renamed", env_);
  EXPECT_EQ(r.code, 0) << r.out;
  for (int run : {0, 1}) {
    ASSERT_GE(args(run).size(), 2u) << run;
    EXPECT_EQ(args(run).back(), "-tp=sh4");
  }
  EXPECT_EQ(args(0)[0], "renamed.qez");
  EXPECT_EQ(args(1)[0], "two.qez");
  for (const char* name : {"renamed.qez", "two.qez"}) {
    const Bytes module = read_file(tree_.file(name));
    ASSERT_GT(module.size(), 64u) << name;
    EXPECT_EQ(module[0], 0x4A) << name;
  }
  EXPECT_FALSE(fs::exists(tree_.file("one.qez")));
}

TEST_F(ArchiverShell, FailuresEndWithOne) {
  struct Case {
    const char* args;
    const char* script;  // null: keep the fixture's
    std::string expected;
  } cases[] = {
      {"-s", nullptr, "Error: script not defined\n"},
      {"a.txt -s", nullptr, "Error: script not defined\n"},
      {"build.qes -s", "Archive: one\ncopy gone.txt gone.txt\n", "Error: can't open \"gone.txt\",\n     "},
      {"none.qes -s", nullptr, "Error: can't open \"none.qes\",\n     "},
  };
  for (const Case& c : cases) {
    if (c.script) write_file(tree_.file("build.qes"), std::string(c.script));
    const Outcome r = run_archiver(tree_.path(), c.args, env_);
    EXPECT_EQ(r.code, 1) << c.args;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST_F(ArchiverShell, ASourceThatReadsShortIsAReadFailure) {
  // Root reads every file: a sysfs file gives fewer bytes than its size.
  const char* source = "/sys/devices/system/cpu/online";
  struct stat st {};
  if (::stat(source, &st) != 0 || st.st_size <= long(read_file(source).size())) GTEST_SKIP() << "no short sysfs file";
  write_file(tree_.file("build.qes"), "Archive: one\ncopy " + std::string(source) + " online\n");
  const Outcome r = run_archiver(tree_.path(), "build.qes -s", env_);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Error: read failed, Input/output error\n"), std::string::npos) << r.out;
}

// How the arguments choose the mode and the name the window opens.
TEST(ArchiverCommandLine, ModeAndNameToOpen) {
  struct Case {
    std::vector<std::string> args;
    ArchiverMode mode;
    std::string open, create;
  } cases[] = {
      {{}, ArchiverMode::window, "", ""},
      {{"b.qez"}, ArchiverMode::window, "b.qez", ""},
      {{"-d=/tmp", "b.qez"}, ArchiverMode::window, "b.qez", ""},
      {{"NAME.QES"}, ArchiverMode::window, "NAME.qes", ""},
      {{"build.qes", "-s", "-m=SH4"}, ArchiverMode::shell, "", ""},
      {{"-f=backup"}, ArchiverMode::create, "", "backup.qez"},
      {{"-f=b.QEZ"}, ArchiverMode::create, "", "b.QEZ"},
      {{"x.txt"}, ArchiverMode::create, "", ""},
      {{"ab"}, ArchiverMode::create, "", ""},
      {{"-qe_csl", "x.qez"}, ArchiverMode::window, "x.qez", ""},
      {{"-f=x", "-?"}, ArchiverMode::usage, "", "x.qez"},
  };
  for (const Case& c : cases) {
    const ArchiverOptions o = archiver_parse(c.args);
    const std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(archiver_mode(o), c.mode) << label;
    EXPECT_EQ(o.open_name, c.open) << label;
    EXPECT_EQ(o.create, c.create) << label;
  }
}

}  // namespace
}  // namespace qe::test
