// QeLinkC as a serial session, a real process with the real QeComm on one
// end of a pseudo-terminal pair; the test plays the station through a second
// QeComm on the other end and its memory's fifos.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "link/frames/frame_format.h"
#include "link/serial/comm_memory.h"
#include "tests/link/objectserver/qelinkc_support.h"
#include "tests/link/serial/comm_install.h"
#include "tests/link/serial/comm_pair.h"
#include "tests/link/serial/comm_peer.h"
#include "tests/server/server_support.h"

// A process that only waits to be ended.
QE_CHILD(bystander) {
  ::pause();
  return 0;
}

namespace qe::link::test {
namespace {

using qe::test::AreaView;

// The station's answer to the session's link probe (command 219).
const Bytes kProbeAnswer = {'0', '0', '0', '0', '1', '0', 0, 0, 0, 0, 0, 0, 219, 0, 0, 0};

std::string text16(const task_entry* e, size_t offset) {
  const auto* p = reinterpret_cast<const uint8_t*>(e) + offset;
  std::string s;
  for (size_t i = 0; i + 1 < 128 && p[2 * i]; ++i) s += char(p[2 * i]);
  return s;
}

// The state letter of /proc/<pid>/stat ('T' once stopped).
char process_state(pid_t pid) {
  const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  const size_t at = stat.rfind(')');
  return at == std::string::npos || at + 2 >= stat.size() ? '?' : stat[at + 2];
}

// Plays a modem at each end of the line while `playing`: "OK" to every
// command, and the station's dial connects both ends once the session's
// modem took its command. From then on the bytes pass.
class ModemPair {
 public:
  ModemPair(int master0, int master1) : fd_{master0, master1} {}
  void play() {
    ready_ = online_ = false;
    playing_ = true;
  }
  void stop() { playing_ = false; }
  size_t operator()(int from, std::string& pending) {
    if (!playing_ || online_) return pending.size();
    for (size_t cr; (cr = pending.find('\r')) != std::string::npos;) {
      const std::string command = pending.substr(0, cr);
      if (command.find("ATD") != std::string::npos) {
        if (!ready_) return 0;  // held until the called modem is set
        for (int fd : fd_) say(fd, "\r\nCONNECT 38400\r\n");
        pending.erase(0, cr + 1);
        online_ = true;
        return pending.size();
      }
      pending.erase(0, cr + 1);
      if (command.find("AT") == std::string::npos) continue;
      say(fd_[from], "\r\nOK\r\n");
      if (from == 0) ready_ = true;
    }
    return 0;
  }

