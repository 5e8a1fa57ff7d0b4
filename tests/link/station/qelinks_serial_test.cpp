// QeLinkS on a serial line as a real process beside a local Sarvint9: the
// test installation's QeComm plays the line and QeComm's reports by script.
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

// A program of the station's display: registers, writes "ready" into
// argv[0], and writes there the first 6 bytes of the message the first
// event names.
QE_CHILD(setup_caller) {
  ::setenv("QEDISPLAY", argv[1], 1);
  std::vector<char*> words{const_cast<char*>("setupcaller"), nullptr};
  if (qe_init_appl(1, words.data()) < 1) return 2;
  qe::test::write_file(argv[0], std::string("ready"));
  const int id = qe_event();
  Qe_event e{};
  qe_get_event_info(&e);
  char text[7] = {};
  int32_t writer = 0;
  qe_read_message(e.object, text, 0, 6, &writer);
  qe::test::write_file(argv[0], std::string("got ") + text);
  qe_deinit_appl();
  return id == -1 ? 3 : 0;
}

namespace qe::link {
namespace {

using qe::link::test::count_lines;
using qe::link::test::processes_with;

std::string hex32(uint32_t v) {
  char t[9];
  std::snprintf(t, sizeof t, "%02x%02x%02x%02x", v & 0xff, v >> 8 & 0xff, v >> 16 & 0xff, v >> 24);
  return t;
}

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

class QeLinkSSerial : public ::testing::Test {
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
TEST_F(QeLinkSSerial, ReportsOfTheLineEndTheAttempt) {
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
TEST_F(QeLinkSSerial, OverlongReportIsCut) {
  station("raw:" + std::string(1000, 'x') + "|say:BUSY|idle");
  EXPECT_EQ(rig_.finish(), 1);
  const std::string out = rig_.output();
  EXPECT_NE(out.find("QeComm: " + std::string(200, 'x') + "\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(std::string(201, 'x')), std::string::npos);
  EXPECT_NE(out.find("Status text 18:"), std::string::npos) << out;
}

// The modem's dial string, its rate report and the request that follows.
TEST_F(QeLinkSSerial, ModemRateReachesTheRequest) {
  struct Case {
    const char* report;
    std::vector<std::string> more;
    const char* line;
    uint32_t transfer;
  } cases[] = {
      {"raw:BAUDRATE=19200;|", {}, "Modem connected with 19200 baud", 19200},
      {"raw:BAUDRATE=0;|", {}, "Modem connected with unknown baudrate", 38400},
      {"", {"-baud=19200"}, nullptr, 19200},
  };
  size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transfer);
    std::filesystem::remove(comm_log_ + ".fifo2");
    std::vector<std::string> more{"-md=ATDT 0-123 45"};
    more.insert(more.end(), c.more.begin(), c.more.end());
    const pid_t pid = station(std::string("say:CONNECT|drained|") + c.report + "connect|request|idle", more);
    const Bytes r = request();
    ASSERT_GE(r.size(), 40u) << rig_.output();
    EXPECT_EQ(get32(r.data() + 8), c.transfer);
    EXPECT_EQ(get32(r.data() + 12) & 1, 1u);  // compressed frames
    const std::string out = rig_.output(n++);
    if (c.line) EXPECT_NE(out.find(c.line), std::string::npos) << out;
    else EXPECT_EQ(out.find("Modem connected"), std::string::npos) << out;
    CommLinkRecord* rec = record();
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(rec->modem_init, "ATM1X4E0&T0");
    EXPECT_STREQ(rec->dial, "ATDT 0-123 45");
    EXPECT_STREQ(rec->hang_up, "~~~+++~~~ATH0");
    ::kill(pid, SIGKILL);
    qe::test::wait_child(pid, 5000);
  }
}

// "WAIT" then "RESTART" sets the line up again without the kill marker.
TEST_F(QeLinkSSerial, WaitThenRestartSetsTheLineUpAgain) {
  station("connect|request|raw:WAITxx|drained|raw:RESTART|idle#connect|request|idle");
  ASSERT_TRUE(qe::test::poll_for([&] { return count_lines(comm_log_, "start") == 2; }, std::chrono::seconds(30)))
      << rig_.output();
  EXPECT_EQ(count_lines(comm_log_, "kill"), 0);
  EXPECT_EQ(count_lines(comm_log_, "stop"), 1) << qe::test::slurp(comm_log_);
  EXPECT_NE(rig_.output().find("Set up the serial link again"), std::string::npos);
}

// A wrong answer: the kill marker, a second attempt, and the end.
TEST_F(QeLinkSSerial, WrongAnswerGetsOneMoreAttempt) {
  station("connect|request|raw:garbag|hold");
  EXPECT_EQ(rig_.finish(), 1) << rig_.output();
  EXPECT_EQ(count_lines(comm_log_, "start"), 2) << qe::test::slurp(comm_log_);
  EXPECT_EQ(count_lines(comm_log_, "kill"), 1) << qe::test::slurp(comm_log_);
  EXPECT_EQ(count(rig_.output(), "wrong answer: \"garbag\""), 2u) << rig_.output();
}

// An accepted line: the rate in the entry; then bytes that stop coming.
TEST_F(QeLinkSSerial, LostDataIsDropped) {
  const pid_t pid = station("connect|request|raw:ok|hex:" + hex32(7406) + hex32(0) + "|raw:000|idle", {"-p"});
  ASSERT_TRUE(rig_.await_text(pid, "connected")) << rig_.output();
  EXPECT_STREQ(rig_.entry_of(pid)->redirect, "38400");
  EXPECT_TRUE(rig_.await_output("assume data lost, received = 3 expected = 6")) << rig_.output();
}

// A frame whose body never comes: 10,000 ms of silence end the station.
TEST_F(QeLinkSSerial, SilenceInsideAFrameEndsTheStation) {
  const pid_t pid = station("connect|request|raw:ok|hex:" + hex32(7406) + hex32(0) + "|raw:000010|idle", {"-p"});
  ASSERT_TRUE(rig_.await_text(pid, "connected")) << rig_.output();
  EXPECT_EQ(rig_.finish(), 0) << rig_.output();
  EXPECT_NE(rig_.output().find("Status text 10:"), std::string::npos) << rig_.output();
  EXPECT_NE(rig_.output().find("software shutdown (0x40101)"), std::string::npos) << rig_.output();
}

// The settings dialog for another program: the caller gets "failed" when
// it is not confirmed.
TEST_F(QeLinkSSerial, SettingsDialogAnswersItsCaller) {
  const std::string out = dir_.file("caller.txt");
  const pid_t caller = qe::test::spawn_child("setup_caller", {out, rig_.display()});
  ASSERT_TRUE(qe::test::poll_for([&] { return qe::test::slurp(out) == "ready"; }, std::chrono::seconds(30)));
  rig_.start({"-init_port", "-s=COM1", "-debug", "-pid=" + std::to_string(caller)});
  EXPECT_EQ(rig_.finish(), 0) << rig_.output();
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(caller, 30000)), 0);
  EXPECT_EQ(qe::test::slurp(out), "got failed");
}

}  // namespace
}  // namespace qe::link
