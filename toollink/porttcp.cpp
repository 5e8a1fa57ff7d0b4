// TCP connections of the port layer: non-blocking sockets polled by their
// users and kept connected by the slot's worker.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "toollink/hostlog.h"
#include "toollink/port_internal.h"

namespace qe::toollink {

namespace {

constexpr int kConnectWaitMs = 2000;
constexpr int kWriteWaitMs = 5300;

void close_socket(int s) {
  ::shutdown(s, SHUT_RDWR);
  ::close(s);
}

// -1 with errno kept, for the open's log line.
int fail_open(PORT_DATA* d, int s, int rc) {
  d->lastError = errno;
  if (s >= 0) close_socket(s);
  return rc;
}

void tcp_init(PORT_DATA* d) { d->fd = -1; }
void tcp_clean(PORT_DATA*) {}

int tcp_reset(PORT_DATA* d) {
  port_tcpClose(d);
  return port_tcpOpen(d);
}

}  // namespace

int port_tcpOpen(PORT_DATA* d) {
  SlotLock guard(d);
  if (d->fd >= 0) return 1;
  status_clear(d, PORT_STATUS_CONNECTED);
  PORT_SPLIT_URI split{};
  if (port_splitUri(d->name, &split) != 1 || split.enType != PORT_TYPE_TCP) return -2;
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return fail_open(d, -1, -3);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return fail_open(d, s, -4);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(split.stIP.usRemotePort);
  uint32_t address = 0;
  if (port_resolveHost(split.stIP.acRemoteIP, &address) != 1) {
    errno = EINVAL;
    return fail_open(d, s, -6);
  }
  remote.sin_addr.s_addr = address;
  const int flags = ::fcntl(s, F_GETFL);
  if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) return fail_open(d, s, -5);
  if (::connect(s, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)
    return fail_open(d, s, -6);
  pollfd pfd{s, POLLOUT, 0};
  const int ready = ::poll(&pfd, 1, kConnectWaitMs);
  if (ready < 0) return fail_open(d, s, -6);
  // A refusal that the wait reports through the socket's error counts as not
  // writable: a peer that is down is a time-out to the caller.
  int error = 0;
  socklen_t len = sizeof error;
  if (ready == 0 || !(pfd.revents & POLLOUT) || ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) != 0 ||
      error != 0) {
    errno = error ? error : ETIMEDOUT;
    return fail_open(d, s, -7);
  }
  d->fd = s;
  status_set(d, PORT_STATUS_CONNECTED);
  HostLogMessage(LOG_INFO, "Socket %d open - port: %s", s, d->name);
  return 1;
}

int port_tcpClose(PORT_DATA* d) {
  SlotLock guard(d);
  if (d->fd >= 0) close_socket(d->fd);
  d->fd = -1;
  status_clear(d, PORT_STATUS_CONNECTED);
  return 1;
}

int port_tcpRead(PORT_DATA* d, void* buffer, uint32_t count, uint32_t* read) {
  *read = 0;
  const int s = d->fd;
  if (s < 0) return -3;
  pollfd pfd{s, POLLIN, 0};
  int avail = 0;
  ssize_t n = 0;
  if (::poll(&pfd, 1, 1) > 0 && ::ioctl(s, FIONREAD, &avail) == 0) {
    n = ::recv(s, buffer, count, MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      HostLogMessage(LOG_WARNING, "Recv error %s on socket %d - port: %s", std::strerror(errno), s, d->name);
      status_set(d, PORT_STATUS_RESET);
      return -1;
    }
  }
  if (n <= 0) {
    CptSleepDeep(2);
    return -1;
  }
  *read = static_cast<uint32_t>(n);
  dump_bytes(d, "read", buffer, *read);
  return 1;
}

int port_tcpWrite(PORT_DATA* d, const void* data, uint32_t count, uint32_t* written) {
  *written = 0;
  const int s = d->fd;
  if (s < 0) return -3;
  const auto* p = static_cast<const uint8_t*>(data);
  const uint32_t start = clock_getTick();
  // A non-blocking send may take part of a large frame: the rest follows
  // within the same limit, so the frame leaves whole or the call fails.
  while (*written < count) {
    const int left = kWriteWaitMs - static_cast<int>(clock_getTick() - start);
    pollfd pfd{s, POLLOUT, 0};
    const int ready = left > 0 ? ::poll(&pfd, 1, left) : 0;
    if (ready <= 0) {
      HostLogMessage(LOG_WARNING, "port_tcpWrite failed: %d, written %p, ptr: %p, select result: %d", -1,
                     static_cast<void*>(written), data, ready);
      return -1;
    }
    const ssize_t n = ::send(s, p + *written, count - *written, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      dump_bytes(d, "write", p + *written, static_cast<uint32_t>(n));
      *written += static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (*written == 0) return -5;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    HostLogMessage(LOG_WARNING, "Send error %s on socket %d - port: %s", std::strerror(n < 0 ? errno : EPIPE), s,
                   d->name);
    status_set(d, PORT_STATUS_RESET);
    return -2;
  }
  return 1;
}

const PortOps& tcp_ops() {
  static const PortOps ops{PORT_CONNECTION_TCP, tcp_init,      tcp_clean,    port_tcpOpen,
                           port_tcpClose,       tcp_reset,     port_tcpRead, port_tcpWrite};
  return ops;
}

}  // namespace qe::toollink