 private:
  static void say(int fd, const std::string& text) { (void)!::write(fd, text.data(), text.size()); }
  int fd_[2];
  std::atomic<bool> playing_{false}, ready_{false}, online_{false};
};

class QeLinkCSerial : public QeLinkCProgram {
 protected:
  QeLinkCSerial() : relay_(pty_[0].master, pty_[1].master), modems_(pty_[0].master, pty_[1].master) {}
  void SetUp() override {
    QeLinkCProgram::SetUp();
    ASSERT_EQ(InitAppl(), 1);
    ASSERT_FALSE(pty_[0].slave_path.empty() || pty_[1].slave_path.empty());
    // Only COM1 to COM9999 are mapped to devices; from 9000 on the names
    // stay apart from the other serial tests' in the process list.
    const int n = 9000 + int(::getpid() % 100) * 4 + 2 * (count_ % 2);
    port_ = "COM" + std::to_string(n);
    station_ = std::make_unique<CommPeer>("COM" + std::to_string(n + 1));
    bin_ = dir_.file("BIN");
    ASSERT_TRUE(install_comm(bin_));
    path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (bin_ + ":" + path_).c_str(), 1);
    ::setenv("QE_SERIAL_PORTS",
             (port_ + "=" + pty_[0].slave_path).c_str(), 1);
    relay_.start([this](int from, std::string& pending) { return modems_(from, pending); });
  }
  void TearDown() override {
    for (const std::string& word : {"-s=" + port_ + " ", "-fifo=QeComm." + port_ + " "})
      for (pid_t pid : processes_with(word)) ::kill(pid, SIGKILL);
    station_.reset();
    relay_.stop();
    char name[QE_MODULE_NAME_MAX + 1];
    if (comm_memory_name(port_.c_str(), name, sizeof name)) qe_free_shared_memory(name);
    ::setenv("PATH", path_.c_str(), 1);
    ::unsetenv("QE_SERIAL_PORTS");
    QeLinkCProgram::TearDown();
  }
  // The account file of the serial session's display, the port.
  void write_port_accounts(bool present) {
    const std::string dir = dir_.path() + "/USER/" + port_;
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/QeLinkC.access";
    std::filesystem::remove(file);
    if (!present) return;
    std::filesystem::copy_file(dir_.path() + "/USER/" + display_ + "/QeLinkC.access", file);
    ::chmod(file.c_str(), 0600);
  }
  // A fresh QeComm at the station's end: the kill string that ends a
  // session ends it too. What the session's line still holds from before
  // goes. With `modem` it dials through the modem the test plays.
  void start_station(bool modem) {
    ::ioctl(pty_[0].keep, TIOCNXCL);  // a QeComm that was killed left its line exclusive
    ::tcflush(pty_[0].keep, TCIOFLUSH);
    CommSettings s;
    s.baud_rate = 38400;
    if (modem) {
      s.modem_init = "ATZ";
      s.dial = "ATD1";
      modems_.play();
    } else {
      modems_.stop();
    }
    ASSERT_TRUE(station_->start(pty_[1], dir_.file("station-comm.log"), s));
  }
  pid_t start_session(std::vector<std::string> more = {"-e", "true"}) {
    const bool modem = std::find(more.begin(), more.end(), "-mi") != more.end();
    start_station(modem);
    std::vector<std::string> args{"-s=" + port_};
    args.insert(args.end(), more.begin(), more.end());
    const pid_t pid = start(args);
    // QeComm has written its pid once the memory is in place.
    EXPECT_TRUE(eventually([&] {
      if (!record_) record_ = comm_memory_attach(port_.c_str());
      return record_ && comm_load(record_->comm_pid) > 0;
    })) << slurp(log());
    // The station speaks once the session waits for it, after the line's handshake.
    AreaView area;
    EXPECT_TRUE(eventually([&] { return area.open(port_, 100) && text16(area.entry(0), 128) == "waiting " + port_; }))
        << slurp(log());
    // A dialling station's QeComm reports the call and its rate first.
    std::string reports;
    if (modem) {
      EXPECT_TRUE(eventually([&] {
        reports += station_->heard();
        return reports.find(std::string("BAUDRATE=38400;\0", 16)) != std::string::npos;
      })) << reports;
    }
    return pid;
  }
  void station_says(const Bytes& b) { ASSERT_TRUE(station_->says(std::string(b.begin(), b.end()))); }
  // n bytes the line delivered to the station (what came within the safety net).
  Bytes station_hears(size_t n) {
    const std::string got = station_->hears(n);
    return Bytes(got.begin(), got.end());
  }
  // Bytes into the session's fifo 1, as its QeComm delivers them.
  void delivered(const Bytes& b) {
    ASSERT_EQ(fifo_write_bounded(comm_fifo1(record_), kCommFifo1Capacity, b.data(), long(b.size())), long(b.size()));
  }
  Bytes serial_request(uint32_t flags, const std::string& password = "right") {
    InitMessage m;
    m.transfer = 38400;
    m.flags = flags;
    m.host = "panel";
    m.user = "u";
    m.password = password;
    return link_init_message(m);
  }
  // Answers the session's 219 probes until it logged its response time.
  bool answer_probes() {
    return eventually([&] {
      if (slurp(log()).find("Response time: ") != std::string::npos) return true;
      if (fifo_used_bounded(comm_fifo1(station_->record()), kCommFifo1Capacity) < 16) return false;
      const Bytes f = station_hears(16);
      if (f.size() == 16 && load_le32(f.data() + 12) == 219) station_says(kProbeAnswer);
      return false;
    });
  }
  // Brings the station in with an accepted request; the answer.
  Bytes accepted_station() {
    station_says(serial_request(kReqNewNumbering));
    return station_hears(10);
  }

