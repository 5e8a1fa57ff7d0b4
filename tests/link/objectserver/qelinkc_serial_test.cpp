// QeLinkC as a serial session, a real process on the memory of its port: the
// test plays the station through the two fifos, QeComm is the test
// installation's stand-in on a script.
#include <gtest/gtest.h>

#include <filesystem>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "link/serial/comm_memory.h"
#include "tests/link/objectserver/qelinkc_support.h"
#include "tests/link/serial/comm_standin.h"
#include "tests/server/server_support.h"

QE_CHILD(qecomm) { return qe::link::test::run_comm_standin(argc, argv); }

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

class QeLinkCSerial : public QeLinkCProgram {
 protected:
  void SetUp() override {
    QeLinkCProgram::SetUp();
    ASSERT_EQ(InitAppl(), 1);
    port_ = "ser" + std::to_string(getpid()) + "n" + std::to_string(count_);
    bin_ = dir_.file("BIN");
    ASSERT_TRUE(install_comm_standin(bin_));
    path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (bin_ + ":" + path_).c_str(), 1);
    comm_log_ = dir_.file("comm.log");
    ::setenv("QE_TEST_COMM_LOG", comm_log_.c_str(), 1);
  }
  void TearDown() override {
    for (const std::string& word : {"-s=" + port_, "-fifo=QeComm." + port_})
      for (pid_t pid : processes_with(word)) ::kill(pid, SIGKILL);
    if (record_) {
      char name[QE_MODULE_NAME_MAX + 1];
      if (comm_memory_name(port_.c_str(), name, sizeof name)) qe_free_shared_memory(name);
    }
    ::setenv("PATH", path_.c_str(), 1);
    ::unsetenv("QE_TEST_COMM_SCRIPT");
    ::unsetenv("QE_TEST_COMM_LOG");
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
  pid_t start_session(const std::string& script, std::vector<std::string> more = {"-e", "true"}) {
    ::setenv("QE_TEST_COMM_SCRIPT", script.c_str(), 1);
    std::vector<std::string> args{"-s=" + port_};
    args.insert(args.end(), more.begin(), more.end());
    const pid_t pid = start(args);
    // QeComm has written its pid once the memory is in place.
    EXPECT_TRUE(eventually([&] {
      if (!record_) record_ = comm_memory_attach(port_.c_str());
      return record_ && comm_load(record_->comm_pid) > 0;
    })) << slurp(log());
    // The station speaks once the session waits for it.
    AreaView area;
    EXPECT_TRUE(eventually([&] { return area.open(port_, 100) && text16(area.entry(0), 128) == "waiting " + port_; }))
        << slurp(log());
    return pid;
  }
  void station_says(const Bytes& b) {
    ASSERT_EQ(fifo_write_bounded(comm_fifo1(record_), kCommFifo1Capacity, b.data(), long(b.size())), long(b.size()));
  }
  // n bytes from fifo 2 (what came within the safety net).
  Bytes station_hears(size_t n) {
    Bytes got;
    eventually([&] {
      uint8_t b[4096];
      const long k = fifo_read_bounded(comm_fifo2(record_), kCommFifo2Capacity, b, long(std::min(sizeof b, n - got.size())));
      if (k > 0) got.insert(got.end(), b, b + k);
      return got.size() >= n;
    });
    return got;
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
      if (fifo_used_bounded(comm_fifo2(record_), kCommFifo2Capacity) < 16) return false;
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

  std::string port_, bin_, path_, comm_log_;
  CommLinkRecord* record_ = nullptr;
};

// The account setting and the login guard a serial line as they guard TCP,
// and a remote start from a line starts nothing.
TEST_F(QeLinkCSerial, AccountsLoginAndRemoteStartOverTheLine) {
  write_port_accounts(false);
  const pid_t pid = start_session("connect|idle");
  ASSERT_TRUE(logged("DISPLAY=" + port_));

  // Flag 0x20: no answer, and the next request is read.
  station_says(serial_request(kReqNewNumbering | kReqRemoteStart));
  ASSERT_TRUE(logged("Remote start over \"" + port_ + "\" refused")) << slurp(log());
  EXPECT_EQ(fifo_used_bounded(comm_fifo2(record_), kCommFifo2Capacity), 0);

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
  start_session("connect|idle");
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
// once, and no farewell is written behind the frame that waits.
TEST_F(QeLinkCSerial, QeCommGoneWhileOutputWaits) {
  write_port_accounts(true);
  const pid_t pid = start_session("connect|idle");
  ASSERT_EQ(accepted_station().size(), 10u);
  ASSERT_TRUE(eventually([&] { return fifo_used_bounded(comm_fifo2(record_), kCommFifo2Capacity) >= 16; }));
  const long waiting = fifo_used_bounded(comm_fifo2(record_), kCommFifo2Capacity);
  // The answer lets the probe go on: its next frame waits behind the first.
  station_says(kProbeAnswer);
  ::kill(comm_load(record_->comm_pid), SIGKILL);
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
    const pid_t pid = start_session("connect|idle");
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
  const pid_t pid = start_session("connect|idle");
  ASSERT_EQ(accepted_station().size(), 10u);
  station_says({'0', '0', '0'});
  EXPECT_EQ(status_of(pid), 1);
  EXPECT_NE(slurp(log()).find("assume lost bytes"), std::string::npos) << slurp(log());
  EXPECT_NE(slurp(log()).find("connection shutdown (0xd)"), std::string::npos) << slurp(log());
}

// The end of a session stops QeComm through the record; a session for one
// "-e" command ends there, every other starts again with its arguments.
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
    std::filesystem::remove(comm_log_);
    std::filesystem::remove(log());
    const pid_t pid = start_session("connect|idle", c.more);
    ASSERT_EQ(accepted_station().size(), 10u) << slurp(log()) << slurp(comm_log_);
    // The probe taken, fifo 2 has room for the farewell.
    ASSERT_EQ(station_hears(16).size(), 16u);
    station_says(Bytes(kKillMarker16, kKillMarker16 + 16));
    EXPECT_EQ(status_of(pid), 0) << slurp(log());
    EXPECT_EQ(count_lines(comm_log_, "stop"), 1) << slurp(comm_log_);
    const std::string restart = "Restart (QeLinkC -s=" + port_;
    if (!c.restarts) {
      EXPECT_EQ(comm_load(record_->flags) & kCommStopRequest, 0);
      EXPECT_EQ(slurp(log()).find(restart), std::string::npos);
      continue;
    }
    ASSERT_TRUE(logged(restart)) << slurp(log());
    std::vector<pid_t> next;
    ASSERT_TRUE(eventually([&] { return !(next = processes_with("-s=" + port_)).empty(); }));
    std::string expected = "-s=" + port_;
    for (const std::string& a : c.more) expected += " " + a;
    for (pid_t p : next) {
      std::string line = command_line(p);
      for (char& ch : line)
        if (ch == 0) ch = ' ';
      EXPECT_NE(line.find(expected), std::string::npos) << line;
    }
    // The successor's QeComm announces itself before both are ended.
    ASSERT_TRUE(eventually([&] { return count_lines(comm_log_, "start") == 2; }));
    for (pid_t p : next) ::kill(p, SIGKILL);
    for (pid_t p : processes_with("-fifo=QeComm." + port_)) ::kill(p, SIGKILL);
    ASSERT_TRUE(eventually([&] { return processes_with("-s=" + port_).empty(); }));
  }
}

}  // namespace
}  // namespace qe::link::test
