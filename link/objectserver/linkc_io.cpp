// QeLinkC's reads and writes of link bytes: the TCP socket, or fifo 1 and
// fifo 2 of the serial memory when the handle is -1.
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
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_session.h"
#include "platform/clock.h"

namespace qe::link {
namespace {

constexpr uint32_t kPollStepMs = 64;
constexpr uint32_t kStalledFifoMs = 5000;
constexpr long kFifoPeek = 99;

// Throws away what the link holds now.
void drop_pending(int handle) {
  if (handle == -1) return comm_drop_input(linkc().comm);
  char sink[4096];
  while (::recv(handle, sink, sizeof sink, MSG_DONTWAIT) > 0) {}
}

// QeComm has gone: a modem that refused its init ends the program, anything
// else ends the session.
void comm_gone(CommLinkRecord* comm) {
  char text[kFifoPeek + 1] = {};
  const long n = fifo_read_bounded(comm_fifo1(comm), kCommFifo1Capacity, text, kFifoPeek);
  if (n > 0 && memmem(text, size_t(n), kCommModemInitFailed, sizeof kCommModemInitFailed - 1)) {
    link_log("modem initialization failed\n");
    linkc_end_process(0);
    return;
  }
  linkc_shutdown(kReasonCommGone);
}

long serial_read(void* buffer, long n) {
  LinkcLink& l = linkc();
  CommLinkRecord* comm = l.comm;
  if (!comm) return -1;
  // More than fifo 1 can hold never arrives at once.
  n = std::min(n, long(kCommFifo1Capacity));
  long last = -1;
  uint32_t since = qe_get_ticks();
  for (;;) {
    const long used = fifo_used_bounded(comm_fifo1(comm), kCommFifo1Capacity);
    if (used >= n) break;
    if (comm_running_pid(comm) == -1) {
      comm_gone(comm);
      return -1;
    }
    const uint32_t now = qe_get_ticks();
    if (used != last) {
      last = used;
      since = now;
    } else if (used > 0 && now - since > kStalledFifoMs) {
      link_log("assume lost bytes\n");
      linkc_shutdown(kReasonBytesLost);
      return -1;
    }
    platform::sleep_ms(kPollStepMs);
  }
  const long got = fifo_read_bounded(comm_fifo1(comm), kCommFifo1Capacity, buffer, n);
  l.last_input_ms = qe_get_ticks();
  return got;
}

}  // namespace

long linkc_link_read(int socket, void* buffer, long n) {
  LinkcLink& l = linkc();
  if (n <= 0) return 0;
  if (socket == -1) return serial_read(buffer, n);
  // Inside a begun frame a silent peer fails the read; between frames the
  // wait is unbounded.
  if (l.in_frame) {
    pollfd p{socket, POLLIN, 0};
    int r;
    while ((r = ::poll(&p, 1, l.stall_ms)) < 0 && errno == EINTR) {}
    if (r == 0) return -1;
  } else if (l.awaited_answer != -1 && linkc_session().network) {
    // A station that never answers would hold the session and its client for good.
    pollfd p{socket, POLLIN, 0};
    int r;
    while ((r = ::poll(&p, 1, kIdleLimitMs)) < 0 && errno == EINTR) {}
    if (r == 0) {
      linkc_shutdown(kReasonIdle);
      return -1;
    }
  }
  ssize_t got;
  while ((got = ::recv(socket, buffer, size_t(n), 0)) < 0 && (errno == EINTR || errno == EAGAIN)) {}
  if (got == 0 && !l.ending) {
    linkc_shutdown(kReasonPeerClosed);
    return -1;
  }
  if (got > 0) {
    l.last_input_ms = qe_get_ticks();
    l.in_frame = true;
  }
  return got < 0 ? -1 : long(got);
}

long linkc_read_retry(int handle, void* buffer, long n) {
  LinkcLink& l = linkc();
  auto* p = static_cast<char*>(buffer);
  long got = 0;
  int failures = 0;
  while (got < n && !l.ending) {
    const long k = linkc_link_read(handle, p + got, n - got);
    if (k > 0) {
      got += k;
      continue;
    }
    if (k == 0 || l.ending) continue;
    if (++failures > 6) {
      linkc_shutdown(kReasonReadFailed);
      return -1;
    }
    drop_pending(handle);
    linkc_write_all(handle, kRetryMarker, sizeof kRetryMarker - 1);
  }
  return l.ending ? -1 : got;
}

long linkc_read_exact(int handle, void* buffer, long n, int seconds) {
  LinkcLink& l = linkc();
  auto* p = static_cast<uint8_t*>(buffer);
  const uint32_t start = qe_get_ticks();
  long got = 0;
  while (got < n && !l.ending) {
    const long k = linkc_link_read(handle, p + got, n - got);
    if (k < 0) {
      if (handle == -1 && qe_get_ticks() - start > uint32_t(seconds) * 1024u) {
        link_log("read failed\n");
        return -1;
      }
      return got;
    }
    if (k == 0) {
      platform::sleep_ms(kPollStepMs);
      continue;
    }
    // Awaiting the one acknowledgement byte, a frame header's first digit
    // means the station sent a frame first: handle it, then wait again.
    if (n == 1 && (p[0] == '0' || p[0] == '1')) {
      if (!linkc_take_overtaking_frame(p[0])) return -1;
      continue;
    }
    got += k;
  }
  return got;
}

long linkc_write_all(int handle, const void* data, long n) {
  LinkcLink& l = linkc();
  if (l.write_failed) return -1;
  const auto* p = static_cast<const char*>(data);
  long sent = 0;
  while (sent < n) {
    const long slice = std::min(n - sent, kLinkcRawSlice);
    long k = linkc_send_raw(handle, p + sent, slice);
    if (k != slice) {
      platform::sleep_ms(kPollStepMs);
      k = linkc_send_raw(handle, p + sent, slice);
    }
    if (k != slice) {
      l.write_failed = true;
      link_log("write failed, connection closed\n");
      linkc_shutdown(kReasonWriteFailed);
      return -1;
    }
    sent += k;
  }
  return sent;
}

long linkc_socket_send(int socket, const void* data, long n) {
  LinkcLink& l = linkc();
  const auto* p = static_cast<const char*>(data);
  const long chunk = socket == -1 ? kSerialSlice : std::clamp(l.largest_transfer, 1L, kLinkcMaxSlice);
  long sent = 0;
  while (sent < n && !l.ending) {
    const long slice = std::min(n - sent, chunk);
    if (socket == -1) {
      const long k = linkc_send_raw(-1, p + sent, slice);
      if (k <= 0) break;
      sent += k;
      continue;
    }
    const long k = linkc_send_all(socket, p + sent, slice);
    if (k < 1) {
      const int error = errno;
      qe_write_protoA("%ssend(%d,0x%x,%d) failed, %s", "\x9d", socket, unsigned(uintptr_t(p + sent)) , int(slice),
                      std::strerror(error));
      if (k < 0) {
        link_log("send() failed, errno = %d %s\n", error, std::strerror(error));
        linkc_shutdown(kReasonSendFailed);
      }
      break;
    }
    sent += k;
    if (k < slice) break;
  }
  l.last_write_ms = qe_get_ticks();
  return sent;
}

}  // namespace qe::link
