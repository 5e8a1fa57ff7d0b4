// The port's worker thread and the reads and writes of its users.
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>

#include "toollink/hostlog.h"
#include "toollink/port_internal.h"

namespace qe::toollink {

PORT_DATA* slot_of(const PORT_HANDLE* handle, int invalid, int& rc);
PORT_HANDLE make_handle(const PORT_DATA* d, uint32_t position);
bool is_tcp(const PORT_DATA* d);

namespace {

constexpr uint32_t kRingMask = PORT_READ_BUFFER - 1;
constexpr uint32_t kMaxQueued = PORT_READ_BUFFER - 1;  // 131,071
constexpr uint32_t kChunk = 1500;

// Copies into a ring at running offset `ofs`, wrapping at its end.
void ring_put(uint8_t* ring, uint32_t ofs, const uint8_t* src, uint32_t n) {
  const uint32_t at = ofs & kRingMask;
  const uint32_t first = std::min(n, PORT_READ_BUFFER - at);
  std::memcpy(ring + at, src, first);
  std::memcpy(ring, src + first, n - first);
}

void ring_get(const uint8_t* ring, uint32_t ofs, uint8_t* dst, uint32_t n) {
  const uint32_t at = ofs & kRingMask;
  const uint32_t first = std::min(n, PORT_READ_BUFFER - at);
  std::memcpy(dst, ring + at, first);
  std::memcpy(dst + first, ring, n - first);
}

bool connected(const PORT_DATA* d) { return d->status & PORT_STATUS_CONNECTED; }

// Bytes this user has not read yet (its position is 24 bits).
uint32_t unread(const PORT_DATA* d, PORT_HANDLE h) { return (d->readOfs - h) & PORT_HANDLE_MASK; }

// Sleeps `ms`, in short steps so that closing the port is not held up.
void nap(PORT_DATA* d, uint32_t ms) {
  const TIMER t{clock_getTick(), ms};
  while (!d->quit && timer_isRunning(&t)) CptSleepDeep(std::min<uint32_t>(10, timer_getRestMSec(&t)));
}

// Waits the reconnect pause; false when the worker is asked to end.
bool pause_before_connect(PORT_DATA* d) {
  d->WaitTimerBetweenCloseOpen = timer_start(timer_isRunning(&d->TimerSinceLastConnectTry) ? 200 : 20);
  while (!d->quit && timer_isRunning(&d->WaitTimerBetweenCloseOpen)) nap(d, 201);
  return !d->quit;
}

void log_connect_result(PORT_DATA* d, int rc) {
  const bool changed = rc != d->iPreviousConnectionStatus;
  switch (rc) {
    case -6:
      status_set(d, PORT_STATUS_CONNECTION_UNKNOWN);
      if (changed)
        HostLogMessage(LOG_WARNING, "port_proc: Connect failed: %s - port: %s", std::strerror(d->lastError),
                       d->name);
      break;
    case -7:
      status_set(d, PORT_STATUS_CONNECTION_TIMED_OUT);
      if (changed) HostLogMessage(LOG_WARNING, "port_proc: Connect Timeout - port: %s", d->name);
      break;
    case -8:  // no open operation gives it; kept for one that may
      status_set(d, PORT_STATUS_CONNECTION_REJECTED);
      if (changed) HostLogMessage(LOG_WARNING, "port_proc: Connect Rejected - port: %s", d->name);
      break;
    default: break;
  }
}

// One connection attempt; false when the pass ends here.
bool reconnect(PORT_DATA* d) {
  d->ops->close(d);
  if (!pause_before_connect(d)) return false;
  d->TimerSinceLastConnectTry = timer_start(3000);
  status_set(d, PORT_STATUS_CONNECTION_INPROGRESS);
  status_clear(d, PORT_STATUS_RESET | PORT_STATUS_CONNECTION_UNKNOWN | PORT_STATUS_CONNECTION_TIMED_OUT |
                      PORT_STATUS_CONNECTION_REJECTED | PORT_STATUS_HOSTUNREACHABLE);
  const int rc = d->ops->open(d);
  log_connect_result(d, rc);
  d->iPreviousConnectionStatus = rc;
  status_clear(d, PORT_STATUS_CONNECTION_INPROGRESS);
  d->lastOpenState = d->status.load();
  return rc == 1;
}

void receive_serial(PORT_DATA* d) {
  uint8_t chunk[kChunk];
  for (;;) {
    uint32_t n = 0;
    if (d->ops->read(d, chunk, kChunk, &n) != 1 || n == 0) return;
    const uint32_t now = clock_getTick();
    // Hold queued bytes back 50 to 81 ms so that a half-duplex line is not
    // answered into a running transmission.
    const uint32_t hold = now + (now & 0x1F) + 50;
    d->nextWrite = hold == 0 ? 1 : hold;
    SlotLock guard(d);
    ring_put(d->readBuf, d->readOfs, chunk, n);
    d->readOfs += n;
    d->readLastTick = now;
  }
}

// Queued bytes are taken out of the ring under the slot's lock and written
// outside it, so that a slow line never holds up the users' reads and writes.
void send_serial(PORT_DATA* d) {
  uint32_t start = 0, queued = 0;
  {
    SlotLock guard(d);
    queued = d->writeOfs - d->writeLast;
    const uint32_t hold = d->nextWrite;
    if (queued == 0 || (hold != 0 && static_cast<int32_t>(clock_getTick() - hold) < 0)) return;
    start = d->writeLast;
    d->sendBuf.resize(kMaxQueued);
    ring_get(d->writeBuf, start, d->sendBuf.data(), queued);
  }
  uint32_t sent = 0;
  d->ops->write(d, d->sendBuf.data(), queued, &sent);
  // Only what left counts, so that a flush never reports unsent bytes; a
  // writer that overran the queue meanwhile has moved the mark further.
  SlotLock guard(d);
  const uint32_t end = start + sent;
  if (static_cast<int32_t>(end - d->writeLast) > 0) d->writeLast = end;
}

}  // namespace

void port_proc(PORT_DATA* d) {
  const uint32_t status = d->status;
  if (!(status & PORT_STATUS_CONNECTED) || (status & PORT_STATUS_RESET)) {
    if (!reconnect(d)) {
      CptSleepDeep(2);
      return;
    }
  }
  if (is_tcp(d)) {
    nap(d, 101);  // the users read and write the socket themselves
    return;
  }
  receive_serial(d);
  if (!(d->status & PORT_STATUS_RESET)) send_serial(d);
}

void port_threadProc(PORT_DATA* d) {
  d->threadRunning = true;
  while (!d->quit) {
    port_proc(d);
    CptSleepDeep(1);
  }
  SlotLock guard(d);
  d->ops->close(d);
  d->readOfs = d->writeOfs = d->writeLast = 0;
  d->status = 0;
}

}  // namespace qe::toollink

