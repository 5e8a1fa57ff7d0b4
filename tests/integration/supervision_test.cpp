// Supervision, shutdown, program starts through the server, error actions and
// the exception report: real servers with clients built on the library.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/connection/last_error.h"
#include "library/core/programs.h"
#include "library/events/events.h"
#include "library/transport/transport.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using qe::test::AreaView;
using qe::test::TempDir;

constexpr int32_t kScreenSize = 62;

// A server of its own display that may end by itself: it is killed at the end
// only while it has not been reaped.
class Server {
 public:
  Server(const std::string& tag, std::vector<std::string> args = {},
         std::vector<std::pair<std::string, std::string>> env = {})
      : display_(qe::test::unique_display(tag)), log_("/tmp/qe_server_" + display_ + ".txt") {
    std::vector<std::string> argv{qe::test::server_binary(), "-noinfo"};
    argv.insert(argv.end(), args.begin(), args.end());
    env.emplace_back("QEDISPLAY", display_);
    pid_ = qe::test::start_process(argv, env, log_);
  }
  ~Server() {
    if (pid_ > 0 && status_ == kRunning) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    qe_set_displayname(display_.c_str());
    qe_free_shared_memory("qeapi");
    std::remove(log_.c_str());
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Exit code once the server ended within `ms`; -2000 (and killed) when it did not.
  int wait_end(int ms) {
    if (status_ == kRunning) status_ = qe::test::exit_code(qe::test::wait_child(pid_, ms));
    return status_;
  }
  bool running() const { return status_ == kRunning && waitpid(pid_, nullptr, WNOHANG) == 0; }
  bool area_gone() const {
    qe_set_displayname(display_.c_str());
    void* area = qe_shared_memory_open("qeapi");
    if (area) qe_shared_memory_close("qeapi");
    return area == nullptr;
  }
  std::string output() const { return qe::test::slurp(log_); }
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  static constexpr int kRunning = -5000;
  std::string display_;
  std::string log_;
  pid_t pid_ = -1;
  int status_ = kRunning;
};

bool eventually(const std::function<bool()>& done, int ms = 5000) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

using qe::test::file_exists;

int32_t entry_of(AreaView& view, pid_t pid) {
  for (int32_t i = 1; i < view.tasks(); ++i)
    if (view.entry(i)->pid == pid && view.entry(i)->registration_tick != 0) return i;
  return -1;
}

using qe::test::connect_as;

// Connects as argv[0] and stays until the file argv[1] appears.
QE_CHILD(stayer) {
  if (connect_as(argv[0]) < 1) return 2;
  for (int i = 0; i < 3000 && !file_exists(argv[1]); ++i) std::this_thread::sleep_for(10ms);
  qe_deinit_appl();
  return 0;
}

// Connects as argv[0] and leaves at once.
QE_CHILD(leaver) {
  if (connect_as(argv[0]) < 1) return 2;
  qe_deinit_appl();
  return 0;
}

struct Session {
  explicit Session(Server& s) : server(s) {
    EXPECT_TRUE(view.open(server.display()));
    setenv("QEDISPLAY", server.display().c_str(), 1);
  }
  ~Session() {
    write_file(leave, "go");
    for (pid_t p : clients) qe::test::wait_child(p, 5000);
    unsetenv("QEDISPLAY");
  }
  static void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  pid_t start(const std::string& child, const std::string& name) {
    pid_t p = qe::test::spawn_child(child, {name, leave});
    clients.push_back(p);
    return p;
  }
  pid_t start_registered(const std::string& name) {
    pid_t p = start("stayer", name);
    EXPECT_TRUE(eventually([&] { return entry_of(view, p) > 0; })) << name;
    return p;
  }

  Server& server;
  AreaView view;
  TempDir dir;
  std::string leave = dir.file("leave");
  std::vector<pid_t> clients;
};

TEST(Supervision, KilledClientIsRemovedAndTheLastEndsTheServer) {
  Server server("sk");
  Session s(server);
  pid_t first = s.start_registered("victim");
  pid_t second = s.start_registered("survivor");
  int32_t index = entry_of(s.view, first);
  ASSERT_GT(index, 0);

  ::kill(first, SIGKILL);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(eventually([&] { return s.view.entry(index)->pid == -1; }, 3000));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1000ms);  // a pass every 100 ms
  EXPECT_NE(server.output().find("victim is terminated\n"), std::string::npos) << server.output();
  EXPECT_EQ(s.view.entry(index)->name[0], 0);
  EXPECT_EQ(s.view.header()->task_count, 1);
  EXPECT_TRUE(server.running());  // still serving the other client

  ::kill(second, SIGKILL);
  EXPECT_EQ(server.wait_end(5000), 0);
  EXPECT_TRUE(server.area_gone());
}

TEST(Supervision, AutorunDeinitEndsTheServerAtOnce) {
  Server server("sa");
  Session s(server);
  pid_t keeper = s.start_registered("keeper");
  pid_t autorun = s.start("leaver", "autorun");
  EXPECT_EQ(server.wait_end(5000), 0);
  // The clients' own waits for an answer of the gone server are not this test's.
  for (pid_t p : {keeper, autorun}) ::kill(p, SIGKILL);
}

