// The entry stub every program starts through, run as a real program: what
// its program_main receives from the arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

struct ProbeRun {
  int status = -1;
  std::vector<std::string> lines;  // is_QeLinkC, then argv
};

ProbeRun run_probe(std::vector<std::string> args) {
  qe::test::TempDir dir;
  const std::string out = dir.file("argv.txt");
  const std::string program = QE_BINARY_DIR "/bin/entry_probe";
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ProbeRun r;
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("ENTRY_PROBE_OUT", out.c_str(), 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.lines = qe::test::read_lines(out);
  return r;
}

TEST(EntryStub, ArgumentsComeBackUnchanged) {
  struct Case {
    std::vector<std::string> args;
    bool linkc;
  };
  const Case cases[] = {
      {{"-xml=\"/t/a b.xml\"", "x y"}, false},
      {{"plain", "", "-a=1"}, false},
      {{"tab\there"}, false},
      {{"QeLinkC", "-p=3"}, true},
      {{"QeLinkCx"}, true},
      {{"-p=3", "QeLinkC"}, false},
      {{"qelinkc"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    const ProbeRun r = run_probe(c.args);
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(r.status, 7);  // program_main's result is the program's
    ASSERT_EQ(r.lines.size(), c.args.size() + 2);
    EXPECT_EQ(r.lines[0], c.linkc ? "1" : "0");
    EXPECT_EQ(r.lines[1], "entry_probe");  // the task name
    for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(r.lines[i + 2], c.args[i]);
  }
}

}  // namespace
