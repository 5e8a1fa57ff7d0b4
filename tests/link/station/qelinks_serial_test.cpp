// QeLinkS on a serial line as a real process beside a local Sarvint9, with
// the real QeComm on a pseudo-terminal: the test plays the modem on the
// pty's master, or the object server's end through a second QeComm on a
// pty it relays to.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/transport/messages.h"
#include "link/serial/comm_memory.h"
#include "tests/link/station/qelinks_peer.h"
#include "tests/link/objectserver/qelinkc_support.h"
#include "tests/link/serial/comm_install.h"
#include "tests/link/serial/comm_peer.h"
#include "tests/support/child.h"
#include "tests/support/poll.h"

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

using qe::link::test::CommPeer;
using qe::link::test::Modem;
using qe::link::test::processes_with;
using qe::link::test::Pty;
using qe::link::test::Relay;

std::string word32(uint32_t v) {
  return std::string{char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24)};
}

// The data of the first block on a line: the bytes after "<s>[len][crc]".
std::string first_block(const std::string& line) {
  const size_t at = line.find("<s>[");
  if (at == std::string::npos) return {};
  const size_t close = line.find(']', at);
  const size_t data = close == std::string::npos ? close : line.find(']', close + 1);
  if (data == std::string::npos) return {};
  const size_t n = std::stoul(line.substr(at + 4, close - at - 4), nullptr, 16);
  return line.size() < data + 1 + n ? std::string() : line.substr(data + 1, n);
}

class QeLinkSSerial : public ::testing::Test {
 protected:
  QeLinkSSerial() : relay_(pty_[0].master, pty_[1].master) {}
  void SetUp() override {
    ASSERT_TRUE(rig_->ready());
    ASSERT_EQ(InitAppl(), 1);
    // Only COM1 to COM9999 are mapped to devices; from 9500 on the names
    // stay apart from the other serial tests' in the process list.
    const int n = 9500 + int(::getpid() % 200) * 2;
    port_ = "COM" + std::to_string(n);
    peer_ = std::make_unique<CommPeer>("COM" + std::to_string(n + 1));
    ASSERT_TRUE(qe::link::test::install_comm(dir_.file("BIN")));
  }
  void TearDown() override {
    relay_.stop();
    peer_.reset();
    for (pid_t pid : processes_with("-fifo=QeComm." + port_ + " ")) ::kill(pid, SIGKILL);
    char name[QE_MODULE_NAME_MAX + 1];
    if (comm_memory_name(port_.c_str(), name, sizeof name)) qe_free_shared_memory(name);
  }
  // A server of its own for a case: a QeComm ended from outside may leave
  // its registration behind. The old one goes first: both serve the same
  // display name, and its end frees that display's area.
  bool fresh_rig() {
    rig_.reset();
    rig_ = std::make_unique<Rig>();
    record_ = nullptr;
    return rig_->ready();
  }
  // The station on its port; `device` is what the port names.
  pid_t station(std::vector<std::string> more, const std::string& device) {
    std::vector<std::string> args{"-s=" + port_, "-debug", "-nomsg"};
    args.insert(args.end(), more.begin(), more.end());
    const char* path = std::getenv("PATH");
    return rig_->start(args, {{"PATH", dir_.file("BIN") + ":" + (path ? path : "/usr/bin:/bin")},
                             {"QE_SERIAL_PORTS", port_ + "=" + device}});
  }
  // The station on a line to the object server's end, played through a
  // fresh QeComm there.
  pid_t station_on_line(std::vector<std::string> more = {}) {
    relay_.start();
    EXPECT_TRUE(peer_->start(pty_[1], dir_.file("peer.log")));
    return station(std::move(more), pty_[0].slave_path);
  }
  // The port's memory; it outlives the station that made it.
  CommLinkRecord* record() {
    if (record_) return record_;
    char name[QE_MODULE_NAME_MAX + 1];
    if (comm_memory_name(port_.c_str(), name, sizeof name))
      record_ = static_cast<CommLinkRecord*>(qe_shared_memory_open(name));
    return record_;
  }
  // The connection request the line delivered (40 bytes of header at least).
  std::string request() { return peer_->hears(40); }

  std::unique_ptr<Rig> rig_ = std::make_unique<Rig>();
  qe::test::TempDir dir_;
  Pty pty_[2];
  Relay relay_;
  std::unique_ptr<CommPeer> peer_;
  std::string port_;
  CommLinkRecord* record_ = nullptr;
};

