// A panel that has run for 60 days: the server and its client in a time
// namespace whose boot time lies 60 days back, where a 32-bit millisecond
// tick has wrapped. Skipped where no time namespace can be made.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "library/connection/connect.h"
#include "library/transport/transport.h"
#include "platform/clock.h"
#include "tests/server/server_support.h"

namespace {

using namespace std::chrono_literals;

constexpr int32_t kScreenSize = 62;
constexpr const char* kSixtyDays = "5184000";

bool registered(qe::test::AreaView& view, pid_t pid) {
  for (int32_t i = 1; i < view.tasks(); ++i)
    if (view.entry(i)->pid == pid && view.entry(i)->registration_tick != 0) return true;
  return false;
}

// Inside the namespace: a server, a client that connects, asks, stays through
// several supervision passes and leaves. Exit codes tell what went wrong.
QE_CHILD(uptime_session) {
  if (qe::platform::ticks_us() / 1000 <= UINT32_MAX) return 10;  // not 49.7 days past boot
  std::string display = qe::test::unique_display("up");
  qe::test::ServerGuard server(display);
  qe::test::AreaView view;
  if (!view.open(display)) return 11;
  setenv("QEDISPLAY", display.c_str(), 1);
  std::vector<char*> words{const_cast<char*>("uptime"), nullptr};
  if (qe_init_appl(1, words.data()) < 1) return 12;
  if (_qe_set_fkt(kScreenSize, 2, intptr_t{_qe_server_data(0)}, intptr_t{_qe_server_data(1)}) != 32) return 13;
  std::this_thread::sleep_for(500ms);  // five supervision passes
  if (!registered(view, getpid())) return 14;
  if (_qe_set_fkt(kScreenSize, 2, intptr_t{_qe_server_data(0)}, intptr_t{_qe_server_data(1)}) != 32) return 15;
  qe_deinit_appl();
  if (registered(view, getpid())) return 16;
  return 0;
}

// Runs `prefix` + this executable as child `name`; the exit code, -1 when it could not start.
int run_in(const std::vector<std::string>& prefix, const char* name) {
  std::vector<std::string> argv = prefix;
  argv.push_back(qe::test::self_exe());
  argv.push_back(std::string("--qe-child=") + name);
  return qe::test::run_capture(argv, {}, 20000).exit_code;
}

bool can_run(const std::vector<std::string>& prefix) {
  std::vector<std::string> argv = prefix;
  argv.push_back("/bin/true");
  return qe::test::run_capture(argv, {}, 5000).exit_code == 0;
}

TEST(Uptime, SixtyDaysAfterBootClientsConnectCallAndLeave) {
  std::vector<std::string> time_ns{"/usr/bin/unshare", "--time", "--boottime", kSixtyDays};
  std::vector<std::string> user_time_ns{"/usr/bin/unshare", "--user", "--map-root-user", "--time", "--boottime", kSixtyDays};
  std::vector<std::string> prefix;
  if (can_run(time_ns))
    prefix = time_ns;
  else if (can_run(user_time_ns))
    prefix = user_time_ns;
  else
    GTEST_SKIP() << "no time namespace can be made here";
  EXPECT_EQ(run_in(prefix, "uptime_session"), 0);
}

}  // namespace
