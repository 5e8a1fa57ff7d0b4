// Running shell objects with stand-in programs first on PATH: each records its
// argument vector, environment and working directory.
#include "library/desktop/shell_objects.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/core/programs.h"
#include "tests/support/fixtures.h"

extern char** environ;

namespace {

using Lines = std::vector<std::string>;

// The process's environment, without what every program start sets for its
// program (the display and the parent).
Lines environment() {
  Lines all;
  for (char** e = environ; *e; ++e)
    if (!std::string(*e).starts_with("QEPARENT=") && !std::string(*e).starts_with("QEDISPLAY=")) all.push_back(*e);
  std::sort(all.begin(), all.end());
  return all;
}

std::string cwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? buf : "";
}

class ShellExec : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = dir_.file("bin");
    mkdir(bin_.c_str(), 0700);
    for (const char* name : {"DeZuvu", "MyTerm", "prog"}) stand_in(name);
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", (bin_ + ":" + saved_path_).c_str(), 1);
    unsetenv("DEZUVU");
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("DEZUVU");
  }

  // A program that writes "<name>.args" (its name, then one argument a
  // line), "<name>.env" and "<name>.cwd" into the test directory.
  void stand_in(const std::string& name) {
    const std::string out = dir_.file(name);
    const std::string script = "#!/bin/sh\nprintf '%s\\n' \"" + name + "\" \"$@\" > '" + out +
                               ".args'\n/usr/bin/env > '" + out + ".env'\npwd > '" + out + ".cwd'\n";
    const std::string file = bin_ + "/" + name;
    ASSERT_TRUE(qe::test::write_file(file, script));
    chmod(file.c_str(), 0700);
  }

  Lines args(const std::string& name) { return qe::test::read_lines(dir_.file(name + ".args")); }
  std::string env(const std::string& name, const std::string& variable) {
    for (const std::string& line : qe::test::read_lines(dir_.file(name + ".env")))
      if (line.starts_with(variable + "=")) return line.substr(variable.size() + 1);
    return "(unset)";
  }

  qe::test::TempDir dir_;
  std::string bin_, saved_path_;
};

// A record with the given texts; lists stay alive with the test.
struct Record {
  std::vector<std::string> environ_texts = {};
  std::string task = {}, options = {}, working_dir = {};
  std::vector<char*> environ_list = {};
  shell_object_desc desc = {};

  shell_object_desc* get() {
    desc.task_name = task.empty() ? nullptr : task.data();
    desc.options = options.empty() ? nullptr : options.data();
    desc.working_dir = working_dir.empty() ? nullptr : working_dir.data();
    environ_list.clear();
    for (auto& e : environ_texts) environ_list.push_back(e.data());
    desc.environ_list = environ_list.empty() ? nullptr : environ_list.data();
    desc.environ_count = int32_t(environ_list.size());
    return &desc;
  }
};

TEST_F(ShellExec, TerminalObjectStartsTheTerminalProgram) {
  Record r{.environ_texts = {"A=1", "TERM=vt100"}, .task = "prog", .options = "-x"};
  r.desc.flags = QE_SHELL_TERMINAL_REQUIRED;
  EXPECT_EQ(qe_shell_execA(r.get(), "arg", 0), 0);
  EXPECT_EQ(args("DeZuvu"), (Lines{"DeZuvu", "-T", "prog", "-tn=vt100", "-e", "prog", "-x", "arg"}));
  EXPECT_EQ(env("DeZuvu", "TERM"), "vt100");

  setenv("DEZUVU", "MyTerm", 1);
  r.environ_texts = {};
  EXPECT_EQ(qe_shell_execA(r.get(), nullptr, 0), 0);
  EXPECT_EQ(args("MyTerm"), (Lines{"MyTerm", "-T", "prog", "-e", "prog", "-x"}));
}

TEST_F(ShellExec, CommandLineWordsAndVariables) {
  setenv("QE_TEST_WORD", "abc", 1);
  unsetenv("QE_TEST_UNSET");
  Record r{.task = "prog",
           .options = "host>/d/x\r\n$(QE_TEST_WORD)/y $(QE_TEST_UNSET) $(QE_TEST_WORD) $(QE_TEST_WORD"};
  EXPECT_EQ(qe_shell_execA(r.get(), "last", 0), 0);
  EXPECT_EQ(args("prog"), (Lines{"prog", "host>/d/x", "abc/y", "$(QE_TEST_UNSET)", "abc", "$(QE_TEST_WORD", "last"}));
  unsetenv("QE_TEST_WORD");
}