TEST(Supervision, SigtermTellsEveryClientAndRemovesTheArea) {
  Server server("st");
  Session s(server);
  pid_t a = s.start_registered("alpha");
  pid_t b = s.start_registered("beta");
  std::vector<event_block*> queues;
  for (pid_t p : {a, b}) {
    event_block* q = &reinterpret_cast<task_module*>(s.view.module(entry_of(s.view, p)))->events;
    q->flag = 0;
    queues.push_back(q);
  }
  ::kill(server.pid(), SIGTERM);
  EXPECT_EQ(server.wait_end(5000), 1);
  // Each client's event queue was marked (the view keeps the area mapped).
  for (event_block* q : queues) EXPECT_EQ(q->flag, 1);
  for (pid_t p : {a, b}) EXPECT_NE(qe::test::exit_code(qe::test::wait_child(p, 5000)), -2000);
  std::string out = server.output();
  EXPECT_NE(out.find("Sarvint9: QE_SIG_KILL will be send to  process 'alpha'  ID=" + std::to_string(a) + " !"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("process 'beta'"), std::string::npos);
  EXPECT_TRUE(server.area_gone());
  s.clients.clear();
}

// The X server going is the session's end: the server tells every client
// and removes its area, as for SIGTERM.
TEST(Supervision, TheXServerGoingTellsEveryClientAndRemovesTheArea) {
  qe::test::Xvfb x;
  ASSERT_TRUE(x.ok());
  Server server("sx", {}, {{"DISPLAY", x.display()}});
  Session s(server);
  pid_t a = s.start_registered("alpha");
  event_block* q = &reinterpret_cast<task_module*>(s.view.module(entry_of(s.view, a)))->events;
  q->flag = 0;
  x.kill();
  EXPECT_NE(server.wait_end(5000), -2000);
  EXPECT_EQ(q->flag, 1);
  EXPECT_NE(server.output().find("process 'alpha'"), std::string::npos) << server.output();
  EXPECT_TRUE(server.area_gone());
  EXPECT_NE(qe::test::exit_code(qe::test::wait_child(a, 5000)), -2000);
  s.clients.clear();
}

// What a started program found: QEPARENT, the working directory, QE_TEST_MARK,
// the parent process and the arguments, one a line.
void write_start_facts(const char* path, int argc, char** argv) {
  std::ofstream out(path);
  const char* parent = std::getenv("QEPARENT");
  const char* mark = std::getenv("QE_TEST_MARK");
  char cwd[4096] = "";
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  out << (parent ? parent : "(none)") << "\n" << cwd << "\n" << (mark ? mark : "(none)") << "\n" << getppid() << "\n";
  for (int i = 0; i < argc; ++i) out << argv[i] << "\n";
}

QE_CHILD(argdump) {
  write_start_facts(argv[0], argc - 1, argv + 1);
  return 0;
}

std::vector<std::string> lines_of(const std::string& path) { return qe::test::read_lines(path); }

TEST(FirstProgram, StartsFromTheArgumentVector) {
  TempDir dir;
  std::string out = dir.file("args");
  Server server("fp", {"-e", qe::test::self_exe(), "--qe-child=argdump", out, "a b", "c"});
  ASSERT_TRUE(eventually([&] { return file_exists(out) && lines_of(out).size() >= 6; }));
  std::vector<std::string> got = lines_of(out);
  EXPECT_EQ(got[0], "-1");
  EXPECT_EQ(got[3], std::to_string(server.pid()));
  EXPECT_EQ(std::vector<std::string>(got.begin() + 4, got.end()), (std::vector<std::string>{"a b", "c"}));
}

TEST(FirstProgram, UnknownProgramShutsTheServerDown) {
  Server server("fu", {"-e", "no-such-program-qe-test", "x"});
  EXPECT_EQ(server.wait_end(10000), 0);
  EXPECT_NE(server.output().find("Sarvint9: qe_system(no-such-program-qe-test x) failed, "), std::string::npos)
      << server.output();
  EXPECT_TRUE(server.area_gone());
}

// Connected, starts "<argdump> out regchild" with mode argv[1] from the directory
// argv[2]; writes the result and whether the started program was registered
// by then to argv[3].
QE_CHILD(starter) {
  if (connect_as("starter") < 1) return 2;
  if (chdir(argv[2]) != 0) return 3;
  setenv("QE_TEST_MARK", "mark 42", 1);
  std::string line = qe::test::self_exe() + " --qe-child=registrar " + argv[0] + " regchild";
  auto t0 = std::chrono::steady_clock::now();
  int pid = qe_systemA(line.c_str(), std::atoi(argv[1]));
  long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  bool registered = false;
  task_entry* table = qe_get_task_table();
  for (int32_t i = 1; i < qe_get_max_tasks(); ++i)
    if (pid > 0 && table[i].pid == pid && table[i].registration_tick) registered = true;
  std::ofstream(argv[3]) << pid << "\n" << registered << "\n" << ms << "\n";
  qe_deinit_appl();
  return 0;
}

// Registers as argv[1] after writing its start facts, then leaves.
QE_CHILD(registrar) {
  write_start_facts(argv[0], 0, nullptr);
  std::this_thread::sleep_for(300ms);
  if (connect_as(argv[1]) < 1) return 2;
  std::this_thread::sleep_for(500ms);
  qe_deinit_appl();
  return 0;
}

struct StartCase {
  int mode;
  bool registered;
};

TEST(ProgramStart, ThroughTheServerWithTheClientsDirectoryAndEnvironment) {
  for (StartCase c : {StartCase{1, true}, StartCase{3, false}}) {
    Server server("ps" + std::to_string(c.mode));
    Session s(server);
    s.start_registered("holder");  // keeps the server up between the clients
    TempDir work;
    std::string args = work.file("args"), result = work.file("result");
    pid_t starter = qe::test::spawn_child("starter", {args, std::to_string(c.mode), work.path(), result});
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(starter, 15000)), 0);
    std::vector<std::string> r = lines_of(result);
    ASSERT_EQ(r.size(), 3u) << c.mode;
    EXPECT_GT(std::stoi(r[0]), 0) << c.mode;
    EXPECT_EQ(r[1], c.registered ? "1" : "0") << c.mode;
    if (!c.registered) {
      EXPECT_LT(std::stol(r[2]), 250) << c.mode;
    }
    ASSERT_TRUE(eventually([&] { return lines_of(args).size() >= 4; }));
    std::vector<std::string> got = lines_of(args);
    EXPECT_EQ(got[0], "-1");
    EXPECT_EQ(got[1], work.path());
    EXPECT_EQ(got[2], "mark 42");
    EXPECT_EQ(got[3], std::to_string(server.pid())) << "started by the server";
  }
}

