// The demonstration program against the real server: what it prints, and that
// neither a process nor a shared object of its run is left behind, whether it
// ends by itself or is interrupted.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/runtime_dir.h"
#include "tests/server/server_support.h"

namespace {

std::string demo_binary() { return QE_BINARY_DIR "/bin/qe_demo"; }

// Names in the runtime directory of every demo run started by this test process.
std::vector<std::string> demo_objects() {
  const char* ns = std::getenv("QE_NAMESPACE");
  return qe::platform::runtime_files(qe::platform::namespace_prefix(ns ? ns : "") + "demo");
}

// The number a line "qe_demo: <before><number>" carries, -1 without such a line.
long number_after(const std::string& output, const std::string& before) {
  std::smatch m;
  if (!std::regex_search(output, m, std::regex("qe_demo: " + before + "(-?[0-9]+)"))) return -1;
  return std::stol(m[1]);
}

class Demo : public ::testing::Test {
 protected:
  // A private display: the demo must not join one of the environment.
  void SetUp() override { unsetenv("QEDISPLAY"); }
  void TearDown() override { EXPECT_EQ(demo_objects(), std::vector<std::string>{}); }
};

TEST_F(Demo, ConnectsAsksQueuesAndLeavesNothingBehind) {
  qe::test::Captured run = qe::test::run_capture({demo_binary()}, {}, 20000);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string& out = run.output;
  EXPECT_NE(out.find("Sarvint9 Server"), std::string::npos) << out;
  EXPECT_GE(number_after(out, "connected to display \"demo[0-9]+\" as task "), 1) << out;
  EXPECT_EQ(number_after(out, "server version "), QE_VERSION) << out;
  EXPECT_NE(out.find("qe_demo: screen 1024 x 768, 32 bits per pixel\n"), std::string::npos) << out;
  EXPECT_GT(number_after(out, "3 commands queued \\(results 0\\), "), 0) << out;
  EXPECT_EQ(number_after(out, "flushed, "), 0) << out;
  EXPECT_NE(out.find("qe_demo: 3 queued and 1 answered in one exchange: screen 1024 x 768\n"),
            std::string::npos) << out;
  EXPECT_EQ(number_after(out, "qe_deinit_appl: "), 0) << out;
  long server = number_after(out, "server ");
  EXPECT_EQ(server, number_after(out, "connected to display \"demo[0-9]+\" as task [0-9]+ \"qe_demo\" "
                                      "\\(of [0-9]+\\), server pid "))
      << out;
  ASSERT_GT(server, 0) << out;
  EXPECT_FALSE(qe::platform::process_alive(static_cast<pid_t>(server)));
  EXPECT_GT(number_after(out, "server [0-9]+ stopped, "), 0) << out;
}

TEST_F(Demo, AnInterruptEndsTheServerAndRemovesTheObjects) {
  std::string log = "/tmp/qe_demo_test_" + std::to_string(getpid()) + ".txt";
  pid_t demo = qe::test::start_process({demo_binary(), "-hold"}, {}, log);
  ASSERT_GT(demo, 0);
  std::string out;
  for (int waited = 0; waited < 20000 && out.find("holding display") == std::string::npos; waited += 20) {
    qe::platform::sleep_ms(20);
    out = qe::test::slurp(log);
  }
  long server = number_after(out, "connected to display \"demo[0-9]+\" as task [0-9]+ \"qe_demo\" "
                                  "\\(of [0-9]+\\), server pid ");
  ASSERT_GT(server, 0) << out;
  EXPECT_TRUE(qe::platform::process_alive(static_cast<pid_t>(server)));
  EXPECT_FALSE(demo_objects().empty());

  kill(demo, SIGINT);
  int status = qe::test::wait_child(demo, 10000);
  EXPECT_EQ(qe::test::exit_code(status), -1000 - SIGINT) << qe::test::slurp(log);
  EXPECT_FALSE(qe::platform::process_alive(static_cast<pid_t>(server)));
  std::remove(log.c_str());
}

}  // namespace
