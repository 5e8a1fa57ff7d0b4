// OS-9 data modules with a fake mkdatmod on PATH that records its arguments
// and wraps the archive in a hand-made module (or fails as asked).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/tools/QeArchive/qez_support.h"
#include "tools/QeArchive/script.h"

namespace qe::test {
namespace {

class QesModule : public testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    cwd_ = getcwd(here, sizeof here) ? here : "/";
    path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::filesystem::create_directories(dir_.file("bin"));
    write_file(dir_.file("bin/mkdatmod"), std::string(kFakeMkdatmod));
    chmod(dir_.file("bin/mkdatmod").c_str(), 0700);
    setenv("PATH", (dir_.file("bin") + ":" + path_).c_str(), 1);
    setenv("QEZ_FAKE_ARGS", dir_.file("args").c_str(), 1);
    setenv("QEZ_FAKE_MODE", "module", 1);
    std::filesystem::create_directories(dir_.file("my dir"));
    write_file(dir_.file("my dir/a.txt"), std::string("module data\n"));
  }
  void TearDown() override {
    setenv("PATH", path_.c_str(), 1);
    unsetenv("QEZ_FAKE_ARGS");
    unsetenv("QEZ_FAKE_MODE");
    (void)!chdir(cwd_.c_str());
  }
  // Reads and builds a script; the build's totals.
  BuildTotals build(const std::string& script, ModuleTarget target, RecordingUi* ui = nullptr) {
    write_file(dir_.file("my dir/build.qes"), script);
    ArchiveSettings s;
    s.ui = ui;
    ScriptModel m;
    EXPECT_TRUE(script_open(s, dir_.file("my dir/build.qes"), &m));
    return script_build(s, m, target);
  }
  std::vector<std::string> args(int run = 0) { return read_lines(dir_.file("args." + std::to_string(run))); }
  Bytes extract(const std::string& archive) {
    ArchiveSettings s;
    ArchiveOpened a;
    if (!archive_open(s, archive, &a)) return {};
    TempDir out;
    const int file = qe_openA(archive.c_str(), QE_FILE_READ);
    for (const auto& e : a.table.entries) archive_extract_entry(s, file, e, out.path(), "", 0);
    qe_close(file);
    return read_file(out.file("a.txt"));
  }

  TempDir dir_;
  std::string cwd_, path_;
};

TEST_F(QesModule, RomfsLineMakesAModuleUnderTheArchivesName) {
  // Relative to the script's directory; the blank stays inside one argument.
  build("Archive: \"my m\"\nromfs: name SH4\ncopy a.txt a.txt\n", ModuleTarget::none);
  const std::string archive = dir_.file("my dir/my m.qez");
  EXPECT_EQ(args(), (std::vector<std::string>{"my m.qez", "my m.new", "-n=name", "-to=os9000", "-tp=sh4"}));
  const Bytes module = read_file(archive);
  ASSERT_GT(module.size(), 64u);
  EXPECT_EQ(module[0], 0x4A);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("my dir/my m.new")));
  EXPECT_EQ(extract(archive), text_bytes("module data\n"));
}

TEST_F(QesModule, CommandLineTargetAppliesToEveryArchive) {
  build("Archive: one\ncopy a.txt a.txt\nArchive: two\nromfs: n 68K\ncopy a.txt a.txt\n", ModuleTarget::x86);
  for (int run : {0, 1}) {
    const std::vector<std::string> a = args(run);
    ASSERT_GE(a.size(), 4u);
    EXPECT_EQ(a[a.size() - 2], "-to=os9000");
    EXPECT_EQ(a.back(), "-tp=386");
  }
  EXPECT_EQ(args(1)[2], "-n=n");
  EXPECT_EQ(extract(dir_.file("my dir/one.qez")), text_bytes("module data\n"));
}

TEST_F(QesModule, TargetWordsOfTheCommandLine) {
  struct Case {
    const char* word;
    ModuleTarget target;
  } cases[] = {{"68k", ModuleTarget::m68k}, {"68K", ModuleTarget::m68k}, {"x86", ModuleTarget::x86},
               {"PPC", ModuleTarget::ppc},  {"ppc", ModuleTarget::ppc},   {"armv5", ModuleTarget::armv5},
               {"SH4", ModuleTarget::sh4},  {"ARM", ModuleTarget::none},  {"arm", ModuleTarget::none},
               {"Sh4", ModuleTarget::none}};
  for (const Case& c : cases) EXPECT_EQ(module_target_from_option(c.word), c.target) << c.word;
  build("Archive: k\nromfs: k 68K\ncopy a.txt a.txt\n", ModuleTarget::none);
  EXPECT_EQ(args()[3], "-to=os9");
  EXPECT_EQ(args()[4], "-tp=68k");
}

TEST_F(QesModule, FailuresKeepTheArchive) {
  for (const char* mode : {"nothing", "junk"}) {
    setenv("QEZ_FAKE_MODE", mode, 1);
    RecordingUi ui;
    const BuildTotals t = build("Archive: f\nromfs: n PPC\ncopy a.txt a.txt\n", ModuleTarget::none, &ui);
    EXPECT_TRUE(ui.reported(ArchiveText::module_failed)) << mode;
    EXPECT_EQ(t.errors, 1) << mode;
    const Bytes kept = read_file(dir_.file("my dir/f.qez"));
    ASSERT_GE(kept.size(), 4u) << mode;
    EXPECT_EQ(kept[0], 1) << mode;
    EXPECT_EQ(extract(dir_.file("my dir/f.qez")), text_bytes("module data\n")) << mode;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("my dir/f.new"))) << mode;
  }
}

TEST_F(QesModule, QuotesCannotAddArguments) {
  RecordingUi ui;
  ArchiveSettings s;
  s.ui = &ui;
  write_file(dir_.file("q.qez"), std::string("x"));
  EXPECT_FALSE(make_data_module(s, dir_.file("q.qez"), ModuleTarget::sh4, "a\" -x=\"b"));
  EXPECT_TRUE(ui.reported(ArchiveText::module_refused));
  EXPECT_FALSE(std::filesystem::exists(dir_.file("args.0")));
  EXPECT_TRUE(make_data_module(s, dir_.file("q.qez"), ModuleTarget::sh4, "two words"));
  EXPECT_EQ(args()[2], "-n=two words");
}

}  // namespace
}  // namespace qe::test