qe_error_record g_seen{};
int remember(qe_error_record* r) {
  g_seen = *r;
  return 0;
}

TEST(ErrorActions, NoteCallbackAndDialog) {
  Server server("ea");
  Session s(server);
  s.start_registered("holder");
  ASSERT_GE(connect_as("erring"), 1);
  const intptr_t outside = QE_PSEUDO_BASE + 0x7000000;  // no address of this task's module

  int before = qe_error_action(QE_ERROR_NOTE, nullptr);
  qe_set_last_error(0);
  EXPECT_EQ(_qe_set_fkt(kScreenSize, 2, outside, intptr_t{0}), -1);
  qe_error_record rec;
  ASSERT_TRUE(qe::read_error_record(&rec));
  EXPECT_EQ(rec.command, kScreenSize);
  EXPECT_EQ(rec.error & 0xff, 1);
  EXPECT_EQ(qe_get_last_error(), rec.error & 0xffff);

  qe_error_action(QE_ERROR_CALLBACK, remember);
  EXPECT_EQ(_qe_set_fkt(kScreenSize, 2, outside, intptr_t{0}), -1);
  EXPECT_EQ(g_seen.command, kScreenSize);
  EXPECT_EQ(g_seen.error, rec.error);
  EXPECT_EQ(g_seen.count, 2);
  EXPECT_EQ(g_seen.args[0], static_cast<int32_t>(outside));

  // The dialog: Continue, queued before the call, lets the call fail and go on.
  qe_error_action(0, nullptr);
  ASSERT_GE(qe_send_task_event(qe_getpid(), QE_CONTINUE_BOX), 0);
  EXPECT_EQ(_qe_set_fkt(kScreenSize, 2, outside, intptr_t{0}), QE_FAILURE);
  qe_error_action(before, nullptr);
  qe_deinit_appl();
}

// Connects and asks for the screen size, which the server's test fault breaks.
QE_CHILD(asker) {
  if (connect_as("asker") < 1) return 2;
  _qe_set_fkt(kScreenSize, 2, intptr_t{0}, intptr_t{0});
  return 0;
}

TEST(ExceptionReport, FaultInAHandlerReportsAndSavesTheProtocol) {
  TempDir user;
  Server server("ex", {"-log"}, {{"QE_TEST_FAULT", std::to_string(kScreenSize)}, {"USER_PATH", user.path()}});
  Session s(server);
  pid_t asker = s.start("asker", "asker");
  // A client waiting for an answer from a dead server ends with 257, 1 on Linux.
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(asker, 10000)), 1);
  int code = server.wait_end(5000);
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -2000);
  std::string out = server.output();
  for (std::string line : {std::string("########  EXCEPTION  ########\n"), std::string("Task: asker\nTask-ID: ") + std::to_string(asker),
                           std::string("Function: qe_get_screen_size(0,0)\n"), std::string("Exception: "),
                           std::string("Server-Name: Sarvint9\n"), "Server-Process-ID: " + std::to_string(server.pid()),
                           std::string("Server-Version:7406, Nov  3 2022, 16:28:40\n"),
                           "Protocol: \"" + user.file("QeProto.api") + "\""})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_TRUE(file_exists(user.file("QeProto.api")));
  s.clients.clear();
}

}  // namespace
