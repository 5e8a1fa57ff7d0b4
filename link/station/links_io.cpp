// QeLinkS's reads and writes of link bytes: TCP sockets, or fifo 1 and fifo 2
// of the serial memory when the socket is -1.
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "library/trace/trace.h"
#include "link/frames/frame_format.h"
#include "link/frames/link_log.h"
#include "link/station/links_connect.h"
#include "link/station/links_frames.h"
#include "link/station/links_requests.h"
#include "link/station/links_serial.h"
#include "link/station/standin_links_session.h"
#include "link/station/links_status.h"
#include "platform/clock.h"

namespace qe::link {
namespace {

constexpr uint32_t kFastPollMs = 100;

long serial_pending(CommLinkRecord* comm) {
  LinksStats& seen = links().stats;
  for (const int32_t now = comm_load(comm->read_failures); seen.timeouts < now; ++seen.timeouts)
    link_log("Data transfer: timeout error\n");
  for (const int32_t now = comm_load(comm->bad_blocks); seen.crc_errors < now; ++seen.crc_errors)
    link_log("Data transfer: crc error\n");
  if (comm_running_pid(comm) == -1) {
    links_link_lost(0, kTextLinkLost, links_connect().connection_name.c_str());
    return -1;
  }
  const long used = fifo_used_bounded(comm_fifo1(comm), kCommFifo1Capacity);
  if (used == 0) platform::sleep_ms(10);
  return used > 0 ? used : -1;
}

long serial_read_exact(void* buffer, long n) {
  LinksLink& l = links();
  auto* p = static_cast<char*>(buffer);
  long got = 0;
  uint32_t since = qe_get_ticks();
  while (got < n && !l.shutting_down) {
    const long k = fifo_read_bounded(comm_fifo1(l.comm), kCommFifo1Capacity, p + got, n - got);
    if (k > 0) {
      got += k;
      since = qe_get_ticks();
      continue;
    }
    if (serial_pending(l.comm) > 0) continue;
    // The user closed the status window: the station ends.
    if (links_station().status_closed) {
      links_end(257);
      return -1;
    }
    if (qe_get_ticks() - since <= kSerialSilenceMs) continue;
    if (got > 0) {
      link_log("assume data lost, received = %ld expected = %ld\n", got, n);
      comm_drop_input(l.comm);
      return -n;
    }
    links_show_status(10);
    links_wait_closed();
    links_end(257);
    return -1;
  }
  return l.shutting_down ? -1 : got;
}

}  // namespace

long links_input_pending(int socket) {
  LinksLink& l = links();
  if (socket == -1) return l.comm ? serial_pending(l.comm) : -1;
  if (l.measuring) return l.chunk;
  const bool fast = l.executing || l.serving || qe_get_ticks() - l.stats.last_received_ms < kFastPollMs;
  pollfd p{socket, POLLIN, 0};
  const int r = ::poll(&p, 1, 0);
  if (r < 0 && errno != EINTR) {
    links_fatal(kFatalPoll);
    return -1;
  }
  if (r > 0) return l.chunk;
  if (!fast) platform::sleep_ms(20);
  return -1;
}

long links_socket_recv(int socket, void* buffer, long n) {
  LinksLink& l = links();
  while (!l.in_frame && !l.shutting_down && links_input_pending(socket) <= 0) {
    if (l.nested) continue;
    if (!links_server_alive()) {
      links_fatal(kFatalServerGone);
      return -1;
    }
    links_serve_request(0);
  }
  auto* p = static_cast<char*>(buffer);
  long got = 0;
  int zeros = 0;
  while (got < n && !l.shutting_down) {
    // Inside a frame a peer that stops sending ends the link.
    pollfd w{socket, POLLIN, 0};
    int r;
    while ((r = ::poll(&w, 1, l.stall_ms)) < 0 && errno == EINTR) {}
    if (r == 0) {
      link_log("recv() failed, errno = %d %s\n", ETIMEDOUT, std::strerror(ETIMEDOUT));
      links_link_lost(0, kTextLinkLost, links_connect().connection_name.c_str());
      return -1;
    }
    const ssize_t k = ::recv(socket, p + got, size_t(n - got), 0);
    if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (k == 0 && ++zeros < 2) continue;
    if (k <= 0) {
      if (k == 0)
        link_log("connection closed by peer\n");
      else
        link_log("recv() failed, errno = %d %s\n", errno, std::strerror(errno));
      links_link_lost(0, kTextLinkLost, links_connect().connection_name.c_str());
      return -1;
    }
    got += k;
    l.in_frame = true;
  }
  return l.shutting_down ? -1 : got;
}

long links_read_exact(int socket, void* buffer, long n, bool wait) {
  LinksLink& l = links();
  if (socket == -1) return l.comm ? serial_read_exact(buffer, n) : -1;
  return links_socket_recv(socket, buffer, n);
}

long links_read_link(int socket, void* buffer, long n) {
  LinksLink& l = links();
  if (socket != -1) return links_read_exact(socket, buffer, n, true);
  if (!l.comm) return -1;
  auto* p = static_cast<char*>(buffer);
  long got = fifo_read_bounded(comm_fifo1(l.comm), kCommFifo1Capacity, p, n);
  while (got < n && !l.shutting_down) {
    if (comm_running_pid(l.comm) == -1) {
      links_link_lost(0, kTextLinkLost, links_connect().connection_name.c_str());
      return -1;
    }
    const long k = fifo_read_bounded(comm_fifo1(l.comm), kCommFifo1Capacity, p + got, n - got);
    if (k == 0) platform::sleep_ms(100);
    got += k;
  }
  return got;
}

long links_read_timed(int socket, void* buffer, long n, long milliseconds) {
  LinksLink& l = links();
  const uint32_t start = qe_get_ticks();
  for (;;) {
    const long pending = links_input_pending(socket);
    if (socket != -1 ? pending > 0 : pending >= n) return links_read_exact(socket, buffer, n, false);
    if (l.shutting_down) return -1;
    if (long(qe_get_ticks() - start) > milliseconds) {
      link_log("timeout in read(%ld) = %lds\n", n, milliseconds / 1000);
      return -1;
    }
  }
}

long links_socket_send(int socket, const void* data, long n) {
  LinksLink& l = links();
  const auto* p = static_cast<const char*>(data);
  long sent = 0;
  while (sent < n && !l.shutting_down) {
    const long slice = std::min(n - sent, socket == -1 ? kSerialSlice : l.chunk);
    links_progress_step();
    if (socket == -1) {
      if (links_write_raw(-1, p + sent, slice) < 0) break;
      sent += slice;
      continue;
    }
    long k = 0;
    while (k < slice) {
      const ssize_t r = ::send(socket, p + sent + k, size_t(slice - k), MSG_NOSIGNAL);
      if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (r < 0) {
        link_log("send() failed, errno = %d %s\n", errno, std::strerror(errno));
        return sent + k;
      }
      k += r;
    }
    sent += k;
    l.stats.last_write_ms = qe_get_ticks();
  }
  return sent;
}

long links_write_raw(int socket, const void* data, long n) {
  LinksLink& l = links();
  if (l.shutting_down) return -1;
  const auto* p = static_cast<const char*>(data);
  if (socket != -1) {
    long sent = 0;
    while (sent < n) {
      const ssize_t r = ::send(socket, p + sent, size_t(std::min(n - sent, kStationRawSlice)), MSG_NOSIGNAL);
      if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (r < 0) {
        link_log("send() failed, errno = %d %s\n", errno, std::strerror(errno));
        links_link_lost(0, kTextLinkLost, links_connect().connection_name.c_str());
        return -1;
      }
      sent += r;
    }
    l.stats.last_write_ms = qe_get_ticks();
    return sent;
  }
  long sent = 0;
  while (sent < n) {
    // Only the QeComm this station started is signalled.
    const int32_t pid = l.comm ? links_comm_pid() : -1;
    if (pid == -1) {
      links_link_lost(0, kTextLinkLost, links_connect().connection_name.c_str());
      return -1;
    }
    if (fifo_used_bounded(comm_fifo2(l.comm), kCommFifo2Capacity) > 0) {
      qe_write_protoA("Wait ... output buffer not empty");
      platform::sleep_ms(20);
      continue;
    }
    const long slice = std::min(n - sent, long(kCommFifo2Capacity));
    qe_write_protoA("qe_fifo_write(%d)", int(slice));
    sent += fifo_write_bounded(comm_fifo2(l.comm), kCommFifo2Capacity, p + sent, slice);
    qe_kill(pid, 1);
  }
  l.stats.last_write_ms = qe_get_ticks();
  return sent;
}

}  // namespace qe::link
