// Starting a program by name with a given environment: it is looked up on the
// PATH that environment carries, not on the starter's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "platform/spawn.h"
#include "tests/support/fixtures.h"

namespace {

using qe::test::TempDir;

// A program `name` in `dir` that writes `mark` into <out>/ran.
void program(const std::string& dir, const std::string& name, const std::string& mark, const std::string& out) {
  mkdir(dir.c_str(), 0755);
  const std::string file = dir + "/" + name;
  ASSERT_TRUE(qe::test::write_file(file, "#!/bin/sh\necho " + mark + " > " + out + "/ran\n"));
  chmod(file.c_str(), 0755);
}

int ended(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SpawnPath : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    saved_ = path ? path : "";
    // The same name on both PATHs: which one ran tells whose PATH was searched.
    program(dir_.file("own"), "qe_probe_prog", "own", dir_.path());
    program(dir_.file("sent"), "qe_probe_prog", "sent", dir_.path());
    setenv("PATH", (dir_.file("own") + ":" + saved_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", saved_.c_str(), 1); }
  std::string ran() {
    const std::vector<unsigned char> b = qe::test::read_file(dir_.file("ran"));
    return std::string(b.begin(), b.end());
  }

  TempDir dir_;
  std::string saved_;
};

TEST_F(SpawnPath, AGivenEnvironmentsPathIsSearched) {
  const std::vector<std::string> envp = {"PATH=/nonexistent:" + dir_.file("sent") + ":/bin:/usr/bin"};
  ASSERT_EQ(ended(qe::platform::spawn_program_with({"qe_probe_prog"}, envp, "")), 0);
  EXPECT_EQ(ran(), "sent\n");
}

TEST_F(SpawnPath, AnOverriddenPathIsSearched) {
  const std::string path = dir_.file("sent") + ":/bin:/usr/bin";
  ASSERT_EQ(ended(qe::platform::spawn_program({"qe_probe_prog"}, {{"PATH", path}})), 0);
  EXPECT_EQ(ran(), "sent\n");
}

TEST_F(SpawnPath, WithoutAPathTheOwnIsSearched) {
  ASSERT_EQ(ended(qe::platform::spawn_program_with({"qe_probe_prog"}, {"HOME=/"}, "")), 0);
  EXPECT_EQ(ran(), "own\n");
}

TEST_F(SpawnPath, ARelativePartIsTakenFromTheStartDirectory) {
  const std::vector<std::string> envp = {"PATH=sent:/bin:/usr/bin"};
  ASSERT_EQ(ended(qe::platform::spawn_program_with({"qe_probe_prog"}, envp, dir_.path())), 0);
  EXPECT_EQ(ran(), "sent\n");
}

TEST_F(SpawnPath, ANameOnNoPartOfThePathIsNotStarted) {
  errno = 0;
  EXPECT_EQ(qe::platform::spawn_program_with({"qe_probe_prog"}, {"PATH=/nonexistent:/bin"}, ""), -1);
  EXPECT_EQ(errno, ENOENT);
  // A name with a '/' is a path of its own.
  const std::string file = dir_.file("sent/qe_probe_prog");
  ASSERT_EQ(ended(qe::platform::spawn_program_with({file}, {"PATH=/nonexistent"}, "")), 0);
  EXPECT_EQ(ran(), "sent\n");
}

}  // namespace
