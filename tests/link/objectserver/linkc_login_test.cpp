// Station logins against a QeLinkC session in a child process: the station
// side is this process, sending its real request and login lines.
#include <crypt.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "link/frames/link_log.h"
#include "link/objectserver/linkc_connect.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_login.h"
#include "link/station/links_connect.h"
#include "link/station/links_frames.h"
#include "tests/support/child.h"

namespace qe::link {
namespace {

constexpr int kSessionStarts = 0, kRefused = 1, kPasswordLogged = 2;

// A port session: reads the request from the inherited socket, answers and
// logs in; its exit code says whether the session would start.
QE_CHILD(linkc_session) {
  const int fd = std::atoi(argv[0]);
  link_keep_running(true);
  link_log_capture(true);
  linkc_settings().role = LinkcRole::kPortSession;
  linkc_settings().hosts_table_used = false;
  linkc_setup(fd, nullptr);
  ConnectRequest r;
  if (linkc_read_connect_request(fd, &r, "127.0.0.1") < 0) return kRefused;
  const bool start = linkc_answer_station(fd, r, 0);
  if (link_log_taken().find("right") != std::string::npos || link_log_taken().find("wrong") != std::string::npos)
    return kPasswordLogged;
  return start ? kSessionStarts : kRefused;
}

class Login : public ::testing::Test {
 protected:
  // One user directory for all: the library keeps the first it finds.
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/qe_login_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    ::setenv("USER_PATH", dir_.c_str(), 1);
  }
  static void TearDownTestSuite() {
    std::remove(linkc_access_file().c_str());
    ::rmdir(dir_.c_str());
  }
  void SetUp() override { write_accounts(0600); }
  void write_accounts(mode_t mode) {
    crypt_data data{};
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    ASSERT_NE(crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt), nullptr);
    const std::string hash = crypt_r("right", salt, &data);
    std::ofstream(linkc_access_file()) << "remote:10.0.0.1\naccount:u:" << hash << "\n";
    ::chmod(linkc_access_file().c_str(), mode);
  }

  // Starts the session, sends the request with `password`, reads the answer;
  // the station's socket.
  int connect(const char* password, ReplyResult* reply) {
    int fd[2];
    // Only the session's end goes to the child, so closing ours closes the link.
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd);
    ::fcntl(fd[1], F_SETFD, 0);
    child_ = test::spawn_child("linkc_session", {std::to_string(fd[1])});
    ::close(fd[1]);
    link_keep_running(true);
    links().shutting_down = false;
    links_setup(fd[0], fd[0], nullptr);
    links_connect() = LinksConnect{};
    links_connect().port_given = true;
    const std::string option = std::string("-password=") + password;
    const char* args[] = {"QeLinkS", "-user=u", option.c_str()};
    send_header(3, args);
    *reply = links_read_reply();
    return fd[0];
  }
  int session_end() { return test::exit_code(test::wait_child(child_, 20000)); }

  static inline std::string dir_;
  pid_t child_ = -1;
};

TEST_F(Login, MatchingRequestIsAnsweredOk) {
  ReplyResult reply;
  const int fd = connect("right", &reply);
  EXPECT_EQ(reply.outcome, ReplyOutcome::kAccepted);
  EXPECT_FALSE(links_connect().login_due);
  EXPECT_EQ(session_end(), kSessionStarts);
  ::close(fd);
}

TEST_F(Login, LoginLinesAfterAWrongPassword) {
  struct Case {
    const char* name;
    std::vector<std::string> passwords;  // sent in turn
    std::vector<int> answers;
    int end;
  } cases[] = {
      {"right at once", {"right"}, {1}, kSessionStarts},
      {"wrong then right", {"wrong", "right"}, {0, 1}, kSessionStarts},
      {"three refusals", {"wrong", "x", "y"}, {0, 0, 0}, kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReplyResult reply;
    const int fd = connect("wrong", &reply);
    ASSERT_EQ(reply.outcome, ReplyOutcome::kAccepted);
    EXPECT_TRUE(links_connect().login_due);
    for (size_t i = 0; i < c.passwords.size(); ++i) EXPECT_EQ(links_send_login("u", c.passwords[i]), c.answers[i]);
    EXPECT_EQ(session_end(), c.end);
    char byte;
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);  // the session closed the link
    ::close(fd);
  }
}

TEST_F(Login, KillOrAnOverlongLineEndsTheSession) {
  for (const std::string& line : {std::string("KILL"), "login:u," + std::string(290, 'x') + ";"}) {
    ReplyResult reply;
    const int fd = connect("wrong", &reply);
    ASSERT_TRUE(links_connect().login_due);
    ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    EXPECT_EQ(session_end(), kRefused);
    ::close(fd);
  }
}

TEST_F(Login, AccountFileReadableByOthersRefusesEveryStation) {
  write_accounts(0644);
  ReplyResult reply;
  const int fd = connect("right", &reply);
  EXPECT_TRUE(links_connect().login_due);
  EXPECT_EQ(links_send_login("u", "right"), 0);
  ::close(fd);
  EXPECT_EQ(session_end(), kRefused);
}

}  // namespace
}  // namespace qe::link
