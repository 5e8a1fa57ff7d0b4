// Running QeLinkC as a real process and playing its station with raw
// connection requests.
#pragma once
#include <arpa/inet.h>
#include <crypt.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/programs.h"
#include "link/frames/connect_messages.h"
#include "link/objectserver/linkc_program.h"
#include "link/objectserver/linkc_session.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace qe::link::test {

using Bytes = std::vector<uint8_t>;
constexpr auto kBound = std::chrono::seconds(30);

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
inline bool eventually(const std::function<bool()>& done) { return qe::test::poll_for(done, kBound); }
inline uint32_t at32(const Bytes& b, size_t i) { return load_le32(b.data() + i); }

// QeLinkC with its output in the file argv[0] and the arguments after it.
QE_CHILD(qelinkc) {
  std::freopen(argv[0], "w", stdout);
  ::dup2(fileno(stdout), 2);
  std::vector<char*> args{const_cast<char*>(QE_BINARY_DIR "/bin/QeLinkC")};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  return 127;
}

// A station program stand-in: writes its arguments to $QE_TEST_REMOTE_LOG.
QE_CHILD(station_stub) {
  std::string line = "QeLinkS";
  for (int i = 0; i < argc; ++i) line += std::string(" ") + argv[i];
  std::ofstream(std::getenv("QE_TEST_REMOTE_LOG")) << line << "\n";
  return 0;
}

// A free TCP port (nothing listens there right now).
inline long free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Connects to the port on this host; -1 when nothing listens (yet).
inline int connect_to(long port, long from_port = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (from_port) {
    a.sin_port = htons(uint16_t(from_port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      return -1;
    }
  }
  a.sin_port = htons(uint16_t(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline int connect_when_ready(long port) {
  int fd = -1;
  eventually([&] { return (fd = connect_to(port)) >= 0; });
  return fd;
}

inline void send_bytes(int fd, const Bytes& b) { ASSERT_EQ(::send(fd, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size())); }

// Exactly n bytes, or what came before the link closed or 30 s passed.
inline Bytes receive(int fd, size_t n) {
  Bytes got;
  uint8_t buf[4096];
  const auto end = std::chrono::steady_clock::now() + kBound;
  while (got.size() < n && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t k = ::recv(fd, buf, std::min(sizeof buf, n - got.size()), 0);
    if (k <= 0) break;
    got.insert(got.end(), buf, buf + k);
  }
  return got;
}
// True once the peer has closed the link (whatever else came first).
inline bool closed_by_peer(int fd) {
  const auto end = std::chrono::steady_clock::now() + kBound;
  uint8_t buf[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t k = ::recv(fd, buf, sizeof buf, 0);
    if (k <= 0) return true;
  }
  return false;
}
// Answers the session's probe of the link (219 frames) until it has logged
// its response time; false when it did not within 30 s.
inline bool answer_probe(int fd, const std::string& log_path) {
  const Bytes answer = {'0', '0', '0', '0', '1', '0', 0, 0, 0, 0, 0, 0, 219, 0, 0, 0};
  return eventually([&] {
    if (slurp(log_path).find("Response time: ") != std::string::npos) return true;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) return false;
    const Bytes digits = receive(fd, 6);
    if (digits.size() != 6) return false;
    const Bytes body = receive(fd, size_t(std::atol(std::string(digits.begin(), digits.end()).c_str())));
    if (body.size() == 10 && at32(body, 6) == 219)
      (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    return false;
  });
}

// Everything until the peer closes.
inline Bytes receive_all(int fd) { return receive(fd, size_t(1) << 30); }

inline Bytes request(uint32_t flags, uint32_t version = kStationVersion, const std::string& user = "u",
              const std::string& password = "right", const std::string& command = "", const std::string& host = "panel") {
  InitMessage m;
  m.version = version;
  m.flags = flags;
  m.host = host;
  m.user = user;
  m.password = password;
  m.command = command;
  return link_init_message(m);
}

inline bool contains(const Bytes& b, const Bytes& part) {
  return std::search(b.begin(), b.end(), part.begin(), part.end()) != b.end();
}

inline std::vector<pid_t> processes_with(const std::string& word) {
  std::vector<pid_t> found;
  DIR* d = ::opendir("/proc");
  while (dirent* e = d ? ::readdir(d) : nullptr) {
    const pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::string cmd = slurp("/proc/" + std::string(e->d_name) + "/cmdline");
    for (char& c : cmd)
      if (c == 0) c = ' ';
    if (cmd.find(word) != std::string::npos) found.push_back(pid);
  }
  if (d) ::closedir(d);
  return found;
}
inline std::string command_line(pid_t pid) { return slurp("/proc/" + std::to_string(pid) + "/cmdline"); }

inline int sockets_of(pid_t pid) {
  int n = 0;
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = ::opendir(dir.c_str());
  while (dirent* e = d ? ::readdir(d) : nullptr) {
    char target[256] = {};
    if (::readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1) > 0 &&
        std::strncmp(target, "socket:", 7) == 0)
      ++n;
  }
  if (d) ::closedir(d);
  // The message port is a socket too once the process has one.
  return n;
}

class QeLinkCProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = "lcp" + std::to_string(getpid()) + "n" + std::to_string(++count_);
    ::setenv("USER_PATH", dir_.path().c_str(), 1);
    ::setenv("QEDISPLAY", display_.c_str(), 1);
    write_accounts();
  }
  void TearDown() override {
    for (pid_t pid : started_) {
      ::kill(pid, SIGKILL);
      qe::test::wait_child(pid, 5000);
    }
    for (pid_t pid : processes_with("-display=" + display_)) ::kill(pid, SIGKILL);
    ::unsetenv("QEDISPLAY");
  }
  // The account file lies in the user directory of each display: the
  // session's own and the names a listener numbers from the station's host.
  void write_accounts(const std::string& more = "") {
    crypt_data data{};
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    ASSERT_NE(crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt), nullptr);
    const std::string hash = crypt_r("right", salt, &data);
    for (const char* suffix : {"", "0", "1", "2"}) {
      const std::string dir = dir_.path() + "/USER/" + display_ + suffix;
      std::filesystem::create_directories(dir);
      const std::string path = dir + "/QeLinkC.access";
      std::ofstream(path) << more << "account:u:" << hash << "\n" << "account:a b:" << hash << "\n";
      ::chmod(path.c_str(), 0600);
    }
  }
  pid_t start(const std::vector<std::string>& args) {
    std::vector<std::string> all{log()};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = qe::test::spawn_child("qelinkc", all);
    started_.push_back(pid);
    return pid;
  }
  // One log per session: a later case never reads an earlier one's lines.
  std::string log() const { return dir_.file("qelinkc-" + display_ + ".log"); }
  bool logged(const std::string& text) {
    return eventually([&] { return slurp(log()).find(text) != std::string::npos; });
  }
  int status_of(pid_t pid) {
    const int status = qe::test::wait_child(pid, 30000);
    std::erase(started_, pid);
    return qe::test::exit_code(status);
  }

  qe::test::TempDir dir_;
  std::string display_;
  std::vector<pid_t> started_;
  static inline int count_ = 0;
};

}  // namespace qe::link::test
