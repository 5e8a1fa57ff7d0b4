// A client that writes a process id into another task's entry of the shared
// table: the server judges its tasks by what it saw at their registration, so
// it stays up, keeps the live task, serves others and still removes a task
// whose process really ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "library/connection/connect.h"
#include "library/transport/transport.h"

namespace {

using namespace std::chrono_literals;
using qe::test::AreaView;
using qe::test::ServerGuard;

constexpr int32_t kScreenSize = 62;

using qe::test::file_exists;

using qe::test::connect_as;

bool eventually(const std::function<bool()>& done, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// Connects as argv[0] and stays until the file argv[1] appears.
QE_CHILD(entry_stayer) {
  if (connect_as(argv[0]) < 1) return 2;
  for (int i = 0; i < 6000 && !file_exists(argv[1]); ++i) std::this_thread::sleep_for(10ms);
  qe_deinit_appl();
  return 0;
}

// Connects, asks one answered question and leaves.
QE_CHILD(entry_caller) {
  if (connect_as("caller") < 1) return 2;
  int32_t depth = _qe_set_fkt(kScreenSize, 2, intptr_t{_qe_server_data(0)}, intptr_t{_qe_server_data(1)});
  qe_deinit_appl();
  return depth == 32 ? 0 : 3;
}

QE_CHILD(entry_none) { return 0; }

pid_t dead_pid() {
  pid_t p = qe::test::spawn_child("entry_none");
  qe::test::wait_child(p);
  return p;
}

// A server with three clients: one that stays throughout, the victim whose
// entry is damaged, and one that is killed to see a supervision pass go by.
struct Session {
  explicit Session(const std::string& tag) : server(qe::test::unique_display(tag), {"-tasks=8"}) {
    EXPECT_TRUE(view.open(server.display()));
    setenv("QEDISPLAY", server.display().c_str(), 1);
    keeper = start("keeper");
    victim = start("victim");
    sentinel = start("sentinel");
  }
  ~Session() {
    std::ofstream(leave) << "go";
    for (pid_t p : {keeper, victim, sentinel})
      if (p > 0) qe::test::wait_child(p, 5000);
    unsetenv("QEDISPLAY");
  }
  pid_t start(const char* name) {
    pid_t p = qe::test::spawn_child("entry_stayer", {name, leave});
    EXPECT_TRUE(view.wait_for_task(p)) << name;
    return p;
  }
  int32_t index_of(pid_t pid) const {
    for (int32_t i = 1; i < view.tasks(); ++i)
      if (view.entry(i)->pid == pid && view.entry(i)->registration_tick != 0) return i;
    return -1;
  }
  bool removed(int32_t index) const {
    return __atomic_load_n(&view.entry(index)->registration_tick, __ATOMIC_ACQUIRE) == 0;
  }
  // Kills `pid` and waits until supervision has taken its task out.
  bool kill_and_see_removed(pid_t& pid, int32_t index) {
    ::kill(pid, SIGKILL);
    qe::test::wait_child(pid, 5000);
    pid = -1;
    return eventually([&] { return removed(index) || !server.running(); }) && server.running();
  }

  ServerGuard server;
  AreaView view;
  qe::test::TempDir dir;
  std::string leave = dir.file("leave");
  pid_t keeper = -1, victim = -1, sentinel = -1;
};

struct Case {
  const char* name;
  std::function<int32_t(const Session&)> pid;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"the server's", [](const Session& s) { return int32_t(s.server.pid()); }},
    {"the writer's own", [](const Session&) { return int32_t(getpid()); }},
    {"a dead process's", [](const Session&) { return int32_t(dead_pid()); }},
    {"a random value", [](const Session&) { return int32_t(0x6b8b4567); }},
};

class DamagedEntry : public testing::TestWithParam<Case> {};

TEST_P(DamagedEntry, OnlyDeadTasksGoAndTheServerServesOn) {
  Session s("dte");
  const int32_t victim = s.index_of(s.victim), sentinel = s.index_of(s.sentinel);
  ASSERT_GT(victim, 0);
  ASSERT_GT(sentinel, 0);

  __atomic_store_n(&s.view.entry(victim)->pid, GetParam().pid(s), __ATOMIC_RELEASE);
  // A pass that removes the killed sentinel has looked at the damaged entry too.
  ASSERT_TRUE(s.kill_and_see_removed(s.sentinel, sentinel)) << s.server.output();
  EXPECT_FALSE(s.removed(victim)) << "a live task was taken for dead";
  EXPECT_EQ(::kill(s.victim, 0), 0);

  pid_t caller = qe::test::spawn_child("entry_caller");
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(caller, 10000)), 0) << s.server.output();
  ASSERT_TRUE(s.server.running()) << s.server.output();
  EXPECT_FALSE(s.removed(victim));

  // The damaged task's process really ends: it goes all the same.
  EXPECT_TRUE(s.kill_and_see_removed(s.victim, victim)) << s.server.output();
  EXPECT_EQ(::kill(s.keeper, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(PidWritten, DamagedEntry, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

}  // namespace