using namespace qe::toollink;

namespace {

bool deadline_open(uint32_t startTime, uint32_t timeout) {
  return clock_getTick() - startTime < clock_TicksToMsec(timeout);
}

int read_serial_user(PORT_DATA* d, PORT_HANDLE* handle, uint8_t* buffer, uint32_t count, uint32_t* read,
                     uint32_t startTime, uint32_t timeout) {
  // Past the deadline nothing more is taken, so that a peer that never stops
  // sending cannot keep a byte-wise reader going.
  if (!deadline_open(startTime, timeout)) return 1;
  while (std::min(unread(d, *handle), kMaxQueued) < count && connected(d) && deadline_open(startTime, timeout))
    CptSleepDeep(10);
  SlotLock guard(d);
  uint32_t position = *handle & PORT_HANDLE_MASK;
  uint32_t avail = unread(d, position);
  if (avail > kMaxQueued) {  // the ring overran this reader: skip to what is left
    position = (d->readOfs - kMaxQueued) & PORT_HANDLE_MASK;
    avail = kMaxQueued;
  }
  const uint32_t n = std::min(count, avail);
  ring_get(d->readBuf, position, buffer, n);
  *handle = make_handle(d, position + n);
  *read = n;
  return 1;
}

int read_tcp_user(PORT_DATA* d, uint8_t* buffer, uint32_t count, uint32_t* read, uint32_t startTime,
                  uint32_t timeout) {
  for (;;) {
    int avail = 0;
    const int s = d->fd;
    if (!connected(d) || s < 0) return -1;
    // The deadline first: bytes that keep coming do not extend it.
    if (!deadline_open(startTime, timeout)) return -1;
    if (::ioctl(s, FIONREAD, &avail) == 0 && static_cast<uint32_t>(avail) >= count) break;
    CptSleepDeep(1);
  }
  if (d->ops->read(d, buffer, count, read) != 1 || *read != count) return -1;
  d->readLastTick = clock_getTick();
  return 1;
}

int write_tcp_user(PORT_DATA* d, const void* data, uint32_t count, uint32_t* written, uint32_t timeout) {
  const TIMER timer = timer_start(timeout);
  for (;;) {
    const int rc = d->ops->write(d, data, count, written);
    if (rc != -5 || !timer_isRunning(&timer)) return rc;
    const uint32_t left = timer_getRestMSec(&timer);
    if (left < timer.length / 5)
      HostLogMessage(LOG_INFO, "port_write: %d (would block), no. of bytes %d, %lu ms/%lu ms left", rc,
                     static_cast<int>(count), static_cast<unsigned long>(left),
                     static_cast<unsigned long>(timer.length));
    CptSleepDeep(100);
  }
}

int write_serial_user(PORT_DATA* d, const uint8_t* data, uint32_t count, uint32_t* written) {
  SlotLock guard(d);
  ring_put(d->writeBuf, d->writeOfs, data, count);
  d->writeOfs += count;
  // A writer far ahead of the line loses its oldest bytes.
  if (d->writeOfs - d->writeLast > kMaxQueued) d->writeLast = d->writeOfs - kMaxQueued;
  *written = count;
  return 1;
}

}  // namespace

