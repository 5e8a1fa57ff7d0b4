#include "library/core/programs.h"
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

namespace {

using qe::test::TempDir;

// Writes its arguments (after the file name) and QEPARENT, one a line, to
// argv[0]; the file appears whole.
QE_CHILD(argdump) {
  const std::string part = std::string(argv[0]) + ".part";
  {
    std::ofstream out(part);
    const char* parent = std::getenv("QEPARENT");
    out << (parent ? parent : "(none)") << "\n";
    for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
  }
  return std::rename(part.c_str(), argv[0]) == 0 ? 0 : 1;
}

// Sleeps argv[0] milliseconds, then writes argv[1].
QE_CHILD(slow) {
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[0])));
  std::ofstream(argv[1]) << "done";
  return 0;
}

// Writes argv[1] once the file argv[0] appears (at most 10 s later).
QE_CHILD(held) {
  for (int k = 0; k < 1000 && access(argv[0], F_OK) != 0; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ofstream(argv[1]) << "done";
  return 0;
}

std::vector<std::string> lines_of(const std::string& path) { return qe::test::read_lines(path); }

std::string child_command(const std::string& name) { return qe::test::self_exe() + " --qe-child=" + name; }

bool wait_for_file(const std::string& path, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(SplitCommandLine, Rules) {
  struct {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"prog a  b", {"prog", "a", "b"}},
      {"prog \"a b\" c", {"prog", "a b", "c"}},
      {"prog -f=\"x y\"", {"prog", "-f=\"x y\""}},
      {"prog\ta\r\nb", {"prog", "a", "b"}},
      {"prog \"unclosed arg", {"prog", "unclosed arg"}},
      {"prog ; rm -rf x | $(id) `id` > out", {"prog", ";", "rm", "-rf", "x", "|", "$(id)", "`id`", ">", "out"}},
      {"   ", {}},
  };
  for (auto& c : cases) EXPECT_EQ(qe::split_command_line(c.line), c.args) << c.line;
  std::string many = "p";
  for (int i = 0; i < 70; ++i) many += " a";
  EXPECT_EQ(qe::split_command_line(many).size(), 63u);
}

// Quotes, blanks and shell characters reach the program as the same argument
// vector; nothing runs them through a shell.
TEST(SystemA, ModeZeroWaitsAndPassesArgumentsWithoutShell) {
  TempDir dir;
  std::string out = dir.file("args");
  std::string marker = dir.file("marker");
  std::string line = child_command("argdump") + " " + out + " \"a b\" 'c' $(touch " + marker + ") ; > x &&y";
  EXPECT_EQ(qe_systemA(line.c_str(), 0), 0);
  auto got = lines_of(out);  // written before qe_systemA returned
  std::vector<std::string> expected{std::to_string(getpid()), "a b", "'c'", "$(touch", marker + ")", ";", ">", "x", "&&y"};
  EXPECT_EQ(got, expected);
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

TEST(SystemA, OtherModesDoNotWaitAndPassMinusOneAsParent) {
  TempDir dir;
  std::string out = dir.file("args");
  std::string go = dir.file("go"), done = dir.file("done");
  // Not connected: mode 1 neither waits for the end (the program ends only
  // after the go) nor for a registration (50 rounds of 64 ms).
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(qe_systemA((child_command("held") + " " + go + " " + done).c_str(), 1), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2000));
  EXPECT_NE(access(done.c_str(), F_OK), 0);
  std::ofstream(go) << "go";
  EXPECT_EQ(qe_systemA((child_command("argdump") + " " + out + " x  ").c_str(), 0x00ff0003), 0);
  ASSERT_TRUE(wait_for_file(out, 10000));
  EXPECT_EQ(lines_of(out), (std::vector<std::string>{"-1", "x"}));
  EXPECT_TRUE(wait_for_file(done, 10000));
  qe::reap_started_programs();
}

TEST(SystemA, ModeTwoWaitsForTheEnd) {
  TempDir dir;
  std::string done = dir.file("done");
  EXPECT_EQ(qe_systemA((child_command("slow") + " 200 " + done).c_str(), 2), 0);  // 0: not connected
  EXPECT_EQ(access(done.c_str(), F_OK), 0);
}

TEST(SystemW, ReturnsTheProcessNumberAndStripsTheDetachMark) {
  TempDir dir;
  std::string out = dir.file("args");
  std::string line = child_command("argdump") + " " + out + " w &  ";
  std::u16string wide(line.begin(), line.end());
  int pid = qe_systemW(wide.c_str(), 2);
  EXPECT_GT(pid, 0);
  ASSERT_TRUE(wait_for_file(out, 10000));
  EXPECT_EQ(lines_of(out), (std::vector<std::string>{std::to_string(getpid()), "w"}));
}

TEST(SystemA, FailuresGiveMinusOne) {
  EXPECT_EQ(qe_systemA(nullptr, 0), -1);
  EXPECT_EQ(qe_systemA("", 1), -1);
  EXPECT_EQ(qe_systemA("no-such-program-qe-test a b", 0), -1);
  EXPECT_EQ(qe_systemA("no-such-program-qe-test a b", 1), -1);
  EXPECT_EQ(qe_dll_system("/nonexistent/dir/prog"), -1);
}

// A stored pid is trusted only while it names the process that registered:
// a process with another start time under that pid is another one.
TEST(SameProcess, OnlyTheExactStartTimeNamesTheProcess) {
  TempDir dir;
  pid_t child = qe::test::spawn_child("held", {dir.file("go"), "/dev/null"});
  ASSERT_GT(child, 0);
  const uint64_t start = qe::platform::process_start_time(child);
  ASSERT_NE(start, 0u);
  EXPECT_TRUE(qe::same_process(child, start));
  EXPECT_FALSE(qe::same_process(child, start - 1));
  EXPECT_FALSE(qe::same_process(child, start + 1));
  EXPECT_FALSE(qe::same_process(child, 0));
  std::ofstream(dir.file("go")) << "go";
  qe::test::wait_child(child);
  EXPECT_FALSE(qe::same_process(child, start));
}

}  // namespace
