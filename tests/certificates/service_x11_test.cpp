// The uploader program itself under an Xvfb of the test's own: its title,
// Enter and Escape leaving it open, File, Exit and the window manager's close
// message ending it with status 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/support/poll.h"
#include "tests/support/xvfb.h"
extern char** environ;

namespace {

using qe::test::run_output;

class Program {
 public:
  explicit Program(const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0) env.push_back(v);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string path = QE_BINARY_DIR "/bin/TandrelService";
    char* argv[] = {path.data(), nullptr};
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status once it ended, -1 when it did not within the bound.
  int wait_end() {
    int status = -1;
    const bool ended = qe::test::poll_for(
        [&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(30));
    if (!ended) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// The first window whose name matches, waited for; 0 when none appears.
unsigned long window_named(const std::string& display, const std::string& pattern) {
  unsigned long id = 0;
  qe::test::poll_for(
      [&] {
        const std::string out = run_output({"xdotool", "search", "--onlyvisible", "--name", pattern});
        if (!out.empty()) id = std::stoul(out);
        return id != 0;
      },
      std::chrono::seconds(30));
  return id;
}

class ServiceProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_.ok()) GTEST_SKIP() << "no Xvfb";
    ::setenv("DISPLAY", xvfb_.display().c_str(), 1);  // for xdotool and xprop
  }
  qe::test::Xvfb xvfb_;
};

TEST_F(ServiceProgram, KeysAndFileExit) {
  Program program(xvfb_.display());
  ASSERT_TRUE(program.running());
  const unsigned long window = window_named(xvfb_.display(), "^Tandrel Cert - ");
  ASSERT_NE(window, 0u);
  const std::string id = std::to_string(window);
  EXPECT_NE(run_output({"xprop", "-id", id, "WM_NAME"}).find("\"Tandrel Cert - 2.1-14-gdf3c4a6\""),
            std::string::npos);
  run_output({"xdotool", "windowfocus", "--sync", id});
  run_output({"xdotool", "key", "--clearmodifiers", "Return", "Escape"});
  // The about box appearing shows that both keys were handled before it.
  run_output({"xdotool", "key", "--clearmodifiers", "alt+h", "a"});
  const unsigned long about = window_named(xvfb_.display(), "^About Tandrel Cert$");
  ASSERT_NE(about, 0u);
  EXPECT_NE(run_output({"xwininfo", "-id", id}).find("IsViewable"), std::string::npos);
  run_output({"xdotool", "key", "--clearmodifiers", "Escape"});
  ASSERT_TRUE(qe::test::poll_for(
      [&] { return run_output({"xdotool", "search", "--onlyvisible", "--name", "^About Tandrel Cert$"}).empty(); },
      std::chrono::seconds(30)));
  run_output({"xdotool", "windowfocus", "--sync", id});
  run_output({"xdotool", "key", "--clearmodifiers", "alt+f", "x"});
  EXPECT_EQ(program.wait_end(), 0);
}

TEST_F(ServiceProgram, CloseMessageEndsIt) {
  Program program(xvfb_.display());
  ASSERT_TRUE(program.running());
  const unsigned long window = window_named(xvfb_.display(), "^Tandrel Cert - ");
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(qe::test::send_wm_close(xvfb_.display(), window));
  EXPECT_EQ(program.wait_end(), 0);
}

}  // namespace
