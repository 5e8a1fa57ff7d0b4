// QeLinkS on a serial line as a real process beside a local Sarvint9, with a
// scripted QeComm for the "WAIT" and "RESTART" answers, which the tests
// with the real QeComm do not reach yet.
#include <gtest/gtest.h>

#include <filesystem>

#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/transport/messages.h"
#include "link/serial/comm_memory.h"
#include "tests/link/station/qelinks_peer.h"
#include "tests/link/objectserver/qelinkc_support.h"
#include "tests/link/serial/comm_standin.h"
#include "tests/support/child.h"
#include "tests/support/poll.h"

QE_CHILD(qecomm) { return qe::link::test::run_comm_standin(argc, argv); }

namespace qe::link {
namespace {

using qe::link::test::count_lines;
using qe::link::test::processes_with;

// The server QeLinkS asks to start QeComm finds programs beside itself
// first: a copy of it in a folder of its own, with the scripted QeComm there.
std::string server_beside_scripted_comm() {
  static qe::test::TempDir dir;
  static const std::string server = [] {
    const std::string bin = dir.file("BIN32");
    if (!qe::link::test::install_comm_standin(bin)) return std::string();
    std::filesystem::copy_file(QE_BINARY_DIR "/bin/Sarvint9", bin + "/Sarvint9");
    for (const char* lib : {"libqe_zer6.so", "libqe_zer6.so.7", "libqe_zer6.so.7.406"})
      std::filesystem::create_symlink(std::string(QE_BINARY_DIR "/bin/") + lib, bin + "/" + lib);
    return bin + "/Sarvint9";
  }();
  return server;
}

class QeLinkSScriptedSerial : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.ready());
    ASSERT_EQ(InitAppl(), 1);
    port_ = "ser" + std::to_string(getpid()) + "s" + std::to_string(++count_);
    ASSERT_TRUE(qe::link::test::install_comm_standin(dir_.file("BIN")));
    comm_log_ = dir_.file("comm.log");
  }
  void TearDown() override {
    for (pid_t pid : processes_with("-fifo=QeComm." + port_)) ::kill(pid, SIGKILL);
    char name[QE_MODULE_NAME_MAX + 1];
    if (comm_memory_name(port_.c_str(), name, sizeof name)) qe_free_shared_memory(name);
  }
  pid_t station(const std::string& script, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"-s=" + port_, "-debug", "-nomsg"};
    args.insert(args.end(), more.begin(), more.end());
    const char* path = std::getenv("PATH");
    return rig_.start(args, {{"PATH", dir_.file("BIN") + ":" + (path ? path : "/usr/bin:/bin")},
                             {"QE_TEST_COMM_LOG", comm_log_},
                             {"QE_TEST_COMM_SCRIPT", script}});
  }
  Rig rig_{{}, server_beside_scripted_comm()};
  qe::test::TempDir dir_;
  std::string port_, comm_log_;
  static inline int count_ = 0;
};

// "WAIT" then "RESTART" sets the line up again without the kill marker.
TEST_F(QeLinkSScriptedSerial, WaitThenRestartSetsTheLineUpAgain) {
  station("connect|request|raw:WAITxx|drained|raw:RESTART|idle#connect|request|idle");
  ASSERT_TRUE(qe::test::poll_for([&] { return count_lines(comm_log_, "start") == 2; }, std::chrono::seconds(30)))
      << rig_.output();
  EXPECT_EQ(count_lines(comm_log_, "kill"), 0);
  EXPECT_EQ(count_lines(comm_log_, "stop"), 1) << qe::test::slurp(comm_log_);
  EXPECT_NE(rig_.output().find("Set up the serial link again"), std::string::npos);
}

}  // namespace
}  // namespace qe::link
