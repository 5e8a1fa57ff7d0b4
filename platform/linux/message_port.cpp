#include "platform/message_port.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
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
  bool bell_given;  // this process's bell went with a message to the peer
};
constexpr size_t kPeersKept = 16;

// Another process's bell, as it handed it over with a message.
struct Bell {
  pid_t pid;
  int fd;
};
// A server keeps those of its clients (32 task slots unless told otherwise);
// beyond this the oldest is let go, and its process is woken by a message.
constexpr size_t kBellsKept = 256;

// Tags of the epoll set; watched descriptors are tagged by their number.
constexpr uint64_t kPortTag = uint64_t{1} << 32;
constexpr uint64_t kBellTag = uint64_t{2} << 32;

struct Port {
  int fd = -1;
  pid_t owner = 0;  // the process that opened it; a forked child opens its own
  int poller = -1;  // epoll set: the port, the own bell, the watched descriptors
  int bell = -1;    // eventfd others ring to wake this process
  bool rung = false;  // a ring taken from the set and not yet reported
  std::vector<int> watched;
  std::vector<Peer> peers;  // most recently used last
  std::vector<Bell> bells;  // most recently used last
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

void keep_bell(pid_t pid, int fd);
void give_bell(pid_t pid);

// Whether a descriptor another process handed over is an eventfd: only such
// a descriptor is ever written as a bell.
bool is_eventfd(int fd) {
  char link[64];
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
  if (n <= 0) return false;
  link[n] = 0;
  return std::strcmp(link, "anon_inode:[eventfd]") == 0;
}

// What a process sends that carries only its bell: no message.
constexpr Message kBellOnly{0, UINT32_MAX, 0, 0};

bool is_bell_only(const Message& m) {
  return m.message == kBellOnly.message && m.window == kBellOnly.window && m.wparam == 0 && m.lparam == 0;
}

enum class Received { Message, Dropped, None };

// Receives one datagram. A message may carry its sender's bell (kept for
// rings to the sender); one that carries only the bell is not a message.
// Datagrams of other users are dropped with whatever they carry.
Received receive(Message* out) {
  Message m;
  iovec iov{&m, sizeof m};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(sizeof(int))];
  msghdr h{};
  h.msg_iov = &iov;
  h.msg_iovlen = 1;
  h.msg_control = control;
  h.msg_controllen = sizeof control;
  ssize_t n = recvmsg(port().fd, &h, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  if (n < 0) return Received::None;
  const ucred* cred = nullptr;
  int handed = -1;
  for (cmsghdr* c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c)) {
    if (c->cmsg_level != SOL_SOCKET) continue;
    if (c->cmsg_type == SCM_CREDENTIALS) cred = reinterpret_cast<const ucred*>(CMSG_DATA(c));
    if (c->cmsg_type == SCM_RIGHTS) {
      // One descriptor is room for; the kernel closed any beyond it.
      const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (size_t i = 0; i < count; ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
        if (handed < 0) handed = fd;
        else close(fd);
      }
    }
  }
  ucred sender{};
  if (cred) std::memcpy(&sender, cred, sizeof sender);
  const bool ours = cred && sender.uid == own_uid() && n == static_cast<ssize_t>(sizeof m);
  const bool bell_only = handed >= 0 && is_bell_only(m);
  if (handed >= 0) {
    if (ours && sender.pid > 0 && is_eventfd(handed)) {
      keep_bell(sender.pid, handed);
      if (!bell_only) give_bell(sender.pid);
    } else {
      close(handed);
    }
  }
  if (!ours || bell_only) return Received::Dropped;
  *out = m;
  return Received::Message;
}

void forget_bells() {
  for (const Bell& bell : port().bells) close(bell.fd);
  port().bells.clear();
}

