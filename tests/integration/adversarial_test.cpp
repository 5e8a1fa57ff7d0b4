// Clients that damage the shared area, stop inside it or flood the server:
// whatever one of them does, the server stays up, serves a new well-behaved
// client and still ends on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/core/fifo.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"
#include "platform/message_port.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

namespace {

using namespace std::chrono_literals;
using qe::test::AreaView;
using qe::test::ServerGuard;

constexpr int32_t kScreenSize = 62;

using qe::test::file_exists;

using qe::test::connect_as;

// Stays connected until the file argv[0] appears.
QE_CHILD(adv_stayer) {
  if (connect_as("stayer") < 1) return 2;
  for (int i = 0; i < 3000 && !file_exists(argv[0]); ++i) std::this_thread::sleep_for(10ms);
  qe_deinit_appl();
  return 0;
}

// A well-behaved client: connects, asks one answered question, leaves.
QE_CHILD(adv_caller) {
  if (connect_as("caller") < 1) return 2;
  int32_t depth = _qe_set_fkt(kScreenSize, 2, intptr_t{_qe_server_data(0)}, intptr_t{_qe_server_data(1)});
  qe_deinit_appl();
  return depth == 32 ? 0 : 3;
}

// A well-behaved client that sends a bulk block first (a design of 200 kB
// that is no design: the server takes every chunk before it finds out).
QE_CHILD(adv_bulk_caller) {
  if (connect_as("bulk") < 1) return 2;
  qe_error_action(QE_ERROR_NOTE, nullptr);  // the junk fails to load; no box waits for an answer
  std::vector<char> junk(200000, 0);
  qe_rs_load_ext("junk", 0, QE_RS_LOAD_MEMORY, static_cast<int32_t>(junk.size()), 0, 0, 0, 0, 0, junk.data(),
                 nullptr, nullptr);
  int32_t depth = _qe_set_fkt(kScreenSize, 2, intptr_t{_qe_server_data(0)}, intptr_t{_qe_server_data(1)});
  qe_deinit_appl();
  return depth == 32 ? 0 : 3;
}

// Sends 64 MiB as the data of a memory load, thousands of chunks, and stops
// itself halfway: the second half cannot be read, and the first chunk taken
// from it stops the process while the server waits for that chunk.
QE_CHILD(adv_big_loader) {
  if (connect_as("loader") < 1) return 2;
  qe_error_action(QE_ERROR_NOTE, nullptr);
  const size_t size = size_t{64} << 20;
  void* junk = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (junk == MAP_FAILED || mprotect(static_cast<char*>(junk) + size / 2, size / 2, PROT_NONE) != 0) return 3;
  struct sigaction stop{};
  stop.sa_handler = [](int) {
    raise(SIGSTOP);
    _exit(4);
  };
  sigaction(SIGSEGV, &stop, nullptr);
  qe_rs_load_ext("junk", 0, QE_RS_LOAD_MEMORY, static_cast<int32_t>(size), 0, 0, 0, 0, 0, junk, nullptr, nullptr);
  return 5;
}

// Takes the display mutex and the request fifo's busy word, then stops itself
// inside: a client stopped with Ctrl-Z in the middle of handing over.
QE_CHILD(adv_stopped) {
  AreaView view;
  if (!view.open(argv[0])) return 2;
  auto* fifo = static_cast<qe_fifo_header*>(view.request_fifo());
  if (qe_sem_wait(&fifo->lock) <= 0) return 3;
  fifo->lock.owner = getpid();
  fifo->busy = 1;
  raise(SIGSTOP);
  return 0;
}

pid_t dead_pid() {
  pid_t p = qe::test::spawn_child("adv_none");
  qe::test::wait_child(p);
  return p;
}

QE_CHILD(adv_none) { return 0; }

struct Attack;
using Damage = std::function<void(Attack&)>;

// One server with one connected client, the damage done to it and what is
// left to clean up.
struct Attack {
  explicit Attack(const std::string& tag)
      : server(qe::test::unique_display(tag), {"-tasks=8"}) {
    EXPECT_TRUE(view.open(server.display()));
    setenv("QEDISPLAY", server.display().c_str(), 1);
    stayer = qe::test::spawn_child("adv_stayer", {leave});
    for (int i = 0; i < 500 && !registered(stayer); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(registered(stayer));
  }
  ~Attack() {
    flooding = false;
    if (flood.joinable()) flood.join();
    if (stopped > 0) {
      kill(stopped, SIGKILL);
      waitpid(stopped, nullptr, 0);
    }
    std::ofstream(leave) << "go";
    qe::test::wait_child(stayer, 5000);
    unsetenv("QEDISPLAY");
  }
  bool registered(pid_t pid) {
    for (int32_t i = 1; i < view.tasks(); ++i)
      if (view.entry(i)->pid == pid && view.entry(i)->registration_tick != 0) return true;
    return false;
  }
  int32_t index_of(pid_t pid) {
    for (int32_t i = 1; i < view.tasks(); ++i)
      if (view.entry(i)->pid == pid) return i;
    return -1;
  }
  qe_fifo_header* request_fifo() { return static_cast<qe_fifo_header*>(view.request_fifo()); }
  qe_fifo_header* new_task_fifo() { return static_cast<qe_fifo_header*>(view.new_task_fifo()); }

  ServerGuard server;
  AreaView view;
  qe::test::TempDir dir;
  std::string leave = dir.file("leave");
  pid_t stayer = -1;
  pid_t stopped = -1;
  std::atomic<bool> flooding{false};
  std::thread flood;
};

void header_words(Attack& a, int32_t v) {
  a.view.header()->max_tasks = v;
  a.view.header()->data_size = v;
  a.view.header()->event_size = v;
}

void busy_word(qe_fifo_header* f, int32_t owner) {
  f->lock.owner = owner;
  f->busy = 1;
}

struct Case {
  const char* name;
  Damage damage;
  const char* caller = "adv_caller";
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"header sizes 2^31-1", [](Attack& a) { header_words(a, INT32_MAX); }},
    {"header sizes 1000", [](Attack& a) { header_words(a, 1000); }},
    {"request fifo capacity and used huge",
     [](Attack& a) {
       a.request_fifo()->capacity = INT32_MAX;
       a.request_fifo()->used = INT32_MAX - 3;
     }},
    {"request fifo used negative", [](Attack& a) { a.request_fifo()->used = -8; }},
    {"request fifo full of garbage",
     [](Attack& a) {
       auto* data = reinterpret_cast<int32_t*>(reinterpret_cast<char*>(a.request_fifo()) + QE_FIFO_HEADER_SIZE);
       for (int32_t k = 0; k < a.view.tasks(); ++k) data[k] = 0x7fff0000 + k;
       a.request_fifo()->used = 4 * a.view.tasks();
     }},
    {"new-task fifo capacity and used huge",
     [](Attack& a) {
       a.new_task_fifo()->capacity = INT32_MAX;
       a.new_task_fifo()->used = 1 << 30;
     }},
    {"request fifo busy, owner 0", [](Attack& a) { busy_word(a.request_fifo(), 0); }},
    {"request fifo busy, owner 1", [](Attack& a) { busy_word(a.request_fifo(), 1); }},
    {"request fifo busy, owner the server", [](Attack& a) { busy_word(a.request_fifo(), a.view.server_pid()); }},
    {"new-task fifo busy, owner the server", [](Attack& a) { busy_word(a.new_task_fifo(), a.view.server_pid()); }},
    {"event status word stuck at 1", [](Attack& a) { *a.view.word(QE_OFS_EVENT_STATUS) = 1; }},
    {"a client's event fifo capacity and used huge",
     [](Attack& a) {
       auto* m = reinterpret_cast<task_module*>(a.view.module(a.index_of(a.stayer)));
       m->events.fifo.capacity = INT32_MAX;
       m->events.fifo.used = INT32_MAX;
     }},
    {"semaphore record cleared",
     [](Attack& a) {
       auto* sem = reinterpret_cast<int32_t*>(a.view.base() + QE_SERVER_SEMAPHORE_OFFSET);
       sem[0] = 0;
       sem[1] = 1;
     }},
    {"client stopped holding the mutex and the busy word",
     [](Attack& a) {
       a.stopped = qe::test::spawn_child("adv_stopped", {a.server.display()});
       int status = 0;
       ASSERT_EQ(waitpid(a.stopped, &status, WUNTRACED), a.stopped);
       ASSERT_TRUE(WIFSTOPPED(status));
     }},
    {"entry 0 names no process", [](Attack& a) { a.view.entry(0)->pid = dead_pid(); }},
    {"entry 0 without a name and the ready word cleared",
     [](Attack& a) {
       std::memset(a.view.entry(0)->name, 0, sizeof a.view.entry(0)->name);
       *a.view.word(QE_OFS_READY) = 0;
     }},
    {"common data size 2 during a bulk transfer",
     [](Attack& a) {
       a.flooding = true;
       a.flood = std::thread([&a] {
         while (a.flooding) __atomic_store_n(&a.view.header()->common_data_size, 2, __ATOMIC_RELAXED);
       });
     },
     "adv_bulk_caller"},
    {"the server's port flooded",
     [](Attack& a) {
       a.flooding = true;
       pid_t server = a.server.pid();
       a.flood = std::thread([&a, server] {
         qe::platform::Message m;
         m.message = 1025;
         m.lparam = 1;
         while (a.flooding) qe::platform::post_message(server, m);
       });
     }},
};

class Adversarial : public testing::TestWithParam<Case> {};

TEST_P(Adversarial, ServerSurvivesServesAndEndsOnSigterm) {
  Attack a("adv");
  ASSERT_TRUE(a.server.running());
  GetParam().damage(a);
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(a.server.running()) << a.server.output();

  auto t0 = std::chrono::steady_clock::now();
  pid_t caller = qe::test::spawn_child(GetParam().caller);
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(caller, 5000)), 0) << a.server.output();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
  EXPECT_TRUE(a.server.running());
  // Nobody was ended on the strength of a word in the table.
  EXPECT_EQ(kill(a.stayer, 0), 0);

  a.flooding = false;
  if (a.flood.joinable()) a.flood.join();
  kill(a.server.pid(), SIGTERM);
  int ended = qe::test::wait_child(a.server.pid(), 5000);
  EXPECT_NE(ended, -1) << "the server did not end on SIGTERM within 5 s";
}

