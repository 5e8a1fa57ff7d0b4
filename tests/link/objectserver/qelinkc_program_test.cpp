// The QeLinkC program as real processes: its usage text, and port sessions
// with their set-up and their end.
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/transport/api_area.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_frames.h"
#include "platform/shm.h"
#include "tests/link/objectserver/qelinkc_support.h"

namespace qe::link::test {
namespace {

// A client of the session's display: keeps entry 0 and the host table as it
// finds them in files of the folder argv[0], then stays until it is ended.
QE_CHILD(linkc_display_client) {
  const std::string dir = argv[0];
  std::vector<char*> words{const_cast<char*>("idleclient"), nullptr};
  if (qe_init_appl(1, words.data()) < 1) return 2;
  const auto* e = reinterpret_cast<const uint8_t*>(&qe_get_task_table()[0]);
  qe::test::write_file(dir + "/entry0", std::vector<unsigned char>(e, e + sizeof(task_entry)));
  const auto* hosts = static_cast<const char*>(qe_shared_memory_open("QeHosts"));
  qe::test::write_file(dir + "/hosts", hosts ? std::string(hosts, strnlen(hosts, 4096)) : std::string());
  qe::test::write_file(dir + "/pid", std::to_string(getpid()));
  for (;;) ::pause();
}

std::string text16(const Bytes& b, size_t at, size_t units) {
  std::string s;
  for (size_t i = 0; i < units && b[at + 2 * i]; ++i) s += char(b[at + 2 * i]);
  return s;
}
int16_t word16(const Bytes& b, size_t at) { return int16_t(b[at] | b[at + 1] << 8); }

bool gone(pid_t pid) { return ::kill(pid, 0) != 0 || slurp("/proc/" + std::to_string(pid) + "/stat").find(") Z") != std::string::npos; }

TEST_F(QeLinkCProgram, UsagePrintsBannerAndOptionsAndEndsWithOne) {
  const pid_t pid = start({"-?"});
  EXPECT_EQ(status_of(pid), 1);
  const std::string out = slurp(log());
  EXPECT_EQ(out, linkc_banner() + linkc_usage());
  for (const char* line : {"QeLinkC (Object Server)\n", "\nVersion 7.4.06 Rev 45, ",
                           "Function: display redirection and remote file access (Server)\nOptions:\n-debug",
                           "\n-debug                  protocol client commands to stdout",
                           "\n-events=<max. entries>  \n",
                           "\n                        all following args will be used as command string",
                           "\n\nOptions for serial connections:\n-baud=[baudrate]        default is 38400",
                           "\n-mi                     modem: default initialization command \"ATM1X1E0&T0S0=1\"",
                           "\n-mi=[init string]       modem: user defined initializationi command",
                           "\n-s=[serial port]        \n-rd                     load resources always from disk\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
  // A session prints no banner.
  const pid_t session = start({"-port=" + std::to_string(free_port()), "-?"});
  EXPECT_EQ(status_of(session), 1);
  EXPECT_EQ(slurp(log()), linkc_usage());
}

TEST(QeLinkCLogLines, SessionLogText) {
  EXPECT_EQ(linkc_session_log_text(1, 2024, 3, 5, 7, 9), "logged in at 2024/03/05 07:09");
  EXPECT_EQ(linkc_session_log_text(0, 2026, 12, 31, 23, 59), "logged out at 2026/12/31 23:59");
}

// A port session answers in 10 bytes, publishes the link in entry 0 and
// starts its "-e" client; when its station goes, the client is ended, the
// host line and the area go, and the status says the link broke.
TEST_F(QeLinkCProgram, PortSessionPublishesTheLinkAndEndsWithItsStation) {
  const struct {
    uint32_t version;
    int16_t kept;
    bool logged;
  } cases[] = {{8000, 7406, true}, {7302, 7302, true}, {kStationVersion, 7406, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    SetUp();
    const long port = free_port();
    const std::string client = qe::test::self_exe() + " --qe-child=linkc_display_client " + dir_.path();
    const pid_t pid = start({"-port=" + std::to_string(port), "-display=" + display_, "-e",
                             qe::test::self_exe(), "--qe-child=linkc_display_client", dir_.path()});
    const int fd = connect_when_ready(port);
    ASSERT_GE(fd, 0);
    send_bytes(fd, request(kReqNewNumbering | (3u << 20) | (2u << 24), c.version));
    const Bytes answer = receive(fd, 10);
    ASSERT_EQ(answer.size(), 10u);
    EXPECT_EQ(std::string(answer.begin(), answer.begin() + 2), "ok");
    EXPECT_EQ(at32(answer, 2), kStationVersion);
    ASSERT_TRUE(answer_probe(fd, log()));
    EXPECT_TRUE(logged("QeLinkC(" + std::to_string(pid) + "): Logged in at "));
    EXPECT_TRUE(logged("Starting \"" + client + "\""));
    ASSERT_TRUE(eventually([&] { return !slurp(dir_.file("pid")).empty(); }));
    const pid_t client_pid = std::atoi(slurp(dir_.file("pid")).c_str());
    const Bytes e = qe::test::read_file(dir_.file("entry0"));
    ASSERT_EQ(e.size(), sizeof(task_entry));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.data()) + 64),
              "Version 7406, Nov  3 2022, 16:28:40\n");
    EXPECT_EQ(word16(e, 120), 1);
    EXPECT_EQ(word16(e, 124), 3);
    EXPECT_EQ(word16(e, 126), 2);
    EXPECT_EQ(text16(e, 128, 64), "connected");
    EXPECT_EQ(Bytes(e.begin() + 316, e.begin() + 320), (Bytes{127, 0, 0, 1}));
    EXPECT_EQ(word16(e, 400), c.kept);
    EXPECT_EQ(slurp(log()).find("Display version: ") != std::string::npos, c.logged);
    EXPECT_NE(slurp(dir_.file("hosts")).find("127.0.0.1 " + display_), std::string::npos);

    ::close(fd);
    EXPECT_EQ(status_of(pid), 1);
    const std::string out = slurp(log());
    // Closed or reset, the link's end is logged with its reason.
    EXPECT_NE(out.find("connection shutdown (0x"), std::string::npos) << out;
    EXPECT_NE(out.find("Process 'idleclient'  ID=" + std::to_string(client_pid) + " will be terminated !"),
              std::string::npos) << out;
    EXPECT_NE(out.find("Logged out at "), std::string::npos) << out;
    EXPECT_NE(out.find(std::string(60, '*')), std::string::npos);
    EXPECT_TRUE(eventually([&] { return gone(client_pid); }));
    EXPECT_FALSE(qe::test::read_file(qe::platform::shm_object_name("qeapi." + display_)).size() > 0);
    const auto* hosts = static_cast<const char*>(qe_shared_memory_open("QeHosts"));
    if (hosts) {
      EXPECT_EQ(std::string(hosts, strnlen(hosts, 4096)).find(" " + display_), std::string::npos);
    }
    qe_shared_memory_close("QeHosts");
    std::remove(dir_.file("pid").c_str());
  }
}

TEST_F(QeLinkCProgram, KillMarkerEndsTheSessionWithAFarewellAndStatusZero) {
  const long port = free_port();
  const pid_t pid = start({"-port=" + std::to_string(port), "-display=" + display_});
  const int fd = connect_when_ready(port);
  ASSERT_GE(fd, 0);
  send_bytes(fd, request(kReqNewNumbering));
  ASSERT_EQ(receive(fd, 10).size(), 10u);
  ASSERT_TRUE(logged("Logged in at "));
  const std::string marker = "KILLKILLKILLKILL";
  send_bytes(fd, Bytes(marker.begin(), marker.end()));
  const Bytes rest = receive_all(fd);
  EXPECT_TRUE(contains(rest, Bytes{217, 0, 0, 0}));
  EXPECT_EQ(status_of(pid), 0);
  EXPECT_NE(slurp(log()).find("connection shutdown (0x202)"), std::string::npos);
  ::close(fd);
}

TEST_F(QeLinkCProgram, RefusedRequestsAreLoggedAndTheNextStationServed) {
  const long port = free_port();
  const pid_t pid = start({"-port=" + std::to_string(port), "-display=" + display_});
  Bytes garbage(40);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
  for (const Bytes& sent : {Bytes{}, Bytes{1, 2, 3}, garbage}) {
    const int fd = connect_when_ready(port);
    ASSERT_GE(fd, 0);
    if (!sent.empty()) send_bytes(fd, sent);
    EXPECT_TRUE(receive_all(fd).empty());  // dropped without an answer
    ::close(fd);
  }
  const std::string out = slurp(log());
  size_t attacks = 0;
  for (size_t at = out.find("Port attacked from \"127.0.0.1\""); at != std::string::npos;
       at = out.find("Port attacked from", at + 1))
    ++attacks;
  EXPECT_EQ(attacks, 3u) << out;
  const int fd = connect_when_ready(port);
  send_bytes(fd, request(kReqNewNumbering));
  EXPECT_EQ(receive(fd, 10).size(), 10u);
  ::close(fd);
  EXPECT_EQ(status_of(pid), 1);
}

TEST_F(QeLinkCProgram, RefusedLoginsLeaveThePortSessionAccepting) {
  const long port = free_port();
  const pid_t pid = start({"-port=" + std::to_string(port), "-display=" + display_});
  const int fd = connect_when_ready(port);
  send_bytes(fd, request(kReqNewNumbering, kStationVersion, "u", "wrong"));
  const Bytes answer = receive(fd, 10);
  ASSERT_EQ(answer.size(), 10u);
  EXPECT_EQ(std::string(answer.begin(), answer.begin() + 2), "ol");
  for (int k = 0; k < 3; ++k) {
    const std::string line = login_line("u", "wrong");
    send_bytes(fd, Bytes(line.begin(), line.end()));
    EXPECT_EQ(receive(fd, 2), (Bytes{'o', 'l'}));
  }
  EXPECT_TRUE(receive_all(fd).empty());
  ::close(fd);
  const int next = connect_when_ready(port);
  send_bytes(next, request(kReqNewNumbering));
  const Bytes ok = receive(next, 10);
  ASSERT_EQ(ok.size(), 10u);
  EXPECT_EQ(std::string(ok.begin(), ok.begin() + 2), "ok");
  ::close(next);
  EXPECT_EQ(status_of(pid), 1);
}

TEST_F(QeLinkCProgram, KillSignalAsMessageEndsTheSessionWithOne) {
  const long port = free_port();
  const pid_t pid = start({"-port=" + std::to_string(port), "-display=" + display_});
  const int fd = connect_when_ready(port);
  send_bytes(fd, request(kReqNewNumbering));
  ASSERT_EQ(receive(fd, 10).size(), 10u);
  ASSERT_TRUE(logged("Logged in at "));
  ASSERT_TRUE(answer_probe(fd, log()));
  ASSERT_EQ(qe_dll_post_message(pid, 1025, int32_t(getpid()), 257), 1);
  EXPECT_EQ(status_of(pid), 1);
  ::close(fd);
}

// The wait returns with something to do: link input or a client's wake-up.
TEST(QeLinkCWait, LinkInputAndWakeUpsEndTheWait) {
  int fd[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd), 0);
  link_keep_running(true);
  linkc_setup(fd[0], nullptr);
  EXPECT_EQ(linkc_message_loop(int32_t(0x80000005)), 0);
  ASSERT_EQ(::write(fd[1], "0", 1), 1);
  EXPECT_EQ(linkc_message_loop(20), 1);
  char c;
  ASSERT_EQ(::read(fd[0], &c, 1), 1);
  EXPECT_EQ(qe_dll_post_message(getpid(), 1025, 0, 1), 1);
  // The wake-up may arrive a moment later; the wait reports it when it does.
  EXPECT_TRUE(eventually([] { return linkc_message_loop(20) == 1; }));
  EXPECT_EQ(linkc_message_loop(0), 0);
  ::close(fd[0]);
  ::close(fd[1]);
}

// Thirty seconds without a byte either way end a network session.
TEST_F(QeLinkCProgram, SilentStationEndsTheSession) {
  const long port = free_port();
  const pid_t pid = start({"-port=" + std::to_string(port), "-display=" + display_});
  const int fd = connect_when_ready(port);
  send_bytes(fd, request(kReqNewNumbering));
  ASSERT_EQ(receive(fd, 10).size(), 10u);
  const int status = qe::test::wait_child(pid, 30000 + 60000);
  std::erase(started_, pid);
  EXPECT_EQ(qe::test::exit_code(status), 1);
  EXPECT_NE(slurp(log()).find("connection shutdown (0x9)"), std::string::npos);
  ::close(fd);
}

}  // namespace
}  // namespace qe::link::test
