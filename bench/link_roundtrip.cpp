// An API call through QeLinkC to a display station on loopback that answers
// at once, beside the same call to Sarvint9 directly, in the same run: median
// and p99 of an answered call that does no work (the screen-size query,
// command 62) and the rate of queued calls (command 153 with -1). The station
// is a thread of this program; one client process serves each side, and the
// rounds take turns so that both sides see the same machine.
//
//   bench_link_roundtrip [calls per round]
#include <arpa/inet.h>
#include <crypt.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "library/connection/cmdline.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/transport/transport.h"
#include "link/frames/answered_commands.h"
#include "link/frames/connect_messages.h"
#include "tools/demo/private_session.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
constexpr int kRounds = 10;
constexpr int kWarmUp = 200;
constexpr int kQueuedPerRound = 20000;
constexpr int32_t kGetScreenSize = 62;
constexpr int32_t kChangeLanguage = 153;
constexpr uint32_t kProbe = 219, kRegister = 173;

struct Figures {
  double median_us = 0, p99_us = 0;
};

Figures figures(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  if (us.empty()) return {};
  return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

bool write_all(int fd, const void* p, size_t n) {
  for (auto* b = static_cast<const char*>(p); n > 0;) {
    const ssize_t k = write(fd, b, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    b += k, n -= size_t(k);
  }
  return true;
}

bool read_all(int fd, void* p, size_t n) {
  for (auto* b = static_cast<char*>(p); n > 0;) {
    const ssize_t k = read(fd, b, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    b += k, n -= size_t(k);
  }
  return true;
}

int32_t get_screen_size() {
  return _qe_set_fkt(kGetScreenSize, 2, intptr_t{_qe_server_data(0)}, intptr_t{_qe_server_data(1)});
}

// The client: one round per byte on `go`; each round's call times, then the
// seconds its queued calls took, go back on `report`. Ends at the pipe's end.
int client(int calls, int go, int report) {
  InitAppl();
  char* argv[QE_MAX_ARGS];
  const int argc = cmdToArgv("", argv);
  if (qe_init_appl(argc, argv) < 1) return 1;
  for (int i = 0; i < kWarmUp; ++i) get_screen_size();
  char round;
  std::vector<double> us(size_t(calls), 0.0);
  while (read_all(go, &round, 1)) {
    for (double& t : us) {
      const auto t0 = Clock::now();
      get_screen_size();
      t = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    }
    const auto t0 = Clock::now();
    for (int i = 0; i < kQueuedPerRound; ++i) _qe_set_fkt(kChangeLanguage, 1, intptr_t{-1});
    get_screen_size();  // the queue is through once this is answered
    const double queued_s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!write_all(report, us.data(), us.size() * sizeof(double)) || !write_all(report, &queued_s, sizeof queued_s))
      break;
  }
  qe_deinit_appl();
  DeinitAppl();
  return 0;
}

struct Side {
  pid_t pid = -1;
  int go = -1, report = -1;
  std::vector<double> us;
  double queued_s = 0;
};

// This program again as the client of the display `display`.
bool start_client(Side* side, const std::string& display, int calls) {
  int go[2], report[2];
  if (pipe(go) != 0 || pipe(report) != 0) return false;
  const std::string saved = std::getenv("QEDISPLAY") ? std::getenv("QEDISPLAY") : "";
  setenv("QEDISPLAY", display.c_str(), 1);
  std::vector<std::string> args{"/proc/self/exe", "--client", std::to_string(calls), std::to_string(go[0]),
                                std::to_string(report[1])};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addclose(&fa, go[1]);
  posix_spawn_file_actions_addclose(&fa, report[0]);
  if (posix_spawn(&side->pid, "/proc/self/exe", &fa, nullptr, argv.data(), environ) != 0) side->pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  setenv("QEDISPLAY", saved.c_str(), 1);
  close(go[0]), close(report[1]);
  side->go = go[1], side->report = report[0];
  return side->pid > 0;
}

bool run_round(Side* side, int calls) {
  const char round = 1;
  std::vector<double> us(static_cast<size_t>(calls), 0.0);
  double queued_s = 0;
  if (!write_all(side->go, &round, 1) || !read_all(side->report, us.data(), us.size() * sizeof(double)) ||
      !read_all(side->report, &queued_s, sizeof queued_s))
    return false;
  side->us.insert(side->us.end(), us.begin(), us.end());
  side->queued_s += queued_s;
  return true;
}

void stop_client(Side* side) {
  if (side->go >= 0) close(side->go);
  if (side->report >= 0) close(side->report);
  if (side->pid > 0) waitpid(side->pid, nullptr, 0);
}

Bytes i32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
uint32_t at32(const Bytes& b, size_t i) { return uint32_t(b[i]) | b[i + 1] << 8 | b[i + 2] << 16 | uint32_t(b[i + 3]) << 24; }

// The display station: answers each frame that waits for an answer at once.
class Station {
 public:
  explicit Station(int fd) : fd_(fd), thread_([this] { run(); }) {}
  ~Station() {
    stop_ = true;
    thread_.join();
  }

 private:
  bool read_exact(uint8_t* p, size_t n) {
    size_t got = 0;
    while (got < n && !stop_) {
      pollfd q{fd_, POLLIN, 0};
      if (poll(&q, 1, 100) <= 0) continue;
      const ssize_t k = recv(fd_, p + got, n - got, 0);
      if (k <= 0) return false;
      got += size_t(k);
    }
    return got == n;
  }
  void answer(uint32_t command, const Bytes& fields) {
    Bytes body{0, 0};
    for (const Bytes& part : {i32(0), i32(command), fields}) body.insert(body.end(), part.begin(), part.end());
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06ld", long(body.size()));
    Bytes frame(digits, digits + 6);
    frame.insert(frame.end(), body.begin(), body.end());
    (void)send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL);
  }
  void run() {
    Bytes screen;
    for (uint32_t v : {32u, 640u, 480u}) {
      const Bytes b = i32(v);
      screen.insert(screen.end(), b.begin(), b.end());
    }
    while (!stop_) {
      uint8_t digits[7] = {};
      if (!read_exact(digits, 6)) break;
      Bytes body(size_t(std::atol(reinterpret_cast<char*>(digits))));
      if (!read_exact(body.data(), body.size())) break;
      if (body.size() < 10) continue;
      const uint32_t first = at32(body, 6), last = at32(body, body.size() - 4);
      if (last == uint32_t(kGetScreenSize)) answer(last, screen);
      else if (first == kProbe) answer(kProbe, {});
      else if (first != kRegister && qe::link::linkc_command_awaits_answer(int32_t(first))) answer(first, Bytes(64, 0));
    }
  }

  int fd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

long free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

int connect_to(long port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  close(fd);
  return -1;
}

// Waits for the predicate at most 30 s.
template <class Done>
bool within_30s(Done done) {
  for (const auto end = Clock::now() + std::chrono::seconds(30); Clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// QeLinkC's port session for the display, logged in by the station: the
// session's pid and the station's socket, or -1.
pid_t start_linkc(const std::string& dir, const std::string& display, int* station_fd) {
  crypt_data data{};
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  if (!crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt)) return -1;
  const std::string user_dir = dir + "/USER/" + display;
  std::filesystem::create_directories(user_dir);
  const std::string access = user_dir + "/QeLinkC.access";
  std::ofstream(access) << "account:u:" << crypt_r("right", salt, &data) << "\n";
  chmod(access.c_str(), 0600);
  setenv("USER_PATH", dir.c_str(), 1);
  const long port = free_port();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/QeLinkC";
  const std::string log = dir + "/qelinkc.log";
  std::vector<std::string> args{self, "-port=" + std::to_string(port), "-display=" + display};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  const std::string outer = std::getenv("QEDISPLAY") ? std::getenv("QEDISPLAY") : "";
  setenv("QEDISPLAY", display.c_str(), 1);
  pid_t pid = -1;
  if (posix_spawn(&pid, self.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  setenv("QEDISPLAY", outer.c_str(), 1);
  int fd = -1;
  if (pid <= 0 || !within_30s([&] { return (fd = connect_to(port)) >= 0; })) return -1;
  qe::link::InitMessage m;
  m.flags = qe::link::kReqNewNumbering;
  m.host = "panel", m.user = "u", m.password = "right";
  const Bytes request = qe::link::link_init_message(m);
  uint8_t reply[10];
  if (!write_all(fd, request.data(), request.size()) || !read_all(fd, reply, sizeof reply)) return -1;
  *station_fd = fd;
  return pid;
}

void report(const char* what, const Side& s) {
  const Figures f = figures(s.us);
  std::printf("  %-34s median %8.2f us   p99 %8.2f us   queued %9.0f calls/s\n", what, f.median_us, f.p99_us,
              double(kQueuedPerRound) * kRounds / std::max(s.queued_s, 1e-9));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "--client") == 0)
    return client(std::max(1, std::atoi(argv[2])), std::atoi(argv[3]), std::atoi(argv[4]));
  signal(SIGPIPE, SIG_IGN);
  const int calls = argc >= 2 ? std::max(100, std::atoi(argv[1])) : 2000;
  qe::demo::PrivateSession& session = qe::demo::PrivateSession::begin("linkrt");
  if (!session.start_server()) {
    std::fprintf(stderr, "link_roundtrip: can't start Sarvint9 for display \"%s\"\n", session.display().c_str());
    return 1;
  }
  char dir_template[] = "/tmp/link_roundtrip.XXXXXX";
  const std::string dir = mkdtemp(dir_template) ? dir_template : "/tmp";
  const std::string link_display = "lrt" + std::to_string(getpid());
  int station_fd = -1;
  const pid_t linkc = start_linkc(dir, link_display, &station_fd);
  if (linkc <= 0) {
    std::fprintf(stderr, "link_roundtrip: no QeLinkC session\n");
    session.end();
    return 1;
  }
  session.adopt(linkc);
  int rc = 0;
  {
    Station station(station_fd);
    // Clients register once the probe of the link is through.
    if (!within_30s([&] { return slurp(dir + "/qelinkc.log").find("Response time: ") != std::string::npos; })) {
      std::fprintf(stderr, "link_roundtrip: the session did not start:\n%s", slurp(dir + "/qelinkc.log").c_str());
      rc = 1;
    }
    Side direct, linked;
    if (rc == 0 && (!start_client(&direct, session.display(), calls) || !start_client(&linked, link_display, calls)))
      rc = 1;
    for (int r = 0; r < kRounds && rc == 0; ++r)
      if (!run_round(&direct, calls) || !run_round(&linked, calls)) rc = 1;
    stop_client(&direct);
    stop_client(&linked);
    if (rc == 0) {
      std::printf("link_roundtrip: %d rounds of %d answered calls and %d queued calls each side\n", kRounds, calls,
                  kQueuedPerRound);
      report("answered call (62), Sarvint9", direct);
      report("answered call (62), via QeLinkC", linked);
      const Figures d = figures(direct.us), l = figures(linked.us);
      std::printf("  ratio QeLinkC / Sarvint9: median %.1f, p99 %.1f, queued rate %.2f\n",
                  d.median_us > 0 ? l.median_us / d.median_us : 0, d.p99_us > 0 ? l.p99_us / d.p99_us : 0,
                  linked.queued_s > 0 ? direct.queued_s / linked.queued_s : 0);
    } else {
      std::fprintf(stderr, "link_roundtrip: a client failed; QeLinkC's log:\n%s", slurp(dir + "/qelinkc.log").c_str());
    }
    shutdown(station_fd, SHUT_RDWR);
  }
  close(station_fd);
  kill(linkc, SIGTERM);
  waitpid(linkc, nullptr, 0);
  std::filesystem::remove_all(dir);
  session.end();
  return rc;
}
