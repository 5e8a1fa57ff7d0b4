// The engine's line layer: the receive queue, writes in 10-byte chunks, reads with the
// answer base wait, the kill-string match and the XON/XOFF byte stuffing.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/core/fifo.h"
#include "library/files/serial.h"
#include "library/objects/texts.h"
#include "library/trace/trace.h"
#include "link/serial/comm_engine.h"
#include "platform/clock.h"

namespace qe::link {
namespace {

constexpr unsigned char kEscape = 0x10;

void add(int32_t& word, long n) { comm_store(word, int32_t(comm_load(word) + n)); }

// The first 16 bytes as text when all are printable, else as hex values.
std::string shown(const unsigned char* p, long n) {
  const long k = std::min(n, 16L);
  const bool text = std::all_of(p, p + k, [](unsigned char c) { return c >= 32 && c < 127; });
  std::string out;
  char hex[8];
  for (long i = 0; i < k; ++i) {
    if (text) {
      out += char(p[i]);
    } else {
      std::snprintf(hex, sizeof hex, "0x%02x ", p[i]);
      out += hex;
    }
  }
  return out;
}

void push(CommEngine& e, unsigned char b) {
  if (e.stuffing) {
    if (e.escape_pending) {
      e.escape_pending = false;
      b = b == 0 ? 0x10 : b == 1 ? 0x11 : b == 2 ? 0x13 : b;
    } else if (b == kEscape) {
      e.escape_pending = true;
      return;
    }
  }
  e.queue.push_back(b);
}

void match_kill(CommEngine& e, const unsigned char* p, long n) {
  for (long i = 0; i < n; ++i) {
    if (p[i] != static_cast<unsigned char>(kCommKillString[e.kill_index])) {
      e.kill_index = 0;  // the breaking byte is not compared again
      continue;
    }
    if (++e.kill_index < sizeof kCommKillString - 1) continue;
    e.kill_index = 0;
    e.kill_seen = true;
    if (!e.not_yet_connected) comm_reset_connection(e, kCommResetHangupMessage, "received hangup message");
  }
}

// Takes up to n bytes from the front of the queue.
long take(CommEngine& e, unsigned char* out, long n) {
  const long k = std::min<long>(n, long(comm_queued(e)));
  std::memcpy(out, e.queue.data() + e.head, size_t(k));
  e.head += size_t(k);
  if (e.head == e.queue.size()) {
    e.queue.clear();
    e.head = 0;
  } else if (e.head > kCommReceiveQueue) {
    e.queue.erase(e.queue.begin(), e.queue.begin() + long(e.head));
    e.head = 0;
  }
  return k;
}

// While a block of the peer is read, the link program's data goes out at
// once (direct lines only: the flag is set only with the short base wait).
void send_while_reading(CommEngine& e, long missing) {
  if (!e.reading || e.sent_while_reading || e.answer_waits > 0 || e.send_depth > 0 || missing <= 10 || !e.record) return;
  qe_fifo_header* fifo2 = comm_fifo2(e.record);
  if (fifo_used_bounded(fifo2, kCommFifo2Capacity) <= 0) return;
  e.read_send.resize(kCommMaxBlock);
  const long n = fifo_read_bounded(fifo2, kCommFifo2Capacity, e.read_send.data(), kCommMaxBlock);
  if (n <= 0) return;
  e.read_send.resize(size_t(n));
  e.sent_while_reading = true;
  e.read_send_at = e.port->now_ms();
  comm_send_block(e, e.read_send.data(), n, true);
}

long write_line(CommEngine& e, const unsigned char* p, long n) {
  long done = 0;
  for (int failures = 0; done < n && failures < kCommWriteFailures;) {
    const int w = e.port->write(p + done, int(std::min<long>(n - done, kCommWriteChunk)));
    if (w > 0) {
      done += w;
    } else {
      ++failures;
      e.last_error = errno;
    }
    comm_pump(e);
  }
  return done;
}

}  // namespace

int SerialCommPort::waiting() { return std::max(c_gs_rdy(handle_), 0); }
int SerialCommPort::read(void* buffer, int n) { return qec_read(handle_, buffer, n); }
int SerialCommPort::write(const void* bytes, int n) { return qec_write(handle_, bytes, n); }
bool SerialCommPort::set_handshake(int h) {
  return qe_interface_init(id_, comm_load(record_->baud_rate), 1, comm_load(record_->parity),
                           comm_load(record_->stop_bits), comm_load(record_->byte_size), h) != -1;
}
uint32_t SerialCommPort::now_ms() { return platform::ticks_ms(); }
// Returns early when input arrives, so that a waiting reader sees it at once.
void SerialCommPort::sleep_ms(int ms) {
  pollfd p{handle_, POLLIN, 0};
  if (::poll(&p, 1, ms) < 0) platform::sleep_ms(ms);
}

[[noreturn]] static void exit_process(int status) { std::exit(status); }

void comm_engine_init(CommEngine& e, CommPort* port, CommLinkRecord* record) {
  e = CommEngine{};
  e.port = port;
  e.record = record;
  e.end = exit_process;
  e.queue.reserve(kCommReceiveQueue);
  e.last_block = port->now_ms();
  e.last_alive_check = e.last_block - kCommAliveCheckMs;
  qe_make_text_ctrlA(e.colour, 9, 0, 0, 0);
  for (int i = kCommIconReceiving; i <= kCommIconDelivered; ++i) qe_make_text_iconA(e.icons[i], 0, 9, 33 + i);
}

void comm_proto(const char* format, ...) {
  char line[600];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  qe_write_protoA("%s", line);
}

void comm_set_state(CommEngine& e, int32_t state) {
  if (!e.record) return;
  if (comm_load(e.record->state) != state) e.record->status_text[0] = 0;
  comm_store(e.record->state, state);
}

size_t comm_queued(const CommEngine& e) { return e.queue.size() - e.head; }

int comm_pump(CommEngine& e) {
  unsigned char chunk[kCommReadChunk];
  for (;;) {
    const long room = kCommReceiveQueue - long(comm_queued(e));
    const int waiting = e.port->waiting();
    if (room <= 0 || waiting <= 0) break;
    const int n = e.port->read(chunk, int(std::min<long>({long(waiting), long(kCommReadChunk), room})));
    if (n <= 0) {
      e.last_error = errno;
      comm_proto("%sread() failed, %s", e.colour, std::strerror(e.last_error));
      if (e.record) add(e.record->read_failures, 1);
      break;
    }
    if (e.record) add(e.record->bytes_received, n);
    for (int i = 0; i < n; ++i) push(e, chunk[i]);
  }
  const size_t queued = comm_queued(e);
  return queued ? int(queued) : -1;
}

long comm_write_bytes(CommEngine& e, const void* data, long n) {
  const auto* p = static_cast<const unsigned char*>(data);
  comm_proto("%cwrite(%d,\"%s%s\",%ld)", QE_PROTO_ENTRY, 0, shown(p, n).c_str(), n >= 16 ? "..." : "", n);
  long done;
  if (!e.stuffing) {
    done = write_line(e, p, n);
  } else {
    std::vector<unsigned char> line;
    line.reserve(size_t(n) * 2);
    for (long i = 0; i < n; ++i) {
      const unsigned char b = p[i];
      if (b == 0x10 || b == 0x11 || b == 0x13) {
        line.push_back(kEscape);
        line.push_back(b == 0x10 ? 0 : b == 0x11 ? 1 : 2);
      } else {
        line.push_back(b);
      }
    }
    const long written = write_line(e, line.data(), long(line.size()));
    // Bytes of the block that went out whole.
    done = 0;
    for (long at = 0; done < n && at + (line[size_t(at)] == kEscape ? 2 : 1) <= written; ++done)
      at += line[size_t(at)] == kEscape ? 2 : 1;
  }
  if (e.record) add(e.record->bytes_sent, done);
  if (done < n)
    comm_proto("%c%swrite() failed, %s", QE_PROTO_EXIT, e.colour, std::strerror(e.last_error));
  else
    comm_proto("%creturn = %ld", QE_PROTO_EXIT, done);
  return done;
}

long comm_read_bytes(CommEngine& e, void* buffer, long n) {
  auto* out = static_cast<unsigned char*>(buffer);
  long have = take(e, out, n);
  uint32_t grew = e.port->now_ms();
  while (have < n) {
    comm_pump(e);
    const long k = take(e, out + have, n - have);
    if (k > 0) {
      have += k;
      grew = e.port->now_ms();
      continue;
    }
    send_while_reading(e, n - have);
    if (int(e.port->now_ms() - grew) >= e.base_wait) break;
    e.port->sleep_ms(1);
  }
  if (e.match_kill) match_kill(e, out, have);
  return have;
}

long comm_read_timeout(CommEngine& e, void* buffer, long n, int ms) {
  const uint32_t start = e.port->now_ms();
  while (long(comm_queued(e)) < n) {
    comm_pump(e);
    if (long(comm_queued(e)) >= n || int(e.port->now_ms() - start) >= ms) break;
    e.port->sleep_ms(20);
  }
  auto* out = static_cast<unsigned char*>(buffer);
  const long have = take(e, out, n);
  if (e.match_kill) match_kill(e, out, have);
  return have;
}

void comm_drain(CommEngine& e, int quiet_ms, int min_ms) {
  const uint32_t start = e.port->now_ms();
  uint32_t last = start;
  unsigned char sink[256];
  for (;;) {
    comm_pump(e);
    if (comm_queued(e) > 0) {
      const long k = take(e, sink, sizeof sink);
      if (e.match_kill) match_kill(e, sink, k);
      last = e.port->now_ms();
      continue;
    }
    const uint32_t now = e.port->now_ms();
    if (int(now - last) >= quiet_ms && int(now - start) >= min_ms) return;
    e.port->sleep_ms(20);
  }
}

}  // namespace qe::link
