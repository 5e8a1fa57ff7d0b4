// The test process as QeLinkC on loopback for a real QeLinkS: the listening
// port, the connection request, frames, and a rig with a local Sarvint9 on
// the memory display.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "library/core/signals_internal.h"
#include "link/frames/frame_format.h"
#include "link/station/links_frames.h"
#include "link/station/links_station.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

namespace qe::link {
namespace {

using qe::test::AreaView;
using qe::test::ServerGuard;
using Bytes = std::vector<uint8_t>;

constexpr int kSafetyMs = 30000;  // a safety net only; steps go by sequence

std::string station_binary() { return QE_BINARY_DIR "/bin/QeLinkS"; }

Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

Bytes accept_reply() {
  Bytes b{'o', 'k'};
  for (const Bytes& w : {le32(7406), le32(0)}) b.insert(b.end(), w.begin(), w.end());
  return b;
}

[[maybe_unused]] Bytes answer(uint32_t version, uint32_t port, uint32_t flags) {
  Bytes b{'o', 'k'};
  for (uint32_t w : {version, port, flags}) {
    const Bytes x = le32(w);
    b.insert(b.end(), x.begin(), x.end());
  }
  return b;
}

// A frame from QeLinkC: one record, task word 0.
[[maybe_unused]] Bytes frame(int32_t command) {
  Bytes body = le32(0);
  const Bytes c = le32(uint32_t(command));
  body.insert(body.end(), c.begin(), c.end());
  char head[16];
  std::snprintf(head, sizeof head, "%06zu", body.size() + 2);
  Bytes f(head, head + 6);
  f.push_back(0);
  f.push_back(0);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

// A TCP port on loopback, bound at once; it refuses until it listens.
struct Port {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  uint16_t number = 0;
  Port() {
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    number = ntohs(a.sin_port);
  }
  ~Port() { ::close(fd); }
  void listen() { ::listen(fd, 4); }
  bool pending() {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }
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

Bytes take(int s, size_t n) {
  if (n == 0) return {};  // a TCP recv of nothing waits for data
  Bytes b(n);
  const ssize_t got = ::recv(s, b.data(), n, MSG_WAITALL);
  b.resize(got > 0 ? size_t(got) : 0);
  return b;
}

void give(int s, const Bytes& b) { ::send(s, b.data(), b.size(), MSG_NOSIGNAL); }

struct Request {
  uint32_t flags = 0;
  std::string host, user, password, command;
};

Request read_request(int s) {
  Request r;
  const Bytes head = take(s, 40);
  if (head.size() != 40) return r;
  r.flags = get32(head.data() + 12);
  const uint32_t n[4] = {get32(&head[20]), get32(&head[24]), get32(&head[28]), get32(&head[32])};
  std::string* field[4] = {&r.host, &r.user, &r.password, &r.command};
  for (int i = 0; i < 4; ++i) {
    const Bytes t = take(s, n[i]);
    field[i]->assign(t.begin(), t.end());
  }
  return r;
}

// True when the peer closed without sending more.
[[maybe_unused]] bool closed(int s) {
  uint8_t b;
  return ::recv(s, &b, 1, 0) == 0;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A local server, an installation, a user directory and the stations the
// test starts.
class Rig {
 public:
  // `server_env` goes to the server only (an X DISPLAY for its windows);
  // `server` is the server program, the programs it starts found beside it.
  explicit Rig(std::vector<std::pair<std::string, std::string>> server_env = {},
               const std::string& server = test::server_binary())
      : display_(test::unique_display("lks")), server_(display_, {}, std::move(server_env), server) {
    ready_ = area_.open(display_);
  }
  ~Rig() {
    for (pid_t p : pids_)
      if (p > 0 && ::kill(p, 0) == 0) {
        ::kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
      }
    for (const std::string& log : logs_) std::remove(log.c_str());
  }
  bool ready() const { return ready_; }
  // The stations' installation directory.
  const std::string& install() const { return install_.path(); }
  const std::string& display() const { return display_; }
  AreaView& area() { return area_; }

  pid_t start(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
    args.insert(args.begin(), station_binary());
    env.emplace_back("QEDISPLAY", display_);
    env.emplace_back("SARVINT9", install_.path());
    env.emplace_back("USER_PATH", user_.path());
    logs_.push_back(user_.file("station" + std::to_string(logs_.size()) + ".txt"));
    const pid_t pid = test::start_process(args, env, logs_.back());
    pids_.push_back(pid);
    return pid;
  }
  std::string output(size_t station = 0) const { return test::slurp(logs_.at(station)); }
  // Waits until the station's output holds `what` `times` times.
  bool await_output(const std::string& what, size_t times = 1, size_t station = 0) const {
    for (int waited = 0; waited < kSafetyMs; waited += 20) {
      if (count(output(station), what) >= times) return true;
      platform::sleep_ms(20);
    }
    return false;
  }
  // A station another one started; ended with the rig when still running.
  void adopt(pid_t pid) { pids_.push_back(pid); }
  int finish(size_t station = 0) { return test::exit_code(test::wait_child(pids_.at(station), kSafetyMs)); }

  const task_entry* entry_of(pid_t pid) {
    for (int32_t i = 1; i < area_.tasks(); ++i)
      if (area_.entry(i)->pid == pid && area_.entry(i)->registration_tick) return area_.entry(i);
    return nullptr;
  }
  // Waits until the station's task text reads `text`.
  bool await_text(pid_t pid, const std::string& text) {
    for (int waited = 0; waited < kSafetyMs; waited += 10) {
      if (const task_entry* e = entry_of(pid); e && links_task_text(*e) == text) return true;
      platform::sleep_ms(10);
    }
    return false;
  }
  bool transfer_memory_left(const std::string& name) {
    void* m = qe_shared_memory_open(("qelinks_" + name).c_str());
    if (m) qe_shared_memory_close(("qelinks_" + name).c_str());
    return m != nullptr;
  }

 private:
  std::string display_;
  ServerGuard server_;
  AreaView area_;
  bool ready_ = false;
  test::TempDir install_, user_;
  std::vector<pid_t> pids_;
  std::vector<std::string> logs_;
};

[[maybe_unused]] std::string port_arg(const Port& p) { return "-port=" + std::to_string(p.number); }

// Brings a station on `port` into its session; the accepted socket.
[[maybe_unused]] int into_session(Rig& rig, Port& port, pid_t pid) {
  const int s = port.take();
  read_request(s);
  give(s, accept_reply());
  EXPECT_TRUE(rig.await_text(pid, "connected"));
  return s;
}

}  // namespace
}  // namespace qe::link
