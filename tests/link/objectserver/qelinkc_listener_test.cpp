// QeLinkC's listener as a real process on its own port: the session it
// starts for each station, by port or by handing the socket over, the
// remote start, and requests it refuses.
#include "tests/link/objectserver/qelinkc_support.h"

namespace qe::link::test {
namespace {

constexpr long kListenerPort = 29124;

bool bindable(long port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

uint16_t swapped(uint16_t port) { return uint16_t(port >> 8 | port << 8); }

long local_port(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

class QeLinkCListener : public QeLinkCProgram {
 protected:
  void SetUp() override {
    QeLinkCProgram::SetUp();
    if (!bindable(kListenerPort)) GTEST_SKIP() << "port 29124 is taken on this machine";
  }
  void start_listener() {
    listener_ = start({});
    ASSERT_TRUE(logged("QeLinkC: Listening on port \"29124\""));
  }
  // The station's request to the listener; its socket.
  int ask(const Bytes& req, long from_port = 0) {
    int fd = -1;
    eventually([&] { return (fd = connect_to(kListenerPort, from_port)) >= 0; });
    if (fd >= 0) send_bytes(fd, req);
    return fd;
  }
  Bytes ask_station(uint32_t flags, const std::string& user = "u") {
    return request(flags, kStationVersion, user, "right", "", display_);
  }

  pid_t listener_ = -1;
};

TEST_F(QeLinkCListener, SessionByPortAnswersTheReconnection) {
  start_listener();
  const int fd = ask(ask_station(kReqNewNumbering));
  ASSERT_GE(fd, 0);
  const Bytes answer = receive(fd, 14);
  ASSERT_EQ(answer.size(), 14u);
  EXPECT_EQ(std::string(answer.begin(), answer.begin() + 2), "ok");
  EXPECT_EQ(at32(answer, 2), kStationVersion);
  const long port = at32(answer, 6);
  const long suggested = swapped(uint16_t(local_port(fd)));
  EXPECT_TRUE(port == suggested || (suggested < 1024 && port >= 29126) || port >= 29126) << port;
  EXPECT_TRUE(closed_by_peer(fd));
  ::close(fd);
  std::vector<pid_t> sessions;
  ASSERT_TRUE(eventually([&] { return !(sessions = processes_with("-port=" + std::to_string(port))).empty(); }));
  EXPECT_NE(command_line(sessions[0]).find(std::string("-display=") + display_ + ":"), std::string::npos);
  const int again = connect_when_ready(port);
  send_bytes(again, ask_station(kReqNewNumbering));
  const Bytes second = receive(again, 10);
  ASSERT_EQ(second.size(), 10u);
  EXPECT_EQ(std::string(second.begin(), second.begin() + 2), "ok");
  ::close(again);
}

TEST_F(QeLinkCListener, SessionTakesTheHandedOverSocketAndNoPassword) {
  start_listener();
  const int fd = ask(ask_station(kReqNewNumbering | kReqHandOver, "a b"));
  ASSERT_GE(fd, 0);
  const Bytes answer = receive(fd, 14);
  ASSERT_EQ(answer.size(), 14u);
  EXPECT_EQ(std::string(answer.begin(), answer.begin() + 2), "ok");
  EXPECT_EQ(at32(answer, 6), at32(answer, 10));  // the flags twice
  std::vector<pid_t> sessions;
  ASSERT_TRUE(eventually([&] { return !(sessions = processes_with("-port=3 -display=" + display_)).empty(); }));
  const std::string args = command_line(sessions[0]);
  EXPECT_NE(args.find(std::string("\0-u=a b\0", 8)), std::string::npos);
  EXPECT_NE(args.find("-socket="), std::string::npos);
  EXPECT_EQ(args.find("right"), std::string::npos);
  EXPECT_EQ(args.find("-login"), std::string::npos);
  // Only the session holds the connection: when it goes, the station sees the end.
  ::kill(sessions[0], SIGKILL);
  EXPECT_TRUE(closed_by_peer(fd));
  ::close(fd);
}

TEST_F(QeLinkCListener, HandOverWithoutAccountAsksForTheLogin) {
  start_listener();
  const int fd = ask(request(kReqNewNumbering | kReqHandOver, kStationVersion, "u", "wrong", "", display_));
  const Bytes answer = receive(fd, 14);
  ASSERT_EQ(answer.size(), 14u);
  EXPECT_EQ(std::string(answer.begin(), answer.begin() + 2), "ol");
  const std::string line = login_line("u", "right");
  send_bytes(fd, Bytes(line.begin(), line.end()));
  EXPECT_EQ(receive(fd, 2), (Bytes{'o', 'k'}));
  std::vector<pid_t> sessions = processes_with("-port=3 -display=" + display_);
  ASSERT_FALSE(sessions.empty());
  EXPECT_EQ(command_line(sessions[0]).find("wrong"), std::string::npos);
  ::close(fd);
}

TEST_F(QeLinkCListener, PeerPortBelow1024WhenExchangedGetsACountedPort) {
  start_listener();
  const bool free_first = bindable(29126);
  int fd = -1;
  long from = 0;
  for (long high = 0xc8; high < 0xf0 && fd < 0; ++high) {
    from = high << 8;
    if (bindable(from)) fd = ask(ask_station(kReqNewNumbering), from);
  }
  ASSERT_GE(fd, 0);
  ASSERT_LT(swapped(uint16_t(from)), 1024);
  const Bytes answer = receive(fd, 14);
  ASSERT_EQ(answer.size(), 14u);
  if (free_first) {
    EXPECT_EQ(at32(answer, 6), 29126u);
  } else {
    EXPECT_GT(at32(answer, 6), 29126u);
  }
  ::close(fd);
}

TEST_F(QeLinkCListener, GarbageIsDroppedAndTheNextStationServed) {
  start_listener();
  Bytes garbage(40);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 53 + 7);
  for (const Bytes& sent : {Bytes{}, Bytes{9, 9, 9}, garbage}) {
    int fd = -1;
    eventually([&] { return (fd = connect_to(kListenerPort)) >= 0; });
    ASSERT_GE(fd, 0);
    if (!sent.empty()) send_bytes(fd, sent);
    EXPECT_TRUE(closed_by_peer(fd));
    ::close(fd);
  }
  const int fd = ask(ask_station(kReqNewNumbering));
  EXPECT_EQ(receive(fd, 14).size(), 14u);
  ::close(fd);
  const std::string out = slurp(log());
  size_t attacks = 0;
  for (size_t at = out.find("Port attacked from \"127.0.0.1\""); at != std::string::npos;
       at = out.find("Port attacked from", at + 1))
    ++attacks;
  EXPECT_EQ(attacks, 3u) << out;
}

// The remote start runs the station program only for a listed peer.
TEST_F(QeLinkCListener, RemoteStartOnlyForListedPeers) {
  const std::string bin = dir_.file("bin");
  ::mkdir(bin.c_str(), 0700);
  const std::string stub = bin + "/QeLinkS";
  ASSERT_TRUE(qe::test::write_file(stub, "#!/bin/sh\nexec '" + qe::test::self_exe() + "' --qe-child=station_stub \"$@\"\n"));
  ::chmod(stub.c_str(), 0700);
  const std::string remote_log = dir_.file("remote.log");
  ::setenv("QE_TEST_REMOTE_LOG", remote_log.c_str(), 1);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (bin + ":" QE_BINARY_DIR "/bin:" + path).c_str(), 1);
  for (const bool listed : {false, true}) {
    write_accounts(listed ? "remote:127.0.0.1\n" : "");
    start_listener();
    const int fd = ask(ask_station(kReqNewNumbering | kReqRemoteStart));
    EXPECT_TRUE(closed_by_peer(fd));  // nothing is answered
    ::close(fd);
    if (listed) {
      ASSERT_TRUE(eventually([&] { return !slurp(remote_log).empty(); }));
      EXPECT_EQ(slurp(remote_log), std::string("QeLinkS -host=127.0.0.1 -display=") + display_ + "\n");
    } else {
      EXPECT_TRUE(logged("Remote start for \"127.0.0.1\" refused"));
      EXPECT_EQ(slurp(remote_log), "");
    }
    ::kill(listener_, SIGKILL);
    status_of(listener_);
  }
  ::setenv("PATH", path.c_str(), 1);
}

}  // namespace
}  // namespace qe::link::test
