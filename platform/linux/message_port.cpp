#include "platform/message_port.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/linux/names.h"
#include "platform/process.h"

namespace qe::platform {
namespace {

struct Port {
  int fd = -1;
  pid_t owner = 0;  // the process that opened it; a forked child opens its own
  std::vector<int> watched;
};

Port& port() {
  static Port p;
  return p;
}

// The system's processes never change their user.
uid_t own_uid() {
  static const uid_t uid = getuid();
  return uid;
}

// Abstract socket address "\0qe.<uid>[.<ns>].port.<pid>".
socklen_t port_address(pid_t pid, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::string name = linux_impl::object_prefix() + "port." + std::to_string(pid);
  size_t n = std::min(name.size(), sizeof addr->sun_path - 2);
  std::memcpy(addr->sun_path + 1, name.data(), n);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

// Receives one datagram; false when none or it came from another user.
bool receive(Message* out) {
  Message m;
  iovec iov{&m, sizeof m};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
  msghdr h{};
  h.msg_iov = &iov;
  h.msg_iovlen = 1;
  h.msg_control = control;
  h.msg_controllen = sizeof control;
  ssize_t n = recvmsg(port().fd, &h, MSG_DONTWAIT);
  if (n != static_cast<ssize_t>(sizeof m)) return false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
      ucred cred;
      std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
      if (cred.uid != own_uid()) return false;
      *out = m;
      return true;
    }
  }
  return false;
}

}  // namespace

bool port_open() {
  Port& p = port();
  if (p.fd >= 0 && p.owner == current_process_id()) return true;
  if (p.fd >= 0) close(p.fd);  // inherited across fork: not ours
  p.fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (p.fd < 0) return false;
  int on = 1;
  setsockopt(p.fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  int size = 1 << 20;
  setsockopt(p.fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  sockaddr_un addr;
  socklen_t len = port_address(current_process_id(), &addr);
  if (bind(p.fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    close(p.fd);
    p.fd = -1;
    return false;
  }
  p.owner = current_process_id();
  return true;
}

void port_close() {
  Port& p = port();
  if (p.fd >= 0) close(p.fd);
  p.fd = -1;
  p.owner = 0;
}

int port_fd() { return port_open() ? port().fd : -1; }

bool post_message(pid_t pid, const Message& msg) {
  if (pid <= 0 || !port_open()) return false;
  sockaddr_un addr;
  socklen_t len = port_address(pid, &addr);
  ssize_t n = sendto(port().fd, &msg, sizeof msg, MSG_DONTWAIT | MSG_NOSIGNAL,
                     reinterpret_cast<sockaddr*>(&addr), len);
  return n == static_cast<ssize_t>(sizeof msg);
}

bool peek_message(Message* out) {
  if (!port_open()) return false;
  // Datagrams of other users are dropped; keep reading past them.
  for (int i = 0; i < 64; ++i) {
    if (receive(out)) return true;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
  }
  return false;
}

bool message_waiting() {
  if (!port_open()) return false;
  pollfd fds[8];
  nfds_t n = 0;
  fds[n++] = pollfd{port().fd, POLLIN, 0};
  for (int fd : port().watched)
    if (n < std::size(fds)) fds[n++] = pollfd{fd, POLLIN, 0};
  return poll(fds, n, 0) > 0;
}

Wait wait_message(Message* out, int timeout_ms) {
  if (!port_open()) return Wait::Error;
  uint64_t deadline = timeout_ms < 0 ? 0 : ticks_us() / 1000 + static_cast<uint64_t>(timeout_ms);
  std::vector<pollfd> fds;
  for (;;) {
    errno = 0;
    if (receive(out)) return Wait::Message;
    int left = -1;
    if (timeout_ms >= 0) {
      uint64_t now = ticks_us() / 1000;
      if (now >= deadline) return Wait::Timeout;
      left = static_cast<int>(deadline - now);
    }
    fds.assign(1, pollfd{port().fd, POLLIN, 0});
    for (int fd : port().watched) fds.push_back(pollfd{fd, POLLIN, 0});
    int r = poll(fds.data(), fds.size(), left);
    if (r < 0 && errno != EINTR) return Wait::Error;
    for (size_t i = 1; r > 0 && i < fds.size(); ++i)
      if (fds[i].revents) return Wait::Fd;
  }
}

void watch_fd(int fd) {
  auto& w = port().watched;
  if (std::find(w.begin(), w.end(), fd) == w.end()) w.push_back(fd);
}

void unwatch_fd(int fd) {
  auto& w = port().watched;
  w.erase(std::remove(w.begin(), w.end(), fd), w.end());
}

}  // namespace qe::platform
