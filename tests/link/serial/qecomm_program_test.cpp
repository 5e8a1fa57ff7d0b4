#include <gtest/gtest.h>
// QeComm as a real process on pseudo-terminals: two of them relaying the
// fifos of their memories, and one talking to a modem that the test plays
// on the pty's master.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/core/signals_internal.h"
#include "link/serial/comm_engine.h"
#include "platform/message_port.h"
#include "tests/link/serial/comm_pair.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

QE_CHILD(link_stand_in) {
  qe::platform::sleep_ms(60000);
  return 0;
}

namespace qe::link::test {
namespace {

using qe::test::poll_for;

constexpr int kBound = 30000;
constexpr std::chrono::seconds kPoll(30);
using qe::test::slurp;

std::string word16(const char16_t* t) {
  std::string s;
  for (; *t; ++t) s += char(*t);
  return s;
}

// One port's memory and the QeComm on it.
struct End {
  std::string port, log;
  CommLinkRecord* record = nullptr;
  pid_t pid = -1;
  std::string fifo1;  // what fifo 1 gave so far

  // The texts fifo 1 gave, each up to its zero byte.
  std::vector<std::string> texts() {
    char b[4096];
    for (long n; (n = fifo_read_bounded(comm_fifo1(record), kCommFifo1Capacity, b, sizeof b)) > 0;)
      fifo1.append(b, size_t(n));
    std::vector<std::string> out;
    for (size_t at = 0, end; (end = fifo1.find('\0', at)) != std::string::npos; at = end + 1)
      out.push_back(fifo1.substr(at, end - at));
    return out;
  }
  bool put(const std::string& bytes) {
    return fifo_write_bounded(comm_fifo2(record), kCommFifo2Capacity, bytes.data(), long(bytes.size())) ==
           long(bytes.size());
  }
};

class QeCommProgram : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitAppl(), 1); }
  void TearDown() override {
    for (End& e : ends_) {
      if (e.pid > 0) {
        ::kill(e.pid, SIGKILL);
        qe::test::wait_child(e.pid, 5000);
      }
      char name[QE_MODULE_NAME_MAX + 1];
      if (comm_memory_name(e.port.c_str(), name, sizeof name)) qe_free_shared_memory(name);
    }
    for (pid_t p : others_) {
      ::kill(p, SIGKILL);
      qe::test::wait_child(p, 5000);
    }
  }
  // End i on pty `slave` ("" for a port with no device behind it).
  End& prepare(int i, const std::string& slave, CommSettings s = {}) {
    End& e = ends_[i];
    e.port = "COM" + std::to_string(3000 + int(::getpid() % 3000) * 2 + i);
    e.log = dir_.file("comm" + std::to_string(i) + ".log");
    slave_[i] = slave.empty() ? dir_.file("no-device") : slave;
    s.port = e.port.c_str();
    e.record = comm_memory_prepare(s);
    return e;
  }
  pid_t start(int i, std::vector<std::string> more = {}) {
    End& e = ends_[i];
    std::vector<std::string> argv{QE_BINARY_DIR "/bin/QeComm", "-fifo=QeComm." + e.port};
    argv.insert(argv.end(), more.begin(), more.end());
    std::string ports;
    for (int k = 0; k < 2; ++k)
      if (!ends_[k].port.empty()) ports += (ports.empty() ? "" : ",") + ends_[k].port + "=" + slave_[k];
    e.pid = qe::test::start_process(argv, {{"QE_SERIAL_PORTS", ports}}, e.log);
    return e.pid;
  }
  bool connected(int i) { return comm_load(ends_[i].record->flags) & kCommConnected; }
  // Exit code of end i's QeComm, once it ended by itself.
  int ended(int i) {
    const int status = qe::test::wait_child(ends_[i].pid, kBound);
    ends_[i].pid = -1;
    return qe::test::exit_code(status);
  }

  qe::test::TempDir dir_;
  End ends_[2];
  std::string slave_[2];
  std::vector<pid_t> others_;
};

// The link program hears of delivered bytes through signal 1 from QeComm.
bool woken_by(pid_t from) {
  platform::Message m;
  const uint32_t start = platform::ticks_ms();
  while (platform::ticks_ms() - start < uint32_t(kBound)) {
    if (platform::wait_message(&m, 100) != platform::Wait::Message) continue;
    if (m.message == QE_MSG_SIGNAL && m.lparam == QE_SIG_WAKE && m.wparam == from) return true;
  }
  return false;
}