void drop_bell(pid_t pid) {
  auto& bells = port().bells;
  for (size_t i = 0; i < bells.size(); ++i)
    if (bells[i].pid == pid) {
      close(bells[i].fd);
      bells.erase(bells.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

// A bell replaces the one kept for its pid (a new process under a reused pid).
void keep_bell(pid_t pid, int fd) {
  drop_bell(pid);
  auto& bells = port().bells;
  if (bells.size() >= kBellsKept) {
    close(bells.front().fd);
    bells.erase(bells.begin());
  }
  bells.push_back(Bell{pid, fd});
}

void forget_peers() {
  for (const Peer& peer : port().peers) close(peer.fd);
  port().peers.clear();
}

// A port that refuses a send has gone, and with it the bell of its process.
void forget_peer(pid_t pid) {
  drop_bell(pid);
  auto& peers = port().peers;
  for (size_t i = 0; i < peers.size(); ++i)
    if (peers[i].pid == pid) {
      close(peers[i].fd);
      peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

// The socket connected to `pid`'s port; null when it has none.
Peer* peer_socket(pid_t pid) {
  auto& peers = port().peers;
  for (size_t i = 0; i < peers.size(); ++i)
    if (peers[i].pid == pid) {
      Peer found = peers[i];
      peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
      peers.push_back(found);
      return &peers.back();
    }
  sockaddr_un addr;
  socklen_t len = port_address(pid, &addr);
  if (!len) return nullptr;
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    close(fd);
    return nullptr;
  }
  if (peers.size() >= kPeersKept) {
    close(peers.front().fd);
    peers.erase(peers.begin());
  }
  peers.push_back(Peer{pid, fd, false});
  return &peers.back();
}

// Sends one datagram through a peer's socket; the first one to each peer
// carries this process's bell, so that the peer can ring it from then on.
ssize_t send_to_peer(Peer* peer, const Message& msg) {
  const int bell = port().bell;
  if (peer->bell_given || bell < 0) return send(peer->fd, &msg, sizeof msg, MSG_DONTWAIT | MSG_NOSIGNAL);
  iovec iov{const_cast<Message*>(&msg), sizeof msg};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr h{};
  h.msg_iov = &iov;
  h.msg_iovlen = 1;
  h.msg_control = control;
  h.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&h);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &bell, sizeof bell);
  ssize_t n = sendmsg(peer->fd, &h, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n == static_cast<ssize_t>(sizeof msg)) peer->bell_given = true;
  return n;
}

// A peer that handed over its bell with a message gets this process's in
// return, in a datagram that carries only the bell (and asks for nothing back).
void give_bell(pid_t pid) {
  if (pid == port().owner) return;
  Peer* peer = peer_socket(pid);
  if (!peer) return;
  peer->bell_given = false;
  send_to_peer(peer, kBellOnly);
}

void add_to_set(int fd, uint32_t events, uint64_t tag) {
  epoll_event e{};
  e.events = events;
  e.data.u64 = tag;
  epoll_ctl(port().poller, EPOLL_CTL_ADD, fd, &e);
}

// The own bell: rings pile up in its counter, which is never read; the set
// reports each ring once (edge-triggered).
void open_bell() {
  Port& p = port();
  p.poller = epoll_create1(EPOLL_CLOEXEC);
  p.bell = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (p.poller < 0) return;
  add_to_set(p.fd, EPOLLIN, kPortTag);
  if (p.bell >= 0) add_to_set(p.bell, EPOLLIN | EPOLLET, kBellTag);
  for (int fd : p.watched) add_to_set(fd, EPOLLIN, static_cast<uint32_t>(fd));
}

void close_bell() {
  Port& p = port();
  if (p.poller >= 0) close(p.poller);
  if (p.bell >= 0) close(p.bell);
  p.poller = p.bell = -1;
  p.rung = false;
}

// What the set reports within timeout_ms: a ring is noted in `rung`.
struct Ready {
  bool port = false;
  bool watched = false;
  int count = 0;  // -1 on an error
};

Ready look(int timeout_ms) {
  Port& p = port();
  Ready r;
  epoll_event events[16];
  r.count = epoll_wait(p.poller, events, 16, timeout_ms);
  for (int i = 0; i < r.count; ++i) {
    const uint64_t tag = events[i].data.u64;
    if (tag == kBellTag) p.rung = true;
    else if (tag == kPortTag) r.port = true;
    else r.watched = true;
  }
  return r;
}

// A ring reaches the waits as the wake-up signal: message 1025, lParam 1.
bool take_ring(Message* out) {
  if (!port().rung) return false;
  port().rung = false;
  *out = Message{};
  out->message = 1025;
  out->lparam = 1;
  return true;
}

}  // namespace

bool port_open() {
  Port& p = port();
  if (p.fd >= 0 && p.owner == current_process_id()) return true;
  if (p.fd >= 0) close(p.fd);  // inherited across fork: not ours
  forget_peers();
  forget_bells();
  close_bell();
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
  open_bell();
  static const bool unlink_at_exit = std::atexit(unlink_own_port) == 0;
  (void)unlink_at_exit;
  return true;
}

void port_close() {
  Port& p = port();
  unlink_own_port();
  forget_peers();
  forget_bells();
  close_bell();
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
    Peer* peer = peer_socket(pid);
    if (!peer) return Post::NoPort;
    ssize_t n = send_to_peer(peer, msg);
    if (n == static_cast<ssize_t>(sizeof msg)) return Post::Sent;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return Post::Full;
    forget_peer(pid);
  }
  return Post::NoPort;
}

