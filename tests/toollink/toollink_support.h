// Far ends for the tool link's tests: a syslog listener, pseudo-terminals
// mapped as COM ports, and a TCP listener on the loopback.
#pragma once

#include <arpa/inet.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "toollink/hostlog.h"
#include "toollink/osfunc.h"

namespace qe::test {

inline uint16_t bound_port(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// A UDP listener on the loopback that the syslog client sends to.
class SyslogListener {
 public:
  explicit SyslogListener(const char* tag = "SyslogTdApi", int options = LOG_PID, int facility = 0) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    port_ = bound_port(fd_);
    ::setenv("OVT_SYSLOG_PORT", std::to_string(port_).c_str(), 1);
    opened_ = HostOpenLog("127.0.0.1", tag, options, facility);
  }
  ~SyslogListener() {
    HostCloseLog();
    ::unsetenv("OVT_SYSLOG_PORT");
    ::close(fd_);
  }
  bool opened() const { return opened_ == 1; }

  // Datagrams until none came for `quiet_ms`.
  std::vector<std::string> receive(int quiet_ms = 100) {
    std::vector<std::string> out;
    for (std::string m; next(m, quiet_ms);) out.push_back(m);
    return out;
  }
  // Waits up to `ms` for a datagram containing `text`; all seen go to `seen`.
  bool wait_for(const std::string& text, int ms, std::vector<std::string>* seen = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      std::string m;
      if (left.count() <= 0 || !next(m, static_cast<int>(left.count()))) return false;
      if (seen) seen->push_back(m);
      if (m.find(text) != std::string::npos) return true;
    }
  }
  bool next(std::string& m, int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n < 0) return false;
    m.assign(buf, static_cast<size_t>(n));
    return true;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  int opened_ = 0;
};

// A pseudo-terminal whose slave is a COM port of the table (QE_SERIAL_PORTS).
class ComPort {
 public:
  explicit ComPort(int number) : number_(number) {
    char name[256];
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    termios t{};
    ::tcgetattr(master_, &t);
    cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
    device_ = name;
    std::string table = std::getenv("QE_SERIAL_PORTS") ? std::getenv("QE_SERIAL_PORTS") : "";
    if (!table.empty()) table += ",";
    table += "COM" + std::to_string(number) + "=" + device_;
    ::setenv("QE_SERIAL_PORTS", table.c_str(), 1);
  }
  ~ComPort() {
    ::unsetenv("QE_SERIAL_PORTS");
    ::close(slave_);
    ::close(master_);
  }
  std::string name() const { return "COM" + std::to_string(number_); }
  int master() const { return master_; }

  void send(const std::string& bytes) { send(bytes.data(), bytes.size()); }
  void send(const void* data, size_t n) {
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
      const ssize_t w = ::write(master_, p, n);
      if (w < 0) return;
      p += w;
      n -= static_cast<size_t>(w);
    }
  }
  // What the far end received within `ms` (stops once `want` bytes came).
  std::string receive(size_t want, int ms) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < want) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) break;
      char buf[4096];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int number_;
  int master_ = -1;
  int slave_ = -1;  // kept open so that the line never hangs up
  std::string device_;
};

// A TCP listener on the loopback.
class TcpListener {
 public:
  TcpListener() { listen_on(0); }
  explicit TcpListener(uint16_t port) { listen_on(port); }
  ~TcpListener() {
    close_peer();
    if (fd_ >= 0) ::close(fd_);
  }
  uint16_t port() const { return port_; }
  std::string uri() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
  // The next connection within `ms`, or -1.
  int accept_peer(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return -1;
    close_peer();
    peer_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    return peer_;
  }
  int peer() const { return peer_; }
  void close_peer() {
    if (peer_ >= 0) ::close(peer_);
    peer_ = -1;
  }
  std::string receive(size_t want, int ms) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < want) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{peer_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[65536];
      const ssize_t n = ::recv(peer_, buf, std::min(sizeof buf, want - out.size()), 0);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  void send(const std::string& bytes) { (void)::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

 private:
  void listen_on(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    port_ = bound_port(fd_);
  }
  int fd_ = -1;
  int peer_ = -1;
  uint16_t port_ = 0;
};

// A loopback port that nobody listens on (bound a moment, then released).
inline uint16_t closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  const uint16_t port = bound_port(fd);
  ::close(fd);
  return port;
}

// The simulated tool as a process of its own: over TCP (`uri()` is its
// listener) or a pseudo-terminal mapped as a COM port (`uri()` is "COMn").
class Simulator {
 public:
  enum class Line { Tcp, Pty };
  Simulator(Line line, std::vector<std::string> args, int com = 7) : log_(temp_log()) {
    std::vector<std::string> argv = {std::string(QE_BINARY_DIR) + "/bin/tool_simulator",
                                     line == Line::Tcp ? "--tcp" : "--pty", "--log", log_};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    if (posix_spawn(&pid_, cargv[0], &fa, nullptr, cargv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    std::string first;
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (::poll(&p, 1, 5000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') first += c;
    ::close(out[0]);
    if (first.rfind("PORT ", 0) == 0) {
      uri_ = "tcp://127.0.0.1:" + first.substr(5);
    } else if (first.rfind("PTY ", 0) == 0) {
      uri_ = "COM" + std::to_string(com);
      ::setenv("QE_SERIAL_PORTS", (uri_ + "=" + first.substr(4)).c_str(), 1);
    }
  }
  ~Simulator() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::unlink(log_.c_str());
  }
  bool running() const { return pid_ > 0 && !uri_.empty(); }
  const std::string& uri() const { return uri_; }
  // The frames it received, one hex line each.
  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

 private:
  static std::string temp_log() {
    char name[] = "/tmp/tool_simulator_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    return name;
  }
  pid_t pid_ = -1;
  std::string log_;
  std::string uri_;
};

// The console program as a process: its exit status (0..255), its output.
struct Outcome {
  int status;
  std::string out;
  pid_t pid;
};

// With a bound of seconds, a program still running then is killed and its
// status is -2.
inline Outcome run_program(std::vector<std::string> args, int bound_s = 0) {
  args.insert(args.begin(), std::string(QE_BINARY_DIR) + "/bin/WinOvtConfig");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return {-1, "", -1};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return {-1, "", -1};
  }
  Outcome r{-1, "", pid};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(bound_s);
  bool killed = false;
  char buf[4096];
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    if (bound_s > 0 && ::poll(&p, 1, 100) == 0) {
      if (std::chrono::steady_clock::now() < end) continue;
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    r.out.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.status = killed ? -2 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Hex of bytes, as the simulator logs them.
inline std::string hex(const void* data, size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = static_cast<const uint8_t*>(data)[i];
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Polls `condition` every 5 ms for up to `ms`.
template <typename F>
bool eventually(F condition, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace qe::test
