// Blocks on the line: sending with the answer wait and resends, reading and
// answering, the header fields and the recovery of a lost header.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "library/trace/debug_channel.h"
#include "library/trace/trace.h"
#include "link/serial/comm_engine.h"

namespace qe::link {
namespace {

void add(int32_t& word, long n) { comm_store(word, int32_t(comm_load(word) + n)); }

void count(CommEngine& e, int32_t CommLinkRecord::*word) {
  if (e.record) add(e.record->*word, 1);
}

void say(CommEngine& e, const char* text) { comm_write_bytes(e, text, long(std::strlen(text))); }

bool is_start(const unsigned char* b) { return b[0] == '<' && (b[1] == 's' || b[1] == 'S') && b[2] == '>'; }

int hex_digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int elapsed(CommEngine& e, uint32_t since) { return int(e.port->now_ms() - since); }

// One header character within the per-character wait, else the link ends.
unsigned char header_char(CommEngine& e) {
  unsigned char c;
  if (comm_read_timeout(e, &c, 1, kCommHeaderCharMs) != 1) comm_reset_connection(e, kCommTimeout, "timeout");
  return c;
}

// A block of the peer that began while this end was sending: its header and
// the part of its data read so far.
struct Collected {
  unsigned char start[3] = {};
  bool have_header = false;
  uint32_t size = 0, crc = 0;
  bool acked = true;
  std::vector<unsigned char> data;
};

long check_block(CommEngine& e, unsigned char* buffer, uint32_t size, uint32_t crc, long got, bool own_header,
                 uint32_t started);

// Step between two writes of a block this end sends: takes in what the peer
// sends meanwhile; an acknowledged block is finished after the sending.
void collect(CommEngine& e, Collected& c) {
  while (comm_queued(e) > 0 || comm_pump(e) > 0) {
    if (!c.have_header) {
      if (comm_queued(e) < 3) return;
      comm_read_bytes(e, c.start, 3);
      if (!is_start(c.start)) continue;
      comm_read_header(e, &c.size, &c.crc);
      if (c.crc == 0xffffffffu || (c.size == 0 && c.crc != 0) || c.size > kCommBlockBuffer)
        comm_reset_connection(e, kCommResetHeader, "block header damaged");
      c.have_header = true;
      c.acked = e.acked_form;
      c.data.clear();
    }
    if (const size_t n = std::min<size_t>(c.size - c.data.size(), comm_queued(e)); n > 0) {
      const size_t at = c.data.size();
      c.data.resize(at + n);
      e.match_kill = false;
      comm_read_bytes(e, c.data.data() + at, long(n));
      e.match_kill = true;
    }
    if (c.data.size() < c.size || c.acked) return;
    // Unacknowledged blocks are checked and delivered at once.
    std::vector<unsigned char> block(c.data);
    block.resize(kCommBlockBuffer);
    e.acked_form = false;
    check_block(e, block.data(), c.size, c.crc, long(c.size), false, e.port->now_ms());
    c = Collected{};
  }
}

// Finishes a block whose header (and `got` data bytes) are in `buffer`.
long check_block(CommEngine& e, unsigned char* buffer, uint32_t size, uint32_t crc, long got, bool own_header,
                 uint32_t started) {
  comm_proto("%cReadBlockData(size=%ld,crc=0x%x)", QE_PROTO_ENTRY, long(size), crc);
  const bool acked = e.acked_form;
  if (got < long(size)) {
    e.reading = e.base_wait == kCommDirectWait;
    e.match_kill = false;
    got += comm_read_bytes(e, buffer + got, long(size) - got);
    e.match_kill = true;
    e.reading = false;
  }
  const bool complete = got == long(size);
  if (!complete) {
    count(e, &CommLinkRecord::repeats);
    if (!acked) comm_reset_connection(e, kCommResetBytesLost, "bytes lost");
    if (got == 0 && !comm_link_alive(e)) e.end(0);
  }
  long result = -1;
  if (complete && comm_checksum(buffer, got) == crc) {
    e.last_result = 1;
    if (acked) comm_write_bytes(e, "<1>", 3);
    comm_proto("%cSend acknowledge <1>, CRC ok", QE_PROTO_EXIT);
    count(e, &CommLinkRecord::blocks_received);
    if (own_header && size > 0) comm_update_rate(e, size, elapsed(e, started));
    // Delivered before the answer of a block sent meanwhile is awaited: a
    // block of the peer read during that wait must come after this one.
    if (size > 0) comm_deliver(e, buffer, long(size));
    result = long(size);
  } else {
    e.last_result = 0;
    if (acked) comm_write_bytes(e, "<0>", 3);
    comm_proto("%c%sSend acknowledge <0>, CRC wrong", QE_PROTO_EXIT, e.colour);
    if (complete) count(e, &CommLinkRecord::bad_blocks);
    static constexpr char kAsk[] = "<s><i>";
    const unsigned char* ask = complete ? nullptr : std::search(buffer, buffer + got, kAsk, kAsk + 6);
    if (ask && ask != buffer + got) {
      char again[16];
      std::snprintf(again, sizeof again, "<%d>", e.last_result);
      say(e, again);
    }
    if (!acked) comm_reset_connection(e, kCommResetCrc, "CRC check failed");
  }
  e.last_block = e.port->now_ms();
  if (e.sent_while_reading) {
    e.sent_while_reading = false;
    const std::vector<unsigned char> sent = std::move(e.read_send);
    comm_wait_ack(e, sent.data(), long(sent.size()), e.read_send_at);
  }
  comm_proto("%cReadBlock() = %ld", QE_PROTO_EXIT, result);
  return result;
}

}  // namespace

uint32_t comm_checksum(const void* data, long len) {
  uint32_t sum = 0;
  const auto* p = static_cast<const unsigned char*>(data);
  for (long i = 0; i < len; ++i) sum += p[i];
  return sum;
}

long comm_send_block(CommEngine& e, const void* data, long len, bool framed) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (!framed) return comm_write_bytes(e, p, len) == len || len == 0 ? len : -1;
  const int32_t state = e.record ? comm_load(e.record->state) : 0;
  ++e.send_depth;
  const uint32_t crc = comm_checksum(p, len);
  const bool while_reading = e.reading;
  comm_proto("%c%s(len=%ld,CRC=0x%x)", QE_PROTO_ENTRY, while_reading ? "SendBlockWhileReading" : "SendBlock", len,
             crc);
  char header[32];
  std::snprintf(header, sizeof header, "<s>[%lx][%lx]", static_cast<unsigned long>(len),
                static_cast<unsigned long>(crc));
  say(e, header);
  const uint32_t sent_at = e.port->now_ms();
  Collected peer;
  bool interfered = false;
  for (long at = 0, stalled = 0; at < len;) {
    const long want = std::min<long>(len - at, 200);
    const long n = comm_write_bytes(e, p + at, want);
    if (n < want) {
      qe_dll_printf("write(%ld) = %ld, %s\n", want, n, std::strerror(e.last_error));
      if (!comm_link_alive(e)) e.end(0);
      // A line that takes nothing: the answer wait finds out what the peer got.
      if (n <= 0 && ++stalled >= kCommWriteFailures) break;
      if (n <= 0) e.port->sleep_ms(20);
    }
    at += std::max(n, 0L);
    // Between writes only: what follows the last one is the answer.
    if (at >= len || n <= 0 || while_reading || (comm_queued(e) == 0 && comm_pump(e) < 0)) continue;
    if (comm_stop_requested(e)) {
      --e.send_depth;
      return -1;
    }
    interfered = true;
    collect(e, peer);
  }
  if (!while_reading) {
    if (peer.have_header) {
      std::vector<unsigned char> block(peer.data);
      block.resize(kCommBlockBuffer);
      e.acked_form = peer.acked;
      check_block(e, block.data(), peer.size, peer.crc, long(peer.data.size()), false, e.port->now_ms());
    }
    comm_wait_ack(e, p, len, sent_at);
  }
  --e.send_depth;
  if (!interfered) comm_update_rate(e, len, long(e.port->now_ms() - sent_at));
  if (e.record) comm_store(e.record->state, state);
  comm_proto("%creturn %ld\n", QE_PROTO_EXIT, len);
  return len;
}

