// QeLinkS on a serial line as a real process beside a local Sarvint9, with a
// scripted QeComm: QeComm's reports while the line comes up and the
// "WAIT" and "RESTART" answers, which the real QeComm's tests do not reach yet.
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
  // The port's memory; it outlives the station that made it.
  CommLinkRecord* record() {
    if (record_) return record_;
    char name[QE_MODULE_NAME_MAX + 1];
    if (comm_memory_name(port_.c_str(), name, sizeof name))
      record_ = static_cast<CommLinkRecord*>(qe_shared_memory_open(name));
    return record_;
  }
  // The connection request QeComm took from fifo 2 (40 bytes of header at least).
  Bytes request() {
    Bytes b;
    qe::test::poll_for([&] {
      b = qe::test::read_file(comm_log_ + ".fifo2");
      return b.size() >= 40;
    }, std::chrono::seconds(30));
    return b;
  }

  Rig rig_{{}, server_beside_scripted_comm()};
  qe::test::TempDir dir_;
  std::string port_, comm_log_;
  CommLinkRecord* record_ = nullptr;
  static inline int count_ = 0;
};

// QeComm's reports while the line comes up, and what the station shows for
// each; a QeComm without its pid and a modem past its time limit.
TEST_F(QeLinkSScriptedSerial, ReportsOfTheLineEndTheAttempt) {
  struct Case {
    const char* script;
    std::vector<std::string> more;
    std::vector<std::string> shown;
    int32_t state;  // -1: not looked at
  } cases[] = {
      {"say:OPEN ERROR|idle", {}, {"open() failed, errno = ", "Status text 7: "}, -1},
      {"say:NO CARRIER|idle", {}, {"Status text 19:"}, -1},
      {"say:BUSY|idle", {}, {"Status text 18:"}, -1},
      {"say:NO DIAL TONE|idle", {}, {"Status text 20:"}, -1},
      {"say:ERROR|idle", {}, {"Status text 21:"}, -1},
      {"say:MODEM INIT|idle", {}, {"Status text 6:"}, -1},
      {"say:INIT FAILED|idle", {}, {"qe_interface_init() failed, errno = ", "Status text 22:"}, -1},
      {"nopid", {}, {"Status text 4:"}, kCommStartFailed},
      {"idle", {"-mi=ATZ", "-mt=1"}, {"Status text 5:"}, kCommTimeout},
  };
  size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const pid_t pid = station(c.script, c.more);
    if (c.state != -1) {
      ASSERT_TRUE(qe::test::poll_for([&] { return record() != nullptr; }, std::chrono::seconds(30)));
    }
    EXPECT_EQ(rig_.finish(n), 1) << rig_.output(n);
    for (const std::string& text : c.shown) EXPECT_NE(rig_.output(n).find(text), std::string::npos) << rig_.output(n);
    if (c.state != -1) {
      ASSERT_NE(record(), nullptr);
      EXPECT_EQ(comm_load(record()->state), c.state);
    }
    EXPECT_EQ(::kill(pid, 0), -1);
    ++n;
  }
  EXPECT_NE(rig_.output(0).find("Status text 7: " + port_), std::string::npos);
}

// A report longer than the line buffer is cut there; what follows is read on.
TEST_F(QeLinkSScriptedSerial, OverlongReportIsCut) {
  station("raw:" + std::string(1000, 'x') + "|say:BUSY|idle");
  EXPECT_EQ(rig_.finish(), 1);
  const std::string out = rig_.output();
  EXPECT_NE(out.find("QeComm: " + std::string(200, 'x') + "\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(std::string(201, 'x')), std::string::npos);
  EXPECT_NE(out.find("Status text 18:"), std::string::npos) << out;
}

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
