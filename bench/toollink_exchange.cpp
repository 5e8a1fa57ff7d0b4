// One request/reply exchange with a 12-byte payload through the tool frame
// layer against the simulated tool, over TCP and over a pseudo-terminal,
// beside a plain socket and a plain pseudo-terminal ping-pong of the same
// frame bytes in the same run. Prints the median and p99 of each.
//
//   bench_toollink_exchange [exchanges]
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "toollink/ovtcomm.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmUp = 20;
constexpr size_t kFrame = 24;  // 12-byte header + 12-byte payload

struct Figures {
  double median_us, p99_us;
};

Figures figures(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  if (us.empty()) return {0, 0};
  return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

std::string bin_dir() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n < 0) return ".";
  exe[n] = 0;
  std::string s(exe);
  return s.substr(0, s.rfind('/'));
}

// Starts the simulator; its first line names the line.
pid_t start_simulator(const char* line, std::string* first) {
  std::string exe = bin_dir() + "/tool_simulator";
  std::vector<std::string> args = {exe, line, "reply-len=1:12"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') *first += c;
  close(out[0]);
  return pid;
}

Figures frame_layer(const std::string& uri, int count) {
  OVTCOMM h{};
  if (ovtcomm_open(&h, uri.c_str(), "BENCH") != 1) return {0, 0};
  for (int i = 0; i < 300 && !(ovtcomm_portStatus(&h) & PORT_STATUS_CONNECTED); ++i) CptSleepDeep(10);
  const uint8_t payload[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  uint8_t reply[64];
  std::vector<double> us;
  for (int i = 0; i < count + kWarmUp; ++i) {
    uint32_t len = sizeof reply;
    const auto t0 = Clock::now();
    const int rc = ovtcomm_send(&h, 1, payload, sizeof payload, reply, &len);
    const auto t1 = Clock::now();
    if (rc != 1) std::fprintf(stderr, "exchange failed: %d\n", rc);
    if (i >= kWarmUp) us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  ovtcomm_close(&h);
  return figures(us);
}

// Echoes every kFrame bytes back, until the line closes.
void echo(int fd) {
  char buf[kFrame];
  for (;;) {
    size_t got = 0;
    while (got < kFrame) {
      const ssize_t n = read(fd, buf + got, kFrame - got);
      if (n <= 0) _exit(0);
      got += static_cast<size_t>(n);
    }
    if (write(fd, buf, kFrame) != static_cast<ssize_t>(kFrame)) _exit(0);
  }
}

Figures ping_pong(int fd, int count) {
  char out[kFrame] = "[0123456789abcdefghijkl", in[kFrame];
  std::vector<double> us;
  for (int i = 0; i < count + kWarmUp; ++i) {
    const auto t0 = Clock::now();
    if (write(fd, out, kFrame) != static_cast<ssize_t>(kFrame)) break;
    size_t got = 0;
    while (got < kFrame) {
      const ssize_t n = read(fd, in + got, kFrame - got);
      if (n <= 0) return figures(us);
      got += static_cast<size_t>(n);
    }
    const auto t1 = Clock::now();
    if (i >= kWarmUp) us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  return figures(us);
}

Figures plain_socket(int count) {
  const int l = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(l, 1) != 0) return {0, 0};
  getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
  const pid_t child = fork();
  if (child == 0) {
    const int c = accept(l, nullptr, nullptr);
    const int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    echo(c);
  }
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return {0, 0};
  const Figures f = ping_pong(s, count);
  close(s);
  close(l);
  waitpid(child, nullptr, 0);
  return f;
}

Figures plain_pty(int count) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {0, 0};
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  const pid_t child = fork();
  if (child == 0) {
    close(slave);
    echo(master);
  }
  close(master);
  const Figures f = ping_pong(slave, count);
  close(slave);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return f;
}

void print(const char* what, Figures f, Figures reference) {
  std::printf("%-34s median %9.1f us  p99 %9.1f us  (x%.1f / x%.1f of the plain line)\n", what, f.median_us, f.p99_us,
              reference.median_us > 0 ? f.median_us / reference.median_us : 0,
              reference.p99_us > 0 ? f.p99_us / reference.p99_us : 0);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 300;
  signal(SIGPIPE, SIG_IGN);
  ovtcomm_startup();

  std::string tcp_line, pty_line;
  const pid_t tcp_sim = start_simulator("--tcp", &tcp_line);
  const pid_t pty_sim = start_simulator("--pty", &pty_line);
  if (tcp_sim < 0 || pty_sim < 0 || tcp_line.rfind("PORT ", 0) != 0 || pty_line.rfind("PTY ", 0) != 0) {
    std::fprintf(stderr, "the simulator did not start\n");
    return 1;
  }
  setenv("QE_SERIAL_PORTS", ("COM9=" + pty_line.substr(4)).c_str(), 1);

  const Figures socket_plain = plain_socket(count);
  const Figures socket_frames = frame_layer("tcp://127.0.0.1:" + tcp_line.substr(5), count);
  const Figures pty_plain = plain_pty(count);
  const Figures pty_frames = frame_layer("COM9", count);
  std::printf("%d exchanges of a 24-byte frame each way\n", count);
  print("plain socket ping-pong", socket_plain, socket_plain);
  print("frame layer over TCP", socket_frames, socket_plain);
  print("plain pseudo-terminal ping-pong", pty_plain, pty_plain);
  print("frame layer over a pseudo-terminal", pty_frames, pty_plain);

  ovtcomm_cleanup();
  kill(tcp_sim, SIGKILL);
  kill(pty_sim, SIGKILL);
  waitpid(tcp_sim, nullptr, 0);
  waitpid(pty_sim, nullptr, 0);
  return 0;
}