TEST_F(QeCommProgram, RelaysBothWaysAndEndsOnTheKillMarker) {
  Pty pty[2];
  Relay relay(pty[0].master, pty[1].master);
  relay.start();
  prepare(0, pty[0].slave_path);
  prepare(1, pty[1].slave_path);
  // "-wait" without a modem is a direct line: the handshake runs.
  ASSERT_GT(start(0, {"-wait"}), 0);
  ASSERT_GT(start(1), 0);
  ASSERT_TRUE(poll_for([&] { return connected(0) && connected(1); }, kPoll)) << slurp(ends_[0].log);
  for (End& e : ends_) {
    EXPECT_EQ(comm_load(e.record->version), kCommVersion);
    EXPECT_EQ(comm_load(e.record->comm_pid), e.pid);
    EXPECT_EQ(comm_load(e.record->state), kCommIdle);
  }

  ASSERT_TRUE(ends_[0].put(std::string("first\0", 6)));
  ASSERT_TRUE(woken_by(ends_[1].pid));
  ASSERT_TRUE(poll_for([&] { return !ends_[1].texts().empty(); }, kPoll));
  EXPECT_EQ(ends_[1].texts()[0], "first");
  ASSERT_TRUE(ends_[1].put(std::string("back\0", 5)));
  ASSERT_TRUE(poll_for([&] { return !ends_[0].texts().empty(); }, kPoll));
  EXPECT_EQ(ends_[0].texts()[0], "back");

  // The marker alone ends the link; the peer hears the kill string instead.
  const size_t before = relay.seen(0).size();
  ASSERT_TRUE(ends_[0].put("KILLKILLKILLKILL"));
  EXPECT_EQ(ended(0), 0);
  EXPECT_EQ(ended(1), 1);  // reset by the peer's hang-up message
  EXPECT_EQ(relay.seen(0).find("KILL"), std::string::npos);
  EXPECT_NE(relay.seen(0).find(kCommKillString, before), std::string::npos);
  EXPECT_EQ(comm_load(ends_[1].record->state), kCommResetHangupMessage);
  EXPECT_EQ(comm_load(ends_[0].record->comm_pid), -1);
  EXPECT_EQ(comm_load(ends_[0].record->flags) & (kCommConnected | kCommStopRequest), 0);
}

TEST_F(QeCommProgram, EndsAfterItsLinkProgramDies) {
  Pty pty[2];
  Relay relay(pty[0].master, pty[1].master);
  relay.start();
  prepare(0, pty[0].slave_path);
  prepare(1, pty[1].slave_path);
  const pid_t link = qe::test::spawn_child("link_stand_in");
  ASSERT_GT(link, 0);
  others_.push_back(link);
  comm_store(ends_[0].record->link_pid, link);
  ASSERT_GT(start(0), 0);
  ASSERT_GT(start(1), 0);
  ASSERT_TRUE(poll_for([&] { return connected(0) && connected(1); }, kPoll));
  ::kill(link, SIGKILL);
  qe::test::wait_child(link, 5000);
  others_.clear();
  EXPECT_EQ(ended(0), 0);
  EXPECT_EQ(comm_load(ends_[0].record->state), kCommDirectEnded);
  EXPECT_EQ(ended(1), 1);
}

TEST_F(QeCommProgram, StartFailures) {
  // No "-fifo=", and one naming no memory.
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{QE_BINARY_DIR "/bin/QeComm"},
        std::vector<std::string>{QE_BINARY_DIR "/bin/QeComm", "-fifo=/QeComm.NOSUCHPORT9"}}) {
    const qe::test::Captured c = qe::test::run_capture(argv, {}, kBound);
    EXPECT_EQ(c.exit_code, 0);
    EXPECT_NE(c.output.find("QeComm: can't open datamodul "), std::string::npos) << c.output;
  }
  // A port without a device.
  End& e = prepare(0, "");
  ASSERT_GT(start(0), 0);
  EXPECT_EQ(ended(0), 0);
  ASSERT_EQ(e.texts().size(), 1u);
  EXPECT_EQ(e.texts()[0], "OPEN ERROR");
  EXPECT_EQ(comm_load(e.record->last_error), ENOENT);
  EXPECT_EQ(comm_load(e.record->comm_pid), -1);
  EXPECT_NE(slurp(e.log).find("QeComm: can't open " + e.port + ", "), std::string::npos) << slurp(e.log);
}