bool post_message(pid_t pid, const Message& msg) { return post(pid, msg) == Post::Sent; }

void forget_bell(pid_t pid) {
  if (!port_open()) return;
  drop_bell(pid);
  for (Peer& peer : port().peers)
    if (peer.pid == pid) peer.bell_given = false;
}

bool ring(pid_t pid) {
  if (pid <= 0 || !port_open()) return false;
  auto& bells = port().bells;
  for (size_t i = bells.size(); i-- > 0;)
    if (bells[i].pid == pid) {
      const uint64_t one = 1;
      return write(bells[i].fd, &one, sizeof one) == static_cast<ssize_t>(sizeof one);
    }
  return false;
}

bool peek_message(Message* out) {
  if (!port_open()) return false;
  if (take_ring(out)) return true;
  // Datagrams of other users, and bells alone, are dropped; keep reading past them.
  for (int i = 0; i < 64; ++i) {
    Received r = receive(out);
    if (r == Received::Message) return true;
    if (r == Received::None) break;
  }
  if (port().poller >= 0) look(0);
  return take_ring(out);
}

int drop_messages(uint32_t message) {
  if (!port_open()) return 0;
  std::vector<Message> kept;
  int dropped = 0;
  // Bounded by what the port can hold: a sender that keeps posting does not
  // hold the caller here.
  for (int i = 0; i < 4096; ++i) {
    Message m;
    const Received r = receive(&m);
    if (r == Received::None) break;
    if (r != Received::Message) continue;
    if (m.message == message) ++dropped;
    else kept.push_back(m);
  }
  for (const Message& m : kept) post(current_process_id(), m);
  return dropped;
}

bool message_waiting() {
  if (!port_open()) return false;
  if (port().rung) return true;
  if (port().poller < 0) return false;
  return look(0).count > 0;
}

Wait wait_message(Message* out, int timeout_ms) {
  return wait_message(out, timeout_ms, timeout_ms > 0 ? ticks_us() : 0);
}

Wait wait_message(Message* out, int timeout_ms, uint64_t started_us) {
  if (!port_open() || port().poller < 0) return Wait::Error;
  const uint64_t deadline = timeout_ms < 0 ? 0 : started_us / 1000 + static_cast<uint64_t>(timeout_ms);
  // The set is looked at first: a process that sleeps on its port again and
  // again (a server between requests) then makes no receive that finds nothing.
  for (bool first = true;;) {
    if (take_ring(out)) return Wait::Message;
    // The first wait takes the whole time: the caller has just read the clock.
    int left = timeout_ms;
    if (timeout_ms >= 0 && !first) {
      const uint64_t now = ticks_us() / 1000;
      left = now >= deadline ? 0 : static_cast<int>(deadline - now);
    }
    first = false;
    Ready r = look(left);
    if (r.count < 0 && errno != EINTR) return Wait::Error;
    if (r.port && receive(out) == Received::Message) return Wait::Message;
    if (take_ring(out)) return Wait::Message;
    if (r.watched) return Wait::Fd;
    if (r.count == 0 && left == 0) return Wait::Timeout;
  }
}

void watch_fd(int fd) {
  auto& w = port().watched;
  if (std::find(w.begin(), w.end(), fd) != w.end()) return;
  w.push_back(fd);
  if (port().poller >= 0) add_to_set(fd, EPOLLIN, static_cast<uint32_t>(fd));
}

void unwatch_fd(int fd) {
  auto& w = port().watched;
  w.erase(std::remove(w.begin(), w.end(), fd), w.end());
  if (port().poller >= 0) epoll_ctl(port().poller, EPOLL_CTL_DEL, fd, nullptr);
}

}  // namespace qe::platform