// Asks answered questions until the program ends.
QE_CHILD(adv_asker) {
  if (connect_as("asker") < 1) return 2;
  for (;;) _qe_set_fkt(kScreenSize, 2, intptr_t{_qe_server_data(0)}, intptr_t{_qe_server_data(1)});
}

// A client waiting for an answer whose server dies ends with 257 (1 on
// Linux) within moments, not after its timer or for good.
TEST(ServerDeath, AWaitingClientEndsSoonWith257) {
  Attack a("death");
  pid_t asker = qe::test::spawn_child("adv_asker");
  for (int i = 0; i < 1000 && !a.registered(asker); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(a.registered(asker));  // connected and asking
  kill(a.server.pid(), SIGSTOP);
  std::this_thread::sleep_for(100ms);  // now waiting for an answer that does not come
  auto t0 = std::chrono::steady_clock::now();
  kill(a.server.pid(), SIGKILL);
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(asker, 5000)), 257 & 0xff);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1000ms);
  qe::test::wait_child(a.server.pid(), 5000);
}

// Repairs are for damage only: an area that nobody damaged is left alone.
TEST(Repairs, AnUndamagedAreaNeedsNone) {
  Attack a("sound");
  pid_t caller = qe::test::spawn_child("adv_caller");
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(caller, 5000)), 0);
  std::this_thread::sleep_for(300ms);  // three supervision passes
  EXPECT_EQ(a.server.output().find("repaired"), std::string::npos) << a.server.output();
}