void comm_wait_ack(CommEngine& e, const void* data, long len, uint32_t sent_at) {
  comm_proto("%c%sWaiting for acknowledge", QE_PROTO_ENTRY, e.colour);
  ++e.answer_waits;
  const int baud = e.record && comm_load(e.record->baud_rate) > 0 ? comm_load(e.record->baud_rate) : 9600;
  const long expected = long(int64_t(len) * 10000 / baud);
  uint32_t reference = e.port->now_ms();
  int asks = 0, peer_blocks = 0;
  bool timed_out = false;
  std::vector<unsigned char> block;
  for (;;) {
    unsigned char a[3];
    for (int got = 0; got < 3;) {
      const int wait = e.base_wait + (timed_out ? 0 : int(std::max(0L, expected - elapsed(e, sent_at))));
      if (comm_read_timeout(e, a + got, 1, wait) == 1) {
        ++got;
        continue;
      }
      timed_out = true;
      const int silence = elapsed(e, reference);
      if (silence < kCommLateMs) {
        e.port->sleep_ms(20);
      } else if (silence < kCommAskMs) {
        comm_set_state(e, kCommAnswerLate);
      } else {
        comm_proto("%sNo response after %d ms", e.colour, silence);
        if (asks > kCommMaxAsks) comm_reset_connection(e, kCommResetNoResponse, "no response");
        if (e.testing_line) comm_reset_connection(e, kCommResetReadFailed, "read() failed");
        count(e, &CommLinkRecord::repeats);
        comm_set_state(e, kCommAskedAgain);
        comm_proto("%sAsk for acknowledge again", e.colour);
        say(e, "<s><i>");
        ++asks;
        reference = e.port->now_ms();
        got = 0;
      }
    }
    if (std::memcmp(a, "<1>", 3) == 0) {
      count(e, &CommLinkRecord::blocks_acked);
      comm_proto("%cReceived acknowledge <1>, CRC ok", QE_PROTO_EXIT);
      break;
    }
    if (std::memcmp(a, "<0>", 3) == 0) {
      count(e, &CommLinkRecord::bad_blocks);
      comm_proto("%c%sReceived acknowledge <0>, CRC wrong", QE_PROTO_EXIT, e.colour);
      if (e.send_depth > kCommMaxDepth) comm_reset_connection(e, kCommResetResendFailed, "sending block again failed");
      const uint32_t start = e.record ? uint32_t(comm_load(e.record->connection_start)) : 0;
      qe_dll_printf("%ld: send block again\n", long(e.port->now_ms() - start));
      comm_proto("Send block again: len=%ld, CRC=0x%x", len, comm_checksum(data, len));
      --e.answer_waits;
      comm_send_block(e, data, len, true);
      return;
    }
    if (is_start(a)) {
      comm_proto("%c%s Receiving new block instead of acknowledge", QE_PROTO_ENTRY, e.icons[kCommIconReceiving]);
      if (peer_blocks >= 2) {
        say(e, "<s><i>");
        ++asks;
        peer_blocks = 0;
      }
      block.resize(kCommBlockBuffer);
      comm_read_block(e, block.data(), -1);
      ++peer_blocks;
      continue;
    }
    if (std::memcmp(a, "KIL", 3) == 0) comm_reset_connection(e, kCommResetHangupMessage, "received hangup message");
    comm_proto("%sUnexpected data (0x%x, 0x%x, 0x%x, ...)", e.colour, a[0], a[1], a[2]);
    if (comm_pump(e) < 0) e.port->sleep_ms(21);
    comm_drain(e, 0);
    say(e, "<s><i><0>");
  }
  --e.answer_waits;
}