// QeComm's reports while the line comes up, and what the station shows for
// each: a port that does not open or does not take the rate, the modem's answers,
// a modem that stays silent, and one past the station's time limit.
TEST_F(QeLinkSSerial, ReportsOfTheLineEndTheAttempt) {
  using Script = std::vector<std::pair<std::string, std::string>>;  // heard, then said ("" nothing)
  const std::vector<std::string> dial{"-mi=ATZ", "-md=ATD1"};
  auto answer = [](const std::string& text) { return Script{{"ATZ\r", "\r\nOK\r\n"}, {"ATD1\r", "\r\n" + text + "\r\n"}}; };
  struct Case {
    const char* name;
    std::vector<std::string> more;
    std::string device;  // "" a pty with the modem
    Script modem;
    std::vector<std::string> shown;
    int32_t state;  // -1: not looked at
  } cases[] = {
      {"no device", {}, dir_.file("no-device"), {}, {"open() failed, errno = ", "Status text 7: " + port_}, -1},
      {"a rate the line does not take", {"-baud=12345"}, "", {}, {"qe_interface_init() failed, errno = ", "Status text 22:"}, -1},
      {"no carrier", dial, "", answer("NO CARRIER"), {"Status text 19:"}, -1},
      {"busy", dial, "", answer("BUSY"), {"Status text 18:"}, -1},
      {"no dial tone", dial, "", answer("NO DIAL TONE"), {"Status text 20:"}, -1},
      {"error", dial, "", answer("ERROR"), {"Status text 21:"}, -1},
      {"silent modem", {"-mi=ATZ"}, "", {{"ATZ\r", ""}, {"ATH0\r", ""}, {"ATZ\r", ""}}, {"Status text 6:"}, -1},
      {"time limit", {"-mi=ATZ", "-md=ATD1", "-mt=1"}, "", {{"ATZ\r", "\r\nOK\r\n"}, {"ATD1\r", ""}},
       {"Status text 5:"}, kCommTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(fresh_rig());
    const size_t n = 0;
    Pty line;
    const pid_t pid = station(c.more, c.device.empty() ? line.slave_path : c.device);
    record_ = nullptr;
    if (c.state != -1) {
      ASSERT_TRUE(qe::link::test::wait_until([&] { return record() != nullptr; }));  // kept past the station's end
    }
    Modem modem(line.master);
    for (const auto& [heard, said] : c.modem) {
      ASSERT_TRUE(modem.heard(heard)) << modem.all() << rig_->output(n);
      if (!said.empty()) modem.say(said);
    }
    EXPECT_EQ(rig_->finish(n), 1) << rig_->output(n);
    for (const std::string& text : c.shown) EXPECT_NE(rig_->output(n).find(text), std::string::npos) << rig_->output(n);
    if (c.state != -1) {
      EXPECT_EQ(comm_load(record()->state), c.state);
    }
    EXPECT_EQ(::kill(pid, 0), -1);
    for (pid_t p : processes_with("-fifo=QeComm." + port_ + " ")) ::kill(p, SIGKILL);
  }
}

// A QeComm that ends before it reports its pid: the start failed.
TEST_F(QeLinkSSerial, QeCommThatNeverReportsIsAFailedStart) {
  const std::string bin = dir_.file("BIN");
  std::filesystem::remove(bin + "/QeComm");
  std::filesystem::create_symlink("/bin/false", bin + "/QeComm");
  Pty line;
  station({}, line.slave_path);
  ASSERT_TRUE(qe::link::test::wait_until([&] { return record() != nullptr; }));
  EXPECT_EQ(rig_->finish(), 1) << rig_->output();
  EXPECT_NE(rig_->output().find("Status text 4:"), std::string::npos) << rig_->output();
  EXPECT_EQ(comm_load(record()->state), kCommStartFailed);
}

// A modem's answer longer than QeComm's line buffer reaches the station cut.
TEST_F(QeLinkSSerial, OverlongAnswerIsCut) {
  Pty line;
  station({"-md=ATD1"}, line.slave_path);
  Modem modem(line.master);
  ASSERT_TRUE(modem.heard("ATM1X4E0&T0\r"));
  modem.say("\r\nOK\r\n");
  ASSERT_TRUE(modem.heard("ATD1\r"));
  modem.say("\r\nBUSY" + std::string(1000, 'x') + "\r\n");
  EXPECT_EQ(rig_->finish(), 1);
  const std::string out = rig_->output();
  EXPECT_NE(out.find("QeComm: BUSY" + std::string(195, 'x') + "\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(std::string(196, 'x')), std::string::npos);
  EXPECT_NE(out.find("Status text 18:"), std::string::npos) << out;
}

// The modem's dial string, its rate report and the request that follows.
TEST_F(QeLinkSSerial, ModemRateReachesTheRequest) {
  struct Case {
    const char* connect;
    std::vector<std::string> more;
    const char* line;
    uint32_t transfer;
  } cases[] = {
      {"CONNECT 19200", {}, "Modem connected with 19200 baud", 19200},
      {"CONNECT", {}, "Modem connected with unknown baudrate", 38400},
      {"CONNECT 9600", {"-baud=19200"}, "Modem connected with 9600 baud", 9600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connect);
    ASSERT_TRUE(fresh_rig());
    const size_t n = 0;
    Pty line;
    std::vector<std::string> more{"-md=ATDT 0-123 45"};
    more.insert(more.end(), c.more.begin(), c.more.end());
    const pid_t pid = station(more, line.slave_path);
    Modem modem(line.master);
    ASSERT_TRUE(modem.heard("ATM1X4E0&T0\r")) << modem.all();
    modem.say("\r\nOK\r\n");
    ASSERT_TRUE(modem.heard("ATDT 0-123 45\r")) << modem.all();
    modem.say(std::string("\r\n") + c.connect + "\r\n");
    std::string r;
    ASSERT_TRUE(qe::link::test::wait_until([&] { return (r = first_block(modem.read())).size() >= 40; }))
        << modem.all() << rig_->output(n);
    EXPECT_EQ(get32(reinterpret_cast<const uint8_t*>(r.data()) + 8), c.transfer);
    EXPECT_EQ(get32(reinterpret_cast<const uint8_t*>(r.data()) + 12) & 1, 1u);  // compressed frames
    const std::string out = rig_->output(n);
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    CommLinkRecord* rec = record();
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(rec->modem_init, "ATM1X4E0&T0");
    EXPECT_STREQ(rec->dial, "ATDT 0-123 45");
    EXPECT_STREQ(rec->hang_up, "~~~+++~~~ATH0");
    ::kill(pid, SIGKILL);
    qe::test::wait_child(pid, 5000);
    for (pid_t p : processes_with("-fifo=QeComm." + port_ + " ")) ::kill(p, SIGKILL);
  }
}

// "WAIT" then "RESTART" sets the line up again: the station stops its
// QeComm, which ends the line, and starts another, without taking the
// answer for a wrong one.
TEST_F(QeLinkSSerial, WaitThenRestartSetsTheLineUpAgain) {
  station_on_line();
  ASSERT_GE(request().size(), 40u) << rig_->output();
  const int32_t first = comm_load(record()->comm_pid);
  // Both words in one block: "RESTART" waits in fifo 1 when the answer is read.
  ASSERT_TRUE(peer_->says("WAITxxRESTART"));
  EXPECT_EQ(peer_->ended(), 1);  // reset by the kill string
  ASSERT_TRUE(peer_->start(pty_[1], dir_.file("peer2.log")));
  ASSERT_GE(request().size(), 40u) << rig_->output();
  const int32_t second = comm_load(record()->comm_pid);
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first);
  EXPECT_NE(rig_->output().find("Set up the serial link again"), std::string::npos);
  EXPECT_EQ(rig_->output().find("wrong answer:"), std::string::npos) << rig_->output();
}

// A wrong answer: the kill marker ends the line, a second attempt, and the end.
TEST_F(QeLinkSSerial, WrongAnswerGetsOneMoreAttempt) {
  station_on_line();
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    if (attempt) {
      ASSERT_TRUE(peer_->start(pty_[1], dir_.file("peer2.log")));
    }
    ASSERT_GE(request().size(), 40u) << rig_->output();
    ASSERT_TRUE(peer_->says("garbag"));
    EXPECT_EQ(peer_->ended(), 1);  // the station's QeComm ended the line
  }
  EXPECT_EQ(rig_->finish(), 1) << rig_->output();
  EXPECT_EQ(count(rig_->output(), "wrong answer: \"garbag\""), 2u) << rig_->output();
}

// An accepted line: the rate in the entry; then bytes that stop coming.
TEST_F(QeLinkSSerial, LostDataIsDropped) {
  const pid_t pid = station_on_line({"-p"});
  ASSERT_GE(request().size(), 40u) << rig_->output();
  ASSERT_TRUE(peer_->says("ok" + word32(7406) + word32(0) + "000"));
  ASSERT_TRUE(rig_->await_text(pid, "connected")) << rig_->output();
  EXPECT_STREQ(rig_->entry_of(pid)->redirect, "38400");
  EXPECT_TRUE(rig_->await_output("assume data lost, received = 3 expected = 6")) << rig_->output();
}

// A frame whose body never comes: 10,000 ms of silence end the station.
TEST_F(QeLinkSSerial, SilenceInsideAFrameEndsTheStation) {
  const pid_t pid = station_on_line({"-p"});
  ASSERT_GE(request().size(), 40u) << rig_->output();
  ASSERT_TRUE(peer_->says("ok" + word32(7406) + word32(0) + "000010"));
  ASSERT_TRUE(rig_->await_text(pid, "connected")) << rig_->output();
  EXPECT_EQ(rig_->finish(), 0) << rig_->output();
  EXPECT_NE(rig_->output().find("Status text 10:"), std::string::npos) << rig_->output();
  EXPECT_NE(rig_->output().find("software shutdown (0x40101)"), std::string::npos) << rig_->output();
}

// The settings dialog for another program: the caller gets "failed" when
// it is not confirmed.
TEST_F(QeLinkSSerial, SettingsDialogAnswersItsCaller) {
  const std::string out = dir_.file("caller.txt");
  const pid_t caller = qe::test::spawn_child("setup_caller", {out, rig_->display()});
  ASSERT_TRUE(qe::test::poll_for([&] { return qe::test::slurp(out) == "ready"; }, std::chrono::seconds(30)));
  rig_->start({"-init_port", "-s=COM1", "-debug", "-pid=" + std::to_string(caller)});
  EXPECT_EQ(rig_->finish(), 0) << rig_->output();
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(caller, 30000)), 0);
  EXPECT_EQ(qe::test::slurp(out), "got failed");
}

}  // namespace
}  // namespace qe::link