TEST_F(QeCommProgram, ModemInitAndDialAnswers) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> script;  // heard, then said ("" nothing)
    std::vector<std::string> fifo1;
    int32_t state;
    std::string status;
    int32_t baud;
  };
  const std::string longline = "CONNECT 14400" + std::string(1000, 'x');
  const Case cases[] = {
      {"error first, ok after the hang-up",
       {{"ATZ\r", "\r\nERROR\r\n"}, {"ATH0\r", "\r\nOK\r\n"}, {"ATZ\r", "\r\nOK\r\n"},
        {"ATD555\r", "\r\nCONNECT 9600\r\n"}},
       {"CONNECT 9600", "BAUDRATE=9600;"}, kCommIdle, "CONNECT 9600", 9600},
      {"connect without a rate",
       {{"ATZ\r", "\r\nOK\r\n"}, {"ATD555\r", "\r\nCONNECT\r\n"}}, {"CONNECT", "BAUDRATE=0;"}, kCommIdle, "CONNECT",
       38400},
      {"busy", {{"ATZ\r", "\r\nOK\r\n"}, {"ATD555\r", "\r\nBUSY\r\n"}}, {"BUSY"}, kCommIdle, "BUSY", 38400},
      {"an overlong answer is cut",
       {{"ATZ\r", "\r\nOK\r\n"}, {"ATD555\r", "\r\n" + longline + "\r\n"}},
       {longline.substr(0, 199), "BAUDRATE=14400;"}, kCommIdle, longline.substr(0, 127), 14400},
      {"silent twice", {{"ATZ\r", ""}, {"ATH0\r", ""}, {"ATZ\r", ""}}, {"MODEM INIT"}, kCommModemNoOk, "", 38400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    CommSettings s;
    s.modem_init = "ATZ";
    s.dial = "ATD555";
    s.baud_rate = 38400;
    End& e = prepare(0, pty.slave_path, s);
    e.fifo1.clear();
    Modem modem(pty.master);
    ASSERT_GT(start(0), 0);
    for (const auto& [heard, said] : c.script) {
      ASSERT_TRUE(modem.heard(heard)) << modem.all();
      if (!said.empty()) modem.say(said);
    }
    // Texts are read as they come: "BAUDRATE=" waits for an empty fifo 1.
    ASSERT_TRUE(poll_for([&] { return e.texts().size() >= c.fifo1.size(); }, kPoll)) << slurp(e.log);
    EXPECT_EQ(e.texts(), c.fifo1);
    if (c.state == kCommIdle && c.fifo1.size() == 2) {
      // Connected through the modem: a stop request hangs up.
      ASSERT_TRUE(poll_for([&] { return connected(0); }, kPoll));
      EXPECT_EQ(word16(e.record->status_text), c.status);
      comm_store(e.record->flags, comm_load(e.record->flags) | kCommStopRequest);
      ASSERT_TRUE(modem.heard("+++ATH0\r")) << modem.all();
      EXPECT_EQ(ended(0), 0);
      EXPECT_EQ(comm_load(e.record->state), kCommHangingUp);
    } else {
      EXPECT_EQ(ended(0), 0);
      EXPECT_EQ(comm_load(e.record->state), c.state);
      EXPECT_EQ(word16(e.record->status_text), c.status);
    }
    EXPECT_EQ(comm_load(e.record->baud_rate), c.baud);
    const std::string out = slurp(e.log);
    EXPECT_NE(out.find("QeComm: Modem command:  \"ATZ\""), std::string::npos) << out;
    if (c.status == longline.substr(0, 127)) {
      EXPECT_NE(out.find("Message from modem: \"" + longline.substr(0, 199) + "\"\n"), std::string::npos);
    }
    char name[QE_MODULE_NAME_MAX + 1];
    if (comm_memory_name(e.port.c_str(), name, sizeof name)) qe_free_shared_memory(name);
    e.port.clear();
  }
}

// A record whose dial command fills its field without an end: the command
// is the field and nothing behind it.
TEST_F(QeCommProgram, UnterminatedDialCommand) {
  Pty pty;
  CommSettings s;
  s.modem_init = "ATZ";
  s.hang_up = "ATH";
  End& e = prepare(0, pty.slave_path, s);
  std::memset(e.record->dial, '5', sizeof e.record->dial);
  Modem modem(pty.master);
  ASSERT_GT(start(0), 0);
  ASSERT_TRUE(modem.heard("ATZ\r"));
  modem.say("\r\nOK\r\n");
  ASSERT_TRUE(modem.heard(std::string(127, '5') + "\r")) << modem.all();
  modem.say("\r\nNO CARRIER\r\n");
  EXPECT_EQ(ended(0), 0);
  EXPECT_EQ(e.texts(), std::vector<std::string>{"NO CARRIER"});
  EXPECT_EQ(modem.all().find("ATH5"), std::string::npos);
}

}  // namespace
}  // namespace qe::link::test
