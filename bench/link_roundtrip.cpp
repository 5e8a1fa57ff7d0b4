// An API call through QeLinkC to a display station on loopback that answers
// at once, beside the same call to Sarvint9 directly, in the same run: median
// and p99 of an answered call that does no work (the screen-size query,
// command 62) and the rate of queued calls (command 153 with -1). The station
// is a thread of this program; one client process serves each side, and the
// rounds take turns so that both sides see the same machine.
//
//   bench_link_roundtrip [calls per round]
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>

#include "bench/link_bench.h"
#include "library/transport/transport.h"
#include "link/frames/answered_commands.h"
#include "link/frames/connect_messages.h"
#include "tools/demo/private_session.h"

namespace {

using namespace qe::bench_link;
using Bytes = std::vector<uint8_t>;
constexpr int kRounds = 10;
constexpr int kWarmUp = 200;
constexpr int kQueuedPerRound = 20000;
constexpr int32_t kGetScreenSize = 62;
constexpr int32_t kChangeLanguage = 153;
constexpr uint32_t kProbe = 219, kRegister = 173;

void get_screen_size() { _qe_set_fkt(kGetScreenSize, 2, intptr_t{_qe_server_data(0)}, intptr_t{_qe_server_data(1)}); }
void queue_one() { _qe_set_fkt(kChangeLanguage, 1, intptr_t{-1}); }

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

// QeLinkC's port session for the display, logged in by the station: the
// session's pid and the station's socket, or -1.
pid_t start_linkc(const std::string& dir, const std::string& display, int* station_fd) {
  long port = 0;
  const pid_t pid = start_linkc_session(dir, display, &port);
  const int fd = pid > 0 ? connect_to(port) : -1;
  if (fd < 0) return -1;
  qe::link::InitMessage m;
  m.flags = qe::link::kReqNewNumbering;
  m.host = "panel", m.user = "u", m.password = "right";
  const Bytes request = qe::link::link_init_message(m);
  uint8_t reply[10];
  if (!write_all(fd, request.data(), request.size()) || !read_all(fd, reply, sizeof reply)) return -1;
  *station_fd = fd;
  return pid;
}

void report(const char* what, const Side& s) { report_side(what, s, kQueuedPerRound, kRounds); }

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "--client") == 0)
    return client(std::max(1, std::atoi(argv[2])), std::atoi(argv[3]), std::atoi(argv[4]), kWarmUp, kQueuedPerRound,
                  get_screen_size, queue_one);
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