long comm_read_block(CommEngine& e, unsigned char* buffer, long size) {
  const uint32_t started = e.port->now_ms();
  if (size >= 0) {
    e.match_kill = false;
    const long got = comm_read_bytes(e, buffer, std::min<long>(size, kCommBlockBuffer));
    e.match_kill = true;
    return got;
  }
  comm_proto("%cReadBlock()", QE_PROTO_ENTRY);
  uint32_t n, crc;
  comm_read_header(e, &n, &crc);
  if (crc == 0xffffffffu || (n == 0 && crc != 0) || n > kCommBlockBuffer)
    comm_reset_connection(e, kCommResetHeader, "block header damaged");
  return check_block(e, buffer, n, crc, 0, true, started);
}

uint32_t comm_read_field(CommEngine& e, const char* name) {
  for (int damaged = 0;;) {
    unsigned char c = header_char(e);
    if (c == '<' || c == '[') {
      const unsigned char close = c == '[' ? ']' : '>';
      e.acked_form = c == '[';
      uint32_t value = 0;
      int digits = 0;
      char text[16];
      for (;;) {
        c = header_char(e);
        const int d = hex_digit(c);
        if (d < 0 || ++digits > 8) break;  // more than 8 digits: damaged
        value = value << 4 | uint32_t(d);
        if (digits <= 8) text[digits - 1] = char(c);
      }
      if (c == close && digits <= 8) {
        text[digits] = 0;
        comm_proto("%s: \"%s\"", name, text);
        return value;
      }
    }
    comm_proto("%sHeader damaged, Read the unexpected bytes", e.colour);
    if (++damaged > kCommMaxDamaged) comm_reset_connection(e, kCommResetHeader, "can't trigger to a new header");
    comm_drain(e, e.base_wait);
    count(e, &CommLinkRecord::repeats);
    say(e, "<0>");
    comm_resync(e);
  }
}

void comm_read_header(CommEngine& e, uint32_t* size, uint32_t* crc) {
  *size = comm_read_field(e, "Size");
  *crc = comm_read_field(e, "CRC");
}

void comm_resync(CommEngine& e) {
  comm_proto("%sOut of synchronization: Try to ident a new header", e.colour);
  // Only the last three bytes matter: garbage cannot fill memory.
  unsigned char last[3] = {};
  for (int silences = 0;;) {
    unsigned char c;
    if (comm_read_timeout(e, &c, 1, kCommResyncMs) != 1) {
      if (++silences >= kCommResyncTimes) comm_reset_connection(e, kCommResetHeader, "can't synchronize header");
      say(e, "<0>");
      continue;
    }
    last[0] = last[1];
    last[1] = last[2];
    last[2] = c;
    if (is_start(last)) return;
  }
}

}  // namespace qe::link
