// The runner with real child processes: a stand-in make first on PATH.
#include "tools/QeList/list_runner.h"

#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"

namespace qe {
namespace {

std::string ctrl(int attribute, int colour) {
  return std::string{'\x05', char('0' + attribute), char('0' + colour), '/'};
}

class ListRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir_.path() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }

  void script(const std::string& name, const std::string& body) {
    const std::string path = dir_.file(name);
    ASSERT_TRUE(test::write_file(path, "#!/bin/sh\n" + body));
    chmod(path.c_str(), 0755);
  }

  test::TempDir dir_;
  std::string old_path_;
  std::vector<std::string> lines_;
};

TEST_F(ListRunner, MakeOutputFromBothStreamsIsFormattedAndCounted) {
  script("make",
         "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
         "echo 'gcc -c x.c'\n"
         "echo \"x.c: In function 'main':\" >&2\n"
         "echo 'x.c:12: warning: unused x' >&2\n"
         "echo\n"
         "echo 'x.h:3: missing' >&2\n"
         "echo 'make: *** [all] Error 1'\n"
         "exit 2\n");
  ListRun run;
  run.make_mode = true;
  run.on_line = [&](const std::string& l, const std::string&) { lines_.push_back(l); };
  const ListRunResult r = run_list_command("make -j 4 all", run);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(test::read_lines(dir_.file("args")), (std::vector<std::string>{"-j", "4", "all"}));
  const std::vector<std::string> want = {
      "gcc -c x.c",
      ctrl(2, 0) + "x.c: In function 'main':",
      "12:    " + ctrl(-1, 4) + " warning: unused x",
      "x.h: " + ctrl(-1, 1) + ": missing",
      ctrl(-1, 9) + "make: *** [all] Error 1",
  };
  EXPECT_EQ(lines_, want);
  EXPECT_EQ(r.raw.size(), 6u);  // the empty line is kept raw, not shown
  const std::vector<std::string> end = {
      ctrl(-1, 15), ctrl(2, 0) + "Make done", ctrl(-1, 15), ctrl(-1, 1) + "Errors:   2",
      ctrl(-1, 4) + "Warnings: 1", ctrl(-1, 15),
  };
  EXPECT_EQ(r.end_lines, end);
  EXPECT_FALSE(r.interrupted);
}

TEST_F(ListRunner, InterruptKeyStopsASleepingBuild) {
  script("make", "echo started\nsleep 60\necho late\n");
  ListRun run;
  run.make_mode = true;
  run.on_line = [&](const std::string& l, const std::string&) { lines_.push_back(l); };
  // Ctrl-C once the first line has arrived.
  run.poll = [&] { return lines_.empty() ? RunSignal::None : run_signal_of(-26, 3); };
  const ListRunResult r = run_list_command("make", run);
  EXPECT_TRUE(r.interrupted);
  EXPECT_EQ(lines_, std::vector<std::string>{"started"});
  ASSERT_EQ(r.end_lines.size(), 6u);
  EXPECT_EQ(r.end_lines[1], ctrl(-1, 9) + "Keyboard interrupt !");
  for (const std::string& l : r.end_lines) EXPECT_EQ(l.find("Make done"), std::string::npos);
}

TEST_F(ListRunner, LongLinesArriveInChunks) {
  const std::string message = "src/x.c:4: " + std::string(80, 'm');  // over 79, names a source
  script("emit",
         "head -c 100000 /dev/zero | tr '\\0' a\n"
         "echo\n"
         "echo '" + message + "'\n");
  ListRun run;
  run.on_line = [&](const std::string& l, const std::string&) { lines_.push_back(l); };
  const ListRunResult r = run_list_command("emit", run);
  ASSERT_GE(lines_.size(), 2u);
  std::string joined;
  for (size_t i = 0; i + 1 < lines_.size(); ++i) {
    EXPECT_LE(lines_[i].size(), 79u);
    joined += lines_[i];
  }
  EXPECT_EQ(joined, std::string(100000, 'a'));
  EXPECT_EQ(lines_.back(), message);  // one more chunk keeps the position with its text
  EXPECT_EQ(r.end_lines.size(), 3u);
  EXPECT_EQ(r.end_lines[1], ctrl(-1, 2) + "done");
}

TEST(RunSignal, Events) {
  struct Case {
    int event, key;
    RunSignal signal;
  };
  const Case cases[] = {{-8, 0, RunSignal::Stop},       {-7, 0, RunSignal::Stop},
                        {-26, 3, RunSignal::Interrupt}, {-26, 5, RunSignal::Interrupt},
                        {-26, 0x7f, RunSignal::Interrupt}, {-26, 'a', RunSignal::None},
                        {17, 3, RunSignal::None}};
  for (const Case& c : cases) EXPECT_EQ(run_signal_of(c.event, c.key), c.signal) << c.event << " " << c.key;
}

}  // namespace
}  // namespace qe