// The object's variables reach the program; afterwards the process's
// environment and working directory are as before.
TEST_F(ShellExec, EnvironmentAndDirectoryOnlyForTheStart) {
  const std::string path = std::getenv("PATH");
  const struct {
    std::string entry, path_seen;
  } cases[] = {
      {"PATH=/a:$PATH", "/a:" + path},
      {"PATH=$PATH;/b", path + ";/b"},
      {"PATH=$PATH:/b", path + ":/b"},
      {"Path=/c:$Path/d", "/c:" + path + "/d"},
      {"PATH=$PATHX:$PATH", "$PATHX:" + path},
      {"PATH=/e:$PATHX", "/e:$PATHX"},
  };
  setenv("QE_TEST_KEPT", "before", 1);
  unsetenv("QE_TEST_NEW");
  const Lines env_before = environment();
  const std::string dir_before = cwd();
  for (const auto& c : cases) {
    Record r{.environ_texts = {c.entry, "QE_TEST_KEPT=during", "QE_TEST_NEW=1"},
             .task = bin_ + "/prog",
             .working_dir = bin_};
    EXPECT_EQ(qe_shell_execA(r.get(), nullptr, 0), 0) << c.entry;
    EXPECT_EQ(env("prog", "PATH"), c.path_seen) << c.entry;
    EXPECT_EQ(env("prog", "QE_TEST_KEPT"), "during");
    EXPECT_EQ(env("prog", "QE_TEST_NEW"), "1");
    EXPECT_EQ(qe::test::read_lines(dir_.file("prog.cwd")), Lines{bin_});
    EXPECT_EQ(environment(), env_before) << c.entry;
    EXPECT_EQ(cwd(), dir_before);
  }
  unsetenv("QE_TEST_KEPT");
}

TEST_F(ShellExec, FailuresStartNothing) {
  Record missing_dir{.environ_texts = {"QE_TEST_NEW=1"}, .task = "prog", .working_dir = dir_.file("none")};
  const Lines env_before = environment();
  EXPECT_EQ(qe_shell_execA(missing_dir.get(), nullptr, 0), -1);
  EXPECT_TRUE(args("prog").empty());
  EXPECT_EQ(environment(), env_before);

  // A station path: no station can be reached, nothing starts here.
  Record remote{.task = "prog", .working_dir = "station>/srv"};
  EXPECT_EQ(qe_shell_execA(remote.get(), nullptr, 0), -1);
  EXPECT_TRUE(args("prog").empty());

  Record unknown{.task = "no-such-program-qe-test"};
  EXPECT_EQ(qe_shell_execA(unknown.get(), nullptr, 0), -1);
  EXPECT_EQ(qe_shell_execW(nullptr, nullptr, 0), -1);
  EXPECT_EQ(qe_shell_execA(nullptr, nullptr, 0), -1);
}

TEST_F(ShellExec, LinkFilesAsCommands) {
  Record r{.task = "prog", .options = "-o"};
  const std::string link = dir_.file("p.qelnk");
  ASSERT_GE(qe_shell_obj_setA(link.c_str(), r.get()), 0);

  EXPECT_EQ(qe_shell_obj_execA((link + "  one two").c_str(), 0), 0);
  EXPECT_EQ(args("prog"), (Lines{"prog", "-o", "one", "two"}));
  EXPECT_EQ(qe_systemA((link + " sys").c_str(), 0), 0);
  EXPECT_EQ(args("prog"), (Lines{"prog", "-o", "sys"}));
  const std::u16string wide(link.begin(), link.end());
  EXPECT_EQ(qe_shell_obj_execW(wide.c_str(), 0), 0);
  EXPECT_EQ(args("prog"), (Lines{"prog", "-o"}));

  const std::string plain = dir_.file("p.lnk");
  ASSERT_EQ(std::rename(link.c_str(), plain.c_str()), 0);
  EXPECT_EQ(qe_shell_obj_execA((plain + " x").c_str(), 0), -1);
  EXPECT_EQ(qe_shell_obj_execA((link + " x").c_str(), 0), -1);  // gone
  EXPECT_EQ(qe_shell_obj_execA(nullptr, 0), -1);
}

}  // namespace
