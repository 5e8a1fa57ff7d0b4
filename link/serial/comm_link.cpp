// The link around the blocks: the handshake that finds the other end, the
// connected phase, the first bytes after it, the test of an idle line,
// delivery into fifo 1, the transfer rate and the end of the link.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/core/fifo.h"
#include "library/core/programs.h"
#include "library/core/signals.h"
#include "library/trace/trace.h"
#include "link/serial/comm_engine.h"
#include "link/serial/comm_program.h"
#include "platform/process.h"

namespace qe::link {
namespace {

constexpr int kQuietMs = 100;
constexpr int kXIntervalMs = 1000;
constexpr int kReadyWaitMs = 5000;
constexpr size_t kReadyWindow = 190;
constexpr int kStartWaitMs = 10000;

bool gone_or_stopped(CommEngine& e) { return !comm_link_alive(e) || comm_stop_requested(e); }

void raw(CommEngine& e, const char* text) { comm_write_bytes(e, text, long(std::strlen(text))); }

// An "X" of the handshake, not the "X" inside a kill string being matched.
bool handshake_x(const CommEngine& e, unsigned char c) { return (c == 'X' || c == 'x') && e.kill_index == 0; }

bool next_byte(CommEngine& e, unsigned char* c, int ms) { return comm_read_timeout(e, c, 1, ms) == 1; }

enum class Heard { Ready, Kill, Quiet, Gone };

// Step 6: the bytes after this end's reply, until "READY" (or 190 bytes).
Heard await_ready(CommEngine& e) {
  std::string window;
  uint32_t last = e.port->now_ms();
  for (;;) {
    if (gone_or_stopped(e)) return Heard::Gone;
    unsigned char c;
    if (!next_byte(e, &c, 128)) {
      if (int(e.port->now_ms() - last) >= kReadyWaitMs) return Heard::Quiet;
      continue;
    }
    if (e.kill_seen) return Heard::Kill;
    last = e.port->now_ms();
    window += char(c);
    if (window.size() >= 5 && window.compare(window.size() - 5, 5, "READY") == 0) {
      e.awaiting_ready = false;
      return Heard::Ready;
    }
    if (window.size() >= kReadyWindow) return Heard::Ready;
  }
}

}  // namespace

bool comm_stop_requested(const CommEngine& e) { return e.record && (comm_load(e.record->flags) & kCommStopRequest); }

bool comm_link_alive(CommEngine& e) {
  comm_deliver(e, nullptr, 0);
  if (!e.record) return true;
  const uint32_t now = e.port->now_ms();
  if (int(now - e.last_alive_check) < kCommAliveCheckMs) return e.link_alive;
  e.last_alive_check = now;
  const int32_t pid = comm_load(e.record->link_pid);
  if (pid == -1) return e.link_alive = true;
  const int32_t process = pid & 0xffffff;
  if (pid != e.watched_pid) {
    e.watched_pid = pid;
    e.watched_start = platform::process_start_time(process);
  }
  e.link_alive = qe_kill(process, 0) != -1 && (e.watched_start == 0 || same_process(process, e.watched_start));
  return e.link_alive;
}

int comm_wait_for_connection(CommEngine& e) {
  comm_proto("%c%sWaitingForConnection()", QE_PROTO_ENTRY, e.colour);
  e.not_yet_connected = true;
  bool quiet = true, announce = true;
  for (;;) {
    if (quiet) comm_drain(e, 0, kQuietMs);
    if (announce) {
      comm_set_state(e, kCommHandshake);
      raw(e, kCommKillString);
    }
    quiet = announce = false;
    e.kill_seen = false;
    e.kill_index = 0;
    // Step 3: "X" every second until the peer says something.
    while (comm_pump(e) < 0) {
      if (gone_or_stopped(e)) {
        comm_proto("%creturn NO_RESET_MESSAGE (1)", QE_PROTO_EXIT);
        return kCommHandshakeGone;
      }
      for (uint32_t start = e.port->now_ms(); comm_pump(e) < 0 && int(e.port->now_ms() - start) < kXIntervalMs;)
        e.port->sleep_ms(64);
      if (comm_queued(e) == 0) raw(e, "X");
    }
    unsigned char c;
    next_byte(e, &c, 0);
    if (e.kill_seen) {
      quiet = announce = true;
      continue;
    }
    if (handshake_x(e, c)) {
      raw(e, "XxREADY");
    } else {
      bool replied = false;
      while (!replied && !e.kill_seen && next_byte(e, &c, kXIntervalMs)) replied = handshake_x(e, c);
      if (e.kill_seen) continue;  // the peer starts anew: back to listening
      if (!replied) {
        announce = true;
        continue;
      }
      raw(e, "Xx");
    }
    const Heard heard = await_ready(e);
    if (heard == Heard::Kill) {
      quiet = announce = true;
      continue;
    }
    if (heard != Heard::Ready) {
      comm_set_state(e, kCommTimeout);
      comm_proto("%creturn MSG_TIMEOUT", QE_PROTO_EXIT);
      return kCommHandshakeTimeout;
    }
    comm_set_state(e, kCommIdle);
    const int handshake = e.record ? comm_load(e.record->handshake) : 0;
    if (handshake != 0) {
      e.port->set_handshake(handshake);
      e.stuffing = handshake == 1;
    }
    comm_proto("%cdone", QE_PROTO_EXIT);
    return kCommLinkUp;
  }
}

void comm_connected_phase(CommEngine& e) {
  e.not_yet_connected = false;
  e.kill_index = 0;
  e.kill_seen = false;
  e.last_block = e.port->now_ms();
  if (!e.record) return;
  CommLinkRecord& r = *e.record;
  comm_store(r.flags, comm_load(r.flags) | kCommConnected);
  comm_set_state(e, kCommIdle);
  for (int32_t* word : {&r.bytes_sent, &r.bytes_received, &r.blocks_acked, &r.blocks_received, &r.last_error,
                        &r.bad_blocks, &r.repeats})
    comm_store(*word, 0);
  comm_store(r.connection_start, int32_t(e.port->now_ms()));
}

long comm_receive(CommEngine& e, unsigned char* buffer) {
  unsigned char lead[3];
  if (e.awaiting_ready) {
    // The first data of the peer ends the wait for "READY".
    if (!next_byte(e, lead, e.base_wait)) return kCommNoBlock;
    if (lead[0] == 'X') return kCommRestartHandshake;
    if (lead[0] != '<') {
      if (lead[0] != 'x') e.awaiting_ready = false;
      return kCommNoBlock;
    }
    if (comm_read_timeout(e, lead + 1, 2, kStartWaitMs) != 2) comm_reset_connection(e, kCommTimeout, "timeout");
    if (lead[2] != '>' || (lead[1] != 's' && lead[1] != 'S'))
      comm_reset_connection(e, kCommResetUnexpected, "unexpected bytes");
    e.awaiting_ready = false;
  } else {
    comm_read_bytes(e, lead, 3);
  }
  const long n = comm_read_block(e, buffer, -1);
  if (n > 0) {
    const int32_t pid = e.record ? comm_load(e.record->link_pid) : -1;
    if (pid != -1) qe_kill(pid, 1);
  }
  return n;
}

int comm_test_alive(CommEngine& e) {
  if (e.modem || comm_queued(e) > 0 || e.port->waiting() > 0) return 0;
  if (int(e.port->now_ms() - e.last_block) <= kCommIdleTestMs) return 0;
  if (e.record && fifo_used_bounded(comm_fifo2(e.record), kCommFifo2Capacity) > 0) return 0;
  e.testing_line = true;
  const long sent = comm_send_block(e, nullptr, 0, true);
  e.testing_line = false;
  if (sent < 0) return -1;
  // The answer shows the line works: the next test is due after another idle spell.
  e.last_block = e.port->now_ms();
  return 1;
}

void comm_deliver(CommEngine& e, const void* data, long len) {
  if (!e.record) return;
  qe_fifo_header* fifo1 = comm_fifo1(e.record);
  if (!e.overflow.empty()) {
    const long moved = fifo_write_bounded(fifo1, kCommFifo1Capacity, e.overflow.data(), long(e.overflow.size()));
    e.overflow.erase(e.overflow.begin(), e.overflow.begin() + std::max(moved, 0L));
    if (e.overflow.empty()) e.overflow.shrink_to_fit();
  }
  const auto* p = static_cast<const unsigned char*>(data);
  long put = 0;
  if (len > 0 && e.overflow.empty()) {
    const long used = fifo_used_bounded(fifo1, kCommFifo1Capacity);
    if (used == 0 || kCommFifo1Capacity - used >= len) put = std::max(fifo_write_bounded(fifo1, kCommFifo1Capacity, p, len), 0L);
  }
  if (put < len) e.overflow.insert(e.overflow.end(), p + put, p + len);
  comm_store(e.record->held_bytes, int32_t(e.overflow.size()));
  if (e.overflow.size() > kCommMaxHeld) comm_reset_connection(e, kCommResetBytesLost, "bytes lost");
}

void comm_update_rate(CommEngine& e, long len, long ms) {
  if (!e.record) return;
  CommLinkRecord& r = *e.record;
  if (len >= 1 && len <= 9) comm_store(r.short_block_ms, int32_t(ms));
  const int64_t old = comm_load(r.transfer_rate);
  int64_t rate;
  if (ms > 0) {
    rate = int64_t(len) * 1000 / ms;
    if (old != 0) rate = (rate + 2 * old) / 3;
  } else {
    rate = len > 0 ? comm_load(r.baud_rate) / 8 : 0;
  }
  comm_store(r.transfer_rate, int32_t(std::clamp<int64_t>(rate, INT32_MIN, INT32_MAX)));
}

void comm_reset_connection(CommEngine& e, int code, const char* text) {
  const int error = e.last_error;
  char reason[200] = "0";
  if (error) std::snprintf(reason, sizeof reason, "%d, %s", error, std::strerror(error));
  comm_proto("%sReset connection: %s, %s", e.colour, text, reason);
  if (code != kCommResetHangupMessage) raw(e, kCommKillString);
  comm_set_state(e, code);
  if (e.record) {
    if (e.modem && e.record->hang_up[0]) {
      char command[sizeof e.record->hang_up];
      std::memcpy(command, e.record->hang_up, sizeof command - 1);
      command[sizeof command - 1] = 0;
      comm_hang_up(e, command);
    }
    comm_store(e.record->comm_pid, -1);
    comm_store(e.record->flags, comm_load(e.record->flags) & ~kCommConnected);
  }
  e.overflow.clear();
  e.overflow.shrink_to_fit();
  // Linux keeps 8 bits of an exit status; a reset must never read as success.
  const int status = error & 0xff;
  e.end(status != 0 ? status : 1);
  std::abort();  // an end hook that came back
}

}  // namespace qe::link