extern "C" {

int port_read(PORT_HANDLE* handle, void* buffer, uint32_t count, uint32_t* read, uint32_t startTime,
              uint32_t timeout) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -2, rc);
  if (!d) return rc;
  if (count == 0 || count > kMaxQueued) return -3;
  if (!buffer || !read) return -2;
  *read = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  return is_tcp(d) ? read_tcp_user(d, out, count, read, startTime, timeout)
                   : read_serial_user(d, handle, out, count, read, startTime, timeout);
}

int port_write(PORT_HANDLE* handle, const void* data, uint32_t count, uint32_t* written, uint32_t timeout) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -2, rc);
  if (!d) return rc;
  if (count == 0 || count > kMaxQueued) return -3;
  if (!data || !written) return -2;
  *written = 0;
  rc = is_tcp(d) ? write_tcp_user(d, data, count, written, timeout)
                 : write_serial_user(d, static_cast<const uint8_t*>(data), count, written);
  if (rc != 1)
    HostLogMessage(LOG_WARNING, "port_write failed: %d, written %p, ptr: %p, handle: %p", rc,
                   static_cast<void*>(written), data, static_cast<void*>(handle));
  return rc;
}

int port_flush(PORT_HANDLE* handle, uint32_t timeout) {
  int rc = 1;
  PORT_DATA* d = slot_of(handle, -1, rc);
  if (!d) return rc;
  if (is_tcp(d)) return 1;
  const uint32_t target = d->writeOfs;
  const TIMER timer = timer_start(timeout);
  for (;;) {
    if (static_cast<int32_t>(d->writeLast - target) >= 0) return 1;
    if (!connected(d)) return -3;
    if (!timer_isRunning(&timer)) return -2;
    CptSleepDeep(2);
  }
}

}  // extern "C"
