#include "web_output.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "library/core/signals.h"
#include "web_state.h"

namespace qe {
namespace {

// Written bytes are cut off the front once they are this many and most of the queue.
constexpr size_t kCompactBytes = 64 * 1024;
// Unread input dropped before a close, at most.
constexpr size_t kDrainBytes = 256 * 1024;

ssize_t write_some(int fd, const char* p, size_t n) {
  ssize_t w = send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
  // A session's browser may arrive on a descriptor that is no socket.
  if (w < 0 && errno == ENOTSOCK) w = write(fd, p, n);
  return w;
}

}  // namespace

void Outbox::add(const void* data, size_t n) {
  if (n) bytes.append(static_cast<const char*>(data), n);
}

size_t unsent_in_kernel(int fd) {
  int n = 0;
  return ioctl(fd, SIOCOUTQ, &n) == 0 && n > 0 ? static_cast<size_t>(n) : 0;
}

Flushed flush_outbox(int fd, Outbox& out) {
  while (out.waiting() > 0) {
    ssize_t n = write_some(fd, out.bytes.data() + out.sent, out.waiting());
    if (n > 0) {
      out.sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (out.sent >= kCompactBytes && out.sent * 2 >= out.bytes.size()) {
        out.bytes.erase(0, out.sent);
        out.sent = 0;
      }
      return Flushed::kWaiting;
    }
    return Flushed::kFailed;
  }
  out.bytes.clear();
  out.sent = 0;
  return Flushed::kAll;
}

std::vector<Lingering>& lingering_connections() {
  static std::vector<Lingering> l;
  return l;
}

namespace {

// Drops what the peer sent; false once it has closed its side.
bool drop_input(int fd) {
  char buf[4096];
  size_t dropped = 0;
  while (dropped < kDrainBytes) {
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      dropped += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

// One step of a lingering close; true when the connection can be closed:
// everything is written and either the peer has it or has closed its side
// (then no unread input is left to turn the close into a reset).
bool lingered(Lingering& c) {
  bool open = drop_input(c.fd);
  Flushed f = flush_outbox(c.fd, c.out);
  if (f != Flushed::kAll) return f == Flushed::kFailed;
  if (!c.shut) {
    shutdown(c.fd, SHUT_WR);
    c.shut = true;
  }
  return !open || unsent_in_kernel(c.fd) == 0;
}

}  // namespace

void close_connection(int fd) {
  drop_input(fd);
  close(fd);
}

void linger_then_close(int fd, Outbox out, uint32_t address, bool answer) {
  Lingering c{fd, address, answer, qe_get_ticks(), false, std::move(out)};
  if (lingered(c)) {
    close_connection(fd);
    return;
  }
  lingering_connections().push_back(std::move(c));
}

void serve_lingering(uint32_t now, uint32_t limit_ms) {
  std::vector<Lingering>& l = lingering_connections();
  for (size_t i = 0; i < l.size();) {
    if (!lingered(l[i]) && ticks_since(now, l[i].since) <= limit_ms) {
      ++i;
      continue;
    }
    close_connection(l[i].fd);
    l.erase(l.begin() + static_cast<long>(i));
  }
}

void close_lingering() {
  for (const Lingering& c : lingering_connections()) close(c.fd);
  lingering_connections().clear();
}

}  // namespace qe