  Pty pty_[2];
  Relay relay_;
  ModemPair modems_;
  std::unique_ptr<CommPeer> station_;
  std::string port_, bin_, path_;
  CommLinkRecord* record_ = nullptr;
};

// The account setting and the login guard a serial line as they guard TCP,
// and a remote start from a line starts nothing.
TEST_F(QeLinkCSerial, AccountsLoginAndRemoteStartOverTheLine) {
  write_port_accounts(false);
  const pid_t pid = start_session();
  ASSERT_TRUE(logged("DISPLAY=" + port_));

  // Flag 0x20: no answer, and the next request is read (the first bytes the
  // station hears answer that one).
  station_says(serial_request(kReqNewNumbering | kReqRemoteStart));
  ASSERT_TRUE(logged("Remote start over \"" + port_ + "\" refused")) << slurp(log());

  // Without an account file every login is refused.
  station_says(serial_request(kReqNewNumbering));
  EXPECT_EQ(station_hears(10)[1], 'l');
  for (int i = 0; i < 3; ++i) {
    const std::string line = "login:u,right;";
    station_says(Bytes(line.begin(), line.end()));
    EXPECT_EQ(station_hears(2), (Bytes{'o', 'l'})) << i;
  }
  ASSERT_TRUE(logged("Station at \"" + port_ + "\" refused")) << slurp(log());

  // With it, other credentials in the request give "ol" and the login line decides.
  write_port_accounts(true);
  station_says(serial_request(kReqNewNumbering, "wrong"));
  const Bytes answer = station_hears(10);
  ASSERT_EQ(answer.size(), 10u);
  EXPECT_EQ(answer[1], 'l');
  const std::string line = "login:u,right;";
  station_says(Bytes(line.begin(), line.end()));
  EXPECT_EQ(station_hears(2), (Bytes{'o', 'k'}));
  ASSERT_TRUE(logged("Logged in at")) << slurp(log());
  // The session probes the link with 219 once it runs.
  const Bytes probe = station_hears(16);
  ASSERT_EQ(probe.size(), 16u) << slurp(log());
  EXPECT_EQ(load_le32(probe.data() + 12), 219u);
  EXPECT_EQ(::kill(pid, 0), 0);
}

// Entry 0 tells the display's clients that they are redirected and over
// which line; the probe's time origin becomes the record's connection start.
TEST_F(QeLinkCSerial, EntryZeroShowsTheLineAndItsRate) {
  write_port_accounts(true);
  start_session();
  AreaView area;
  ASSERT_TRUE(eventually([&] { return area.open(port_); }));
  ASSERT_TRUE(eventually([&] { return text16(area.entry(0), 128) == "waiting " + port_; }));
  const int32_t comm_start = comm_load(record_->connection_start);
  const Bytes answer = accepted_station();
  ASSERT_EQ(answer.size(), 10u);
  EXPECT_EQ(std::string(answer.begin(), answer.begin() + 2), "ok");
  ASSERT_TRUE(eventually([&] { return text16(area.entry(0), 128) == "connected"; })) << slurp(log());
  EXPECT_STREQ(area.entry(0)->redirect, "38400");
  ASSERT_TRUE(answer_probes()) << slurp(log());
  EXPECT_NE(comm_load(record_->connection_start), comm_start);
}

// QeComm gone while a frame waits for room in fifo 2: the session ends at
// once, and no farewell is written behind the frame that waits. QeComm is
// held before the request comes, which the test then delivers itself: the
// answer stays in fifo 2 and the probe after it waits.
TEST_F(QeLinkCSerial, QeCommGoneWhileOutputWaits) {
  write_port_accounts(true);
  const pid_t pid = start_session();
  const pid_t comm = comm_load(record_->comm_pid);
  ASSERT_EQ(::kill(comm, SIGSTOP), 0);
  ASSERT_TRUE(eventually([&] { return process_state(comm) == 'T'; }));
  delivered(serial_request(kReqNewNumbering));
  ASSERT_TRUE(eventually([&] { return fifo_used_bounded(comm_fifo2(record_), kCommFifo2Capacity) >= 10; }))
      << slurp(log());
  const long waiting = fifo_used_bounded(comm_fifo2(record_), kCommFifo2Capacity);
  ::kill(comm, SIGKILL);
  EXPECT_EQ(status_of(pid), 1);
  EXPECT_NE(slurp(log()).find("connection shutdown (0x10)"), std::string::npos) << slurp(log());
  EXPECT_EQ(fifo_used_bounded(comm_fifo2(record_), kCommFifo2Capacity), waiting);
}

// Supervision ends an idle session whose QeComm has gone, and a pid in the
// record that is not the QeComm the session started counts as gone: that
// process is neither signalled nor terminated.
TEST_F(QeLinkCSerial, IdleSessionEndsWhenItsQeCommIsGone) {
  write_port_accounts(true);
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "killed");
    std::filesystem::remove(log());
    const pid_t pid = start_session();
    ASSERT_EQ(accepted_station().size(), 10u);
    ASSERT_TRUE(answer_probes()) << slurp(log());
    const pid_t comm = comm_load(record_->comm_pid);
    pid_t other = -1;
    if (replaced) {
      other = qe::test::spawn_child("bystander", {});
      ASSERT_GT(other, 0);
      comm_store(record_->comm_pid, other);
    } else {
      ::kill(comm, SIGKILL);
    }
    EXPECT_EQ(status_of(pid), 1);
    EXPECT_NE(slurp(log()).find("connection shutdown (0x100)"), std::string::npos) << slurp(log());
    if (replaced) {
      EXPECT_EQ(::kill(other, 0), 0);  // still running: never ended by QeLinkC
      ::kill(other, SIGKILL);
      qe::test::wait_child(other, 5000);
      ::kill(comm, SIGKILL);
    }
  }
}

