#include "platform/message_port.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

// A socket connected to another process's port: a send through it needs no
// look-up of the port's path, which would cost more than the send itself.
struct Peer {
  pid_t pid;
  int fd;
};
constexpr size_t kPeersKept = 16;

struct Port {
  int fd = -1;
  pid_t owner = 0;  // the process that opened it; a forked child opens its own
  std::vector<int> watched;
  std::vector<Peer> peers;  // most recently used last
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

// The socket "[<ns>.]port.<pid>" in the user's runtime directory: no other
// user can bind, read or flood it. 0 when the path does not fit.
socklen_t port_address(pid_t pid, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::string path = linux_impl::object_path("port." + std::to_string(pid));
  if (path.empty() || path.size() >= sizeof addr->sun_path) return 0;
  std::memcpy(addr->sun_path, path.data(), path.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
}

// The own socket's name goes with the process (a killed one's is collected
// by the next server start, platform/shm.h).
void unlink_own_port() {
  Port& p = port();
  if (p.fd < 0 || p.owner != current_process_id()) return;
  sockaddr_un addr;
  if (port_address(p.owner, &addr)) ::unlink(addr.sun_path);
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

void forget_peers() {
  for (const Peer& peer : port().peers) close(peer.fd);
  port().peers.clear();
}

void forget_peer(pid_t pid) {
  auto& peers = port().peers;
  for (size_t i = 0; i < peers.size(); ++i)
    if (peers[i].pid == pid) {
      close(peers[i].fd);
      peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

// The socket connected to `pid`'s port; -1 when it has none.
int peer_socket(pid_t pid) {
  auto& peers = port().peers;
  for (size_t i = 0; i < peers.size(); ++i)
    if (peers[i].pid == pid) {
      Peer found = peers[i];
      peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
      peers.push_back(found);
      return found.fd;
    }
  sockaddr_un addr;
  socklen_t len = port_address(pid, &addr);
  if (!len) return -1;
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    close(fd);
    return -1;
  }
  if (peers.size() >= kPeersKept) {
    close(peers.front().fd);
    peers.erase(peers.begin());
  }
  peers.push_back(Peer{pid, fd});
  return fd;
}

}  // namespace

bool port_open() {
  Port& p = port();
  if (p.fd >= 0 && p.owner == current_process_id()) return true;
  if (p.fd >= 0) close(p.fd);  // inherited across fork: not ours
  forget_peers();
  p.fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (p.fd < 0) return false;
  int on = 1;
  setsockopt(p.fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  int size = 1 << 20;
  setsockopt(p.fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  sockaddr_un addr;
  socklen_t len = port_address(current_process_id(), &addr);
  // A name left under this pid by an ended process is stale: the pid is ours now.
  int bound = len ? bind(p.fd, reinterpret_cast<sockaddr*>(&addr), len) : -1;
  if (bound != 0 && len && errno == EADDRINUSE && ::unlink(addr.sun_path) == 0)
    bound = bind(p.fd, reinterpret_cast<sockaddr*>(&addr), len);
  if (bound != 0 || chmod(addr.sun_path, 0600) != 0) {
    close(p.fd);
    p.fd = -1;
    return false;
  }
  p.owner = current_process_id();
  static const bool unlink_at_exit = std::atexit(unlink_own_port) == 0;
  (void)unlink_at_exit;
  return true;
}

void port_close() {
  Port& p = port();
  unlink_own_port();
  forget_peers();
  if (p.fd >= 0) close(p.fd);
  p.fd = -1;
  p.owner = 0;
}

int port_fd() { return port_open() ? port().fd : -1; }

Post post(pid_t pid, const Message& msg) {
  if (pid <= 0 || !port_open()) return Post::NoPort;
  // A kept connection may lead to a port that has gone (its process ended,
  // the pid was taken again): then once more through a fresh one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = peer_socket(pid);
    if (fd < 0) return Post::NoPort;
    ssize_t n = send(fd, &msg, sizeof msg, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(sizeof msg)) return Post::Sent;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return Post::Full;
    forget_peer(pid);
  }
  return Post::NoPort;
}

bool post_message(pid_t pid, const Message& msg) { return post(pid, msg) == Post::Sent; }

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
  // The poll comes first: a process that sleeps on its port again and again
  // (a server between requests) then makes no receive that finds nothing.
  for (;;) {
    int left = -1;
    if (timeout_ms >= 0) {
      uint64_t now = ticks_us() / 1000;
      left = now >= deadline ? 0 : static_cast<int>(deadline - now);
    }
    fds.assign(1, pollfd{port().fd, POLLIN, 0});
    for (int fd : port().watched) fds.push_back(pollfd{fd, POLLIN, 0});
    int r = poll(fds.data(), fds.size(), left);
    if (r < 0 && errno != EINTR) return Wait::Error;
    if (r > 0 && fds[0].revents) {
      errno = 0;
      if (receive(out)) return Wait::Message;
      continue;  // another user's datagram, dropped
    }
    for (size_t i = 1; r > 0 && i < fds.size(); ++i)
      if (fds[i].revents) return Wait::Fd;
    if (r == 0 && left == 0) return Wait::Timeout;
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
