// The test process on both sides of a real QeLinkS: QeLinkC on loopback,
// answering frame by frame, and a program of the station (a client of a
// local Sarvint9 on the memory display) whose requests the station carries.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "library/remote/remote.h"
#include "library/transport/api_area.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

namespace qe::test::station {

using Bytes = std::vector<uint8_t>;
inline constexpr int kSafetyMs = 30000;  // a safety net only; steps go by sequence
// The reply flags of a current QeLinkC: last error, seek and the new numbering.
inline constexpr uint32_t kAllReplies = 0x100 | 0x20000 | 0x10000000;

inline Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
inline uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
inline Bytes u16(const std::u16string& s) {
  Bytes b;
  for (char16_t c : s) b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8)});
  b.insert(b.end(), {0, 0});
  return b;
}

// A frame from QeLinkC: task word 0, then the records.
inline Bytes frame(const Bytes& records) {
  const Bytes body = cat({le32(0), records});
  char head[16];
  std::snprintf(head, sizeof head, "%06zu", body.size() + 2);
  return cat({Bytes(head, head + 6), Bytes{0, 0}, body});
}
inline Bytes chunk(const Bytes& data, uint32_t more = 0) { return frame(cat({le32(216), le32(more), data})); }

inline Bytes take(int s, size_t n) {
  if (n == 0) return {};  // a TCP recv of nothing waits for data
  Bytes b(n);
  const ssize_t got = ::recv(s, b.data(), n, MSG_WAITALL);
  b.resize(got > 0 ? size_t(got) : 0);
  return b;
}
inline void give(int s, const Bytes& b) { ::send(s, b.data(), b.size(), MSG_NOSIGNAL); }

// The next frame's records (without its task word), keep-alives skipped
// unless asked for.
inline Bytes next_request(int s, bool keep_alives = false) {
  for (;;) {
    const Bytes head = take(s, 8);
    if (head.size() != 8) return {};
    const Bytes body = take(s, size_t(std::stol(std::string(head.begin(), head.begin() + 6))) - 2);
    if (!keep_alives && body.size() >= 8 && get32(&body[4]) == 219) continue;
    return body.size() >= 4 ? Bytes(body.begin() + 4, body.end()) : Bytes{};
  }
}

// A listening TCP port on loopback.
struct Port {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  uint16_t number = 0;
  Port() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    number = ntohs(a.sin_port);
    ::listen(fd, 4);
  }
  ~Port() { ::close(fd); }
  // The next connection; -1 when none came within the safety net.
  int take() {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kSafetyMs) <= 0) return -1;
    const int s = ::accept(fd, nullptr, nullptr);
    const timeval limit{kSafetyMs / 1000, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return s;
  }
};

// A local server, a station in its session with the test as QeLinkC, and
// the test process registered as the station's program "prog".
class Session {
 public:
  // `args` follow the host and port on the station's command line.
  // `program_first`: the program registers before the station starts, as
  // the one that starts it with "remote_nfs" (which gets the own pid).
  Session(const std::string& tag, uint32_t reply_flags, std::vector<std::string> args = {},
          bool program_first = false)
      : display_(unique_display(tag)), server_(display_) {
    if (!area_.open(display_)) return;
    ::setenv("QEDISPLAY", display_.c_str(), 1);
    ::setenv("USER_PATH", user_.path().c_str(), 1);
    if (program_first) {
      own_ = connect_as("prog");
      for (std::string& a : args)
        if (a == "remote_nfs") a += "_" + std::to_string(getpid());
    }
    args.insert(args.begin(), {station_binary(), "-host=127.0.0.1", "-port=" + std::to_string(port_.number)});
    log_ = user_.file("station.txt");
    pid_ = start_process(args, env(), log_);
    s_ = port_.take();
    if (s_ < 0) return;
    const Bytes head = take(s_, 40);
    if (head.size() != 40) return;
    for (int i = 0; i < 4; ++i) take(s_, get32(&head[20 + 4 * i]));
    give(s_, cat({Bytes{'o', 'k'}, le32(7406), le32(reply_flags)}));
    if (!program_first) own_ = connect_as("prog");
    for (int waited = 0; waited < kSafetyMs && index_ <= 0; waited += 10) {
      for (int32_t i = 1; i < qe_get_max_tasks(); ++i)
        if (qe_get_task_table()[i].pid == pid_ && qe_get_task_table()[i].registration_tick) index_ = i;
      platform::sleep_ms(10);
    }
    // Requests go only to a station in its session.
    for (int waited = 0; waited < kSafetyMs && index_ > 0; waited += 10) {
      if (connected()) break;
      platform::sleep_ms(10);
    }
  }
  ~Session() {
    if (own_ > 0) qe_deinit_appl();
    if (s_ >= 0) ::close(s_);
    if (pid_ > 0 && ::kill(pid_, 0) == 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool ready() const { return own_ > 0 && index_ > 0 && s_ >= 0; }
  bool connected() const {
    return index_ > 0 && qe::remote::entry_state(qe_get_task_table()[index_]) == "connected";
  }
  // The test's program leaves the display.
  void leave() {
    qe_deinit_appl();
    own_ = 0;
  }
  // The accepted link: the test reads the station's frames and answers here.
  int link() const { return s_; }
  pid_t station() const { return pid_; }
  int32_t station_index() const { return index_; }
  int32_t own() const { return own_; }
  std::string output() const { return slurp(log_); }
  // The station's exit code once it ended.
  int finish() {
    const int code = exit_code(wait_child(pid_, kSafetyMs));
    pid_ = -1;
    return code;
  }
  // Another QeLinkS of this display for the same host and port.
  pid_t start_another(const std::vector<std::string>& more, const std::string& log_name) {
    std::vector<std::string> argv = {station_binary(), "-host=127.0.0.1", "-port=" + std::to_string(port_.number)};
    argv.insert(argv.end(), more.begin(), more.end());
    return start_process(argv, env(), user_.file(log_name));
  }

 private:
  static std::string station_binary() { return QE_BINARY_DIR "/bin/QeLinkS"; }
  std::vector<std::pair<std::string, std::string>> env() const {
    return {{"QEDISPLAY", display_}, {"SARVINT9", install_.path()}, {"USER_PATH", user_.path()}};
  }

  std::string display_;
  ServerGuard server_;
  AreaView area_;
  TempDir install_, user_;
  Port port_;
  std::string log_;
  pid_t pid_ = -1;
  int s_ = -1;
  int32_t own_ = 0, index_ = 0;
};

}  // namespace qe::test::station