// Partial data that stays in fifo 1 ends the session.
TEST_F(QeLinkCSerial, BytesThatStopComingEndTheSession) {
  write_port_accounts(true);
  const pid_t pid = start_session();
  ASSERT_EQ(accepted_station().size(), 10u);
  station_says({'0', '0', '0'});
  EXPECT_EQ(status_of(pid), 1);
  EXPECT_NE(slurp(log()).find("assume lost bytes"), std::string::npos) << slurp(log());
  EXPECT_NE(slurp(log()).find("connection shutdown (0xd)"), std::string::npos) << slurp(log());
}

// The end of a session stops QeComm through the record, and that QeComm
// ends the line: the station's QeComm hears the kill string. A session for
// one "-e" command ends there, every other starts again with its arguments.
TEST_F(QeLinkCSerial, EndStopsQeCommAndRestartsUnlessStartedForOneCommand) {
  write_port_accounts(true);
  struct Case {
    const char* name;
    std::vector<std::string> more;
    bool restarts;
  } cases[] = {
      {"-e", {"-e", "true"}, false},
      {"-restart", {"-restart", "-e", "true"}, true},
      {"-mi", {"-mi", "-e", "true"}, true},
      {"without -e", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(log());
    const pid_t pid = start_session(c.more);
    ASSERT_EQ(accepted_station().size(), 10u) << slurp(log());
    ASSERT_EQ(station_hears(16).size(), 16u);
    const pid_t comm = comm_load(record_->comm_pid);
    // The kill marker heads the station's data; the byte behind it keeps the
    // station's QeComm from taking the marker as its own end.
    Bytes farewell(kKillMarker, kKillMarker + 16);
    farewell.push_back(0);
    station_says(farewell);
    EXPECT_EQ(status_of(pid), 0) << slurp(log());
    EXPECT_EQ(station_->ended(), 1);  // reset by the kill string
    EXPECT_TRUE(eventually([&] { return ::kill(comm, 0) == -1 || process_state(comm) == 'Z'; }));
    const std::string restart = "Restart (QeLinkC -s=" + port_;
    if (!c.restarts) {
      EXPECT_EQ(comm_load(record_->flags) & kCommStopRequest, 0);
      EXPECT_EQ(slurp(log()).find(restart), std::string::npos);
      continue;
    }
    ASSERT_TRUE(logged(restart)) << slurp(log());
    std::vector<pid_t> next;
    ASSERT_TRUE(eventually([&] { return !(next = processes_with("-s=" + port_ + " ")).empty(); }));
    std::string expected = "-s=" + port_;
    for (const std::string& a : c.more) expected += " " + a;
    for (pid_t p : next) {
      std::string line = command_line(p);
      for (char& ch : line)
        if (ch == 0) ch = ' ';
      EXPECT_NE(line.find(expected), std::string::npos) << line;
    }
    // The successor's QeComm announces itself before both are ended.
    ASSERT_TRUE(eventually([&] {
      const int32_t now = comm_load(record_->comm_pid);
      return now > 0 && now != comm;
    }));
    for (pid_t p : next) ::kill(p, SIGKILL);
    for (pid_t p : processes_with("-fifo=QeComm." + port_ + " ")) ::kill(p, SIGKILL);
    ASSERT_TRUE(eventually([&] { return processes_with("-s=" + port_ + " ").empty(); }));
  }
}

}  // namespace
}  // namespace qe::link::test
