// Session instances in this process: their argument vectors, programs and numbers.
#include "server/web/web_sessions.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "server/web/web_clients.h"
#include "server/web/web_state.h"
#include "tests/server/web/web_support.h"

namespace {

using qe::test::WebInstallation;

TEST(WebSessions, ArgumentsAndPrograms) {
  qe::web_state() = qe::WebState{};
  EXPECT_EQ(qe::session_arguments("DeDovu -m \"a b\"", 0x0100007F, 2),
            (std::vector<std::string>{"Sarvint9", "-httpdcmd", "-vga=1024x768", "-ram", "-host=127.0.0.1:2", "-e",
                                      "DeDovu", "-m", "a b"}));
  qe::web_state().white_list_file = "/etc/w.txt";
  EXPECT_EQ(qe::session_arguments("x", 0x0302000A, 30),
            (std::vector<std::string>{"Sarvint9", "-httpdcmd", "-vga=1024x768", "-ram", "-host=10.0.2.3:30",
                                      "-httpd_whitelist=/etc/w.txt", "-e", "x"}));
  // Bounds set for the listening server hold for its sessions.
  qe::web_state() = qe::WebState{};
  qe::web_state().idle_ms = 5000;
  qe::web_state().output_bound = 64 * 1024;
  EXPECT_EQ(qe::session_arguments("x", 0x0100007F, 0),
            (std::vector<std::string>{"Sarvint9", "-httpdcmd", "-vga=1024x768", "-ram", "-host=127.0.0.1:0",
                                      "-httpd_idle=5", "-httpd_output=64", "-e", "x"}));
  qe::web_state() = qe::WebState{};
  const std::pair<const char*, const char*> programs[] = {
      {"Desktop", "ZuDiveriz"}, {"desktop", "ZuDiveriz"}, {"xesktop -a", "ZuDiveriz"},
      {"esktop", "esktop"},     {"DeDovu", "DeDovu"},     {"D", "D"},
  };
  for (auto [in, out] : programs) EXPECT_EQ(qe::session_program(in), out) << in;
}


// Every number an address may hold is taken: the next session of that address
// is refused and nothing starts.
TEST(WebSessions, AllNumbersOfAnAddressTaken) {
  WebInstallation install;
  install.white_list("Asynchronous display: yes\nProgram: sleep\n");
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const uint32_t peer = 0x0100007F;
  for (int32_t n = 0; n <= 30; ++n)
    qe::web_sessions().push_back(qe::WebSession{getpid(), qe::platform::process_start_time(getpid()), peer, n});
  qe::web_state().peer_address = peer;
  qe::web_state().requested_program = "sleep 30";
  EXPECT_EQ(qe::httpd_start_session(pair[0]), -1);
  char buf[64];
  ssize_t n = recv(pair[1], buf, sizeof buf, 0);
  ASSERT_GT(n, 2);
  EXPECT_NE(std::string(buf + 2, static_cast<size_t>(n) - 2).find(" A=\"E2\"/>"), std::string::npos);
  qe::web_clients().clear();
  close(pair[0]);
  close(pair[1]);
  qe::web_sessions().clear();
}

}  // namespace
