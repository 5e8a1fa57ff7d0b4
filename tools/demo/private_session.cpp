#include "private_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/runtime_dir.h"
#include "platform/spawn.h"

namespace qe::demo {
namespace {

constexpr const char* kServerName = "Sarvint9";
constexpr int kServerGraceMs = 1000;
constexpr int kAreaWaitMs = 10000;
constexpr int kPollMs = 10;

int g_interrupt_pipe[2] = {-1, -1};
std::mutex g_end_lock;
bool g_ended = false;
// The signal being handled, and the session it ends.
std::atomic<int> g_interrupted{0};
PrivateSession* g_session = nullptr;

// Ends the process by the signal being handled, after the clean-up.
[[noreturn]] void die_by(int signo) {
  signal(signo, SIG_DFL);
  raise(signo);
  _exit(128 + signo);
}

// The main thread may leave while the clean-up stops the server: its wait
// sees the server die and exits. That exit finishes the clean-up (or waits
// for it) and still ends by the signal.
void finish_interrupt() {
  const int signo = g_interrupted.load();
  if (signo == 0 || !g_session) return;
  g_session->end();
  die_by(signo);
}

void on_interrupt(int signo) {
  const char byte = static_cast<char>(signo);
  ssize_t ignored = write(g_interrupt_pipe[1], &byte, 1);
  (void)ignored;
}

}  // namespace

PrivateSession& PrivateSession::begin(const char* tag) {
  static PrivateSession s;
  static bool begun = false;
  if (begun) return s;
  begun = true;
  const char* display = std::getenv("QEDISPLAY");
  s.catch_interrupts();
  if (display && *display) {
    s.display_ = display;
    return s;
  }
  s.private_ = true;
  s.display_ = std::string(tag) + std::to_string(getpid());
  setenv("QEDISPLAY", s.display_.c_str(), 1);
  // Every shared object of the run, the machine-wide registry included, gets
  // a namespace of its own, so that nothing of it outlives the run.
  const char* outer = std::getenv("QE_NAMESPACE");
  std::string ns = outer && *outer ? std::string(outer) + "." + s.display_ : s.display_;
  setenv("QE_NAMESPACE", ns.c_str(), 1);
  s.namespace_ = ns;
  return s;
}

void PrivateSession::catch_interrupts() {
  if (pipe2(g_interrupt_pipe, O_CLOEXEC) != 0) return;
  g_session = this;
  std::atexit(finish_interrupt);
  // The waits of the library run on the main thread; the clean-up runs here.
  std::thread([this] {
    char byte = 0;
    while (read(g_interrupt_pipe[0], &byte, 1) != 1)
      if (errno != EINTR) return;
    g_interrupted = byte;
    end();
    die_by(byte);
  }).detach();
  struct sigaction sa{};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
}

bool PrivateSession::start_server(const std::vector<std::string>& options) {
  if (!private_) return true;
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return false;
  std::string dir(exe, static_cast<size_t>(n));
  dir.resize(dir.rfind('/'));
  std::vector<std::string> argv{dir + "/" + kServerName};
  argv.insert(argv.end(), options.begin(), options.end());
  pid_t pid = platform::spawn_program(argv);
  if (pid <= 0) return false;
  server_ = pid;
  qe_set_displayname(display_.c_str());
  for (int waited = 0; waited < kAreaWaitMs; waited += kPollMs) {
    if (qe_shared_memory_open("qeapi")) {
      qe_shared_memory_close("qeapi");
      return true;
    }
    if (!platform::process_alive(pid)) return false;
    platform::sleep_ms(kPollMs);
  }
  return false;
}

void PrivateSession::adopt(pid_t child) {
  std::lock_guard<std::mutex> lock(g_end_lock);
  adopted_.push_back(child);
}

int PrivateSession::end(pid_t* server) {
  if (server) *server = 0;
  std::lock_guard<std::mutex> lock(g_end_lock);
  if (g_ended) return 0;
  g_ended = true;
  for (pid_t pid : adopted_) {
    platform::terminate_process(pid, 0, kServerGraceMs);
    waitpid(pid, nullptr, 0);
  }
  if (!private_) return 0;
  if (pid_t pid = server_.exchange(0); pid > 0) {
    // A server whose last client left ends by itself. One that still has us
    // registered would, on SIGTERM, shut down in order and signal us to end
    // too, in the middle of this clean-up: the run's server is stopped hard.
    bool reaped = false;
    for (int waited = 0; waited < kServerGraceMs && !reaped; waited += kPollMs) {
      reaped = waitpid(pid, nullptr, WNOHANG) != 0;
      if (!reaped) platform::sleep_ms(kPollMs);
    }
    if (!reaped && kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
    if (server) *server = pid;
  }
  return platform::remove_namespace_files(namespace_);
}

}  // namespace qe::demo