// The server waits for the next chunk of a client that stopped in the middle
// of a bulk transfer: SIGTERM ends it all the same, well before that wait is over.
TEST(Sigterm, EndsAServerStuckInABulkTransfer) {
  Attack a("stuck");
  qe::test::TempDir dir;
  pid_t loader = qe::test::spawn_child("adv_big_loader");
  siginfo_t info{};
  for (int i = 0; i < 6000 && info.si_pid != loader; ++i) {
    ASSERT_EQ(waitid(P_PID, id_t(loader), &info, WSTOPPED | WEXITED | WNOHANG | WNOWAIT), 0);
    if (info.si_pid != loader) std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(info.si_code, CLD_STOPPED) << "the loader ended with " << info.si_status;
  const int32_t index = a.index_of(loader);
  ASSERT_GT(index, 0);
  ASSERT_EQ(__atomic_load_n(&a.view.busy()[index], __ATOMIC_ACQUIRE), 3) << "in the bulk transfer";
  auto t0 = std::chrono::steady_clock::now();
  kill(a.server.pid(), SIGTERM);
  EXPECT_NE(qe::test::wait_child(a.server.pid(), 10000), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 4500ms);
  kill(loader, SIGKILL);
  qe::test::wait_child(loader, 5000);
}

INSTANTIATE_TEST_SUITE_P(Damage, Adversarial, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

}  // namespace
