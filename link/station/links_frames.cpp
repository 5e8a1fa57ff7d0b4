// Frames at QeLinkS: the answer, event, request and chunk frames it sends and
// the next command taken from the frames it receives.
#include "link/station/links_connect.h"
#include "link/station/links_frames.h"

#include <algorithm>
#include <cstring>

#include "library/core/signals.h"
#include "library/text/text.h"
#include "library/trace/trace.h"
#include "link/frames/frame_format.h"
#include "link/frames/link_log.h"
#include "link/station/links_requests.h"
#include "link/station/links_proxy.h"
#include "link/station/standin_links_session.h"
#include "link/station/links_comm_state.h"
#include "link/station/links_status.h"

namespace qe::link {
namespace {

constexpr int32_t kChunkCommand = 216;
constexpr int32_t kKeepAliveCommand = 219;

// Commands whose answer carries no result word.
bool answer_has_result(int32_t c) {
  switch (c) {
    case 63: case 188: case 198: case 202: case 215: case 218: case 219: case 228: case 238:
    case 248: case 249:
      return false;
    default:
      return !((c >= 241 && c <= 246) || (c >= 252 && c <= 255));
  }
}

void debug_line(int32_t c) {
  LinksLink& l = links();
  const long ms = long(qe_get_ticks() - l.first_keep_alive_ms);
  if (c == 63)
    link_log("(%ld) send event %ld\n", ms, long(c));
  else if (!l.executing && c != 219)
    link_log("(%ld) send client request %ld\n", ms, long(c));
  else
    link_log("(%ld) send answer %ld\n", ms, long(c));
}

// Waits for input, serving the station's programs and keeping the link
// alive meanwhile.
void wait_for_frame(int32_t mode) {
  LinksLink& l = links();
  uint32_t keep_alive_from = qe_get_ticks();
  while (!l.shutting_down) {
    if (mode >= 0) links_serve_request(0);
    if (l.recv_socket != -1 && !l.measuring && qe_get_ticks() - keep_alive_from >= kKeepAliveMs) {
      const uint32_t last_write = l.stats.last_write_ms;
      links_send_frame(kKeepAliveCommand, -1, nullptr, 0, 0);
      l.stats.last_write_ms = last_write;
      keep_alive_from = qe_get_ticks();
    }
    links_status_tick();
    if (links_input_pending(l.recv_socket) > 0) return;
  }
}

}  // namespace

LinksLink& links() {
  static LinksLink link;
  return link;
}

void links_setup(int recv_socket, int send_socket, CommLinkRecord* comm, long data_area) {
  LinksLink& l = links();
  l.recv_socket = recv_socket;
  l.send_socket = send_socket;
  l.comm = comm;
  for (int s : {recv_socket, send_socket})
    if (s >= 0) tune_keepalive(s);
  long b = kStationTcpBuffer;
  if (comm) {
    b = std::max(21000L, 2 * data_area + 1000) + 1000;
    l.compress = true;
  }
  l.chunk = comm ? kSerialSlice : kStationSlice;
  l.out = FrameBuilder(b);
  l.receive.assign(size_t(std::max(b, kStationMinReceive)), 0);
  l.in = FrameCursor{l.receive.data(), 0, 0, l.swap};
  l.scratch.clear();
  l.shutting_down = l.sending = l.executing = l.in_frame = false;
  l.stats = LinksStats{};
  l.first_keep_alive_ms = qe_get_ticks();
}

void links_send_frame(int32_t c, int t, const void* data, long length, int32_t more) {
  const int32_t task_word = t >= 0 ? links_task_pid(t) - links().own_index * kTaskIndexUnit : kNoTask;
  links_send_frame_as(c, task_word, t, data, length, more);
}

void links_send_frame_as(int32_t c, int32_t task_word, int t, const void* data, long length, int32_t more) {
  LinksLink& l = links();
  if (c == 63 && length <= 0) {
    qe_write_protoA("\x9d" "done");
    return;
  }
  l.sending = true;
  l.out.clear();
  l.out.put_u32(uint32_t(task_word));
  // Only the answer to a 229 takes the old layout's number; the programs'
  // own Rget_filelist goes out as 229 to such an object server.
  l.out.put_u32(uint32_t(c == 229 && l.executing && !l.new_numbering ? 212 : c));
  if (c == kChunkCommand) {
    l.out.put_u32(uint32_t(more));
  } else if (l.executing && answer_has_result(c)) {
    int32_t result = l.result;
    if (c == 173) result = t;
    // A refusal stays whole: its low half would read as a count.
    if (c == 105 && result != -1 && result != int32_t(0xff439eb2u)) result &= 0xFFFF;
    l.out.put_u32(uint32_t(result));
  }
  l.out.put_bytes(data, length);
  if (l.debug) debug_line(c);
  long body = l.out.body_size();
  uint8_t kind = kBodyPlain;
  if (c == kKeepAliveCommand) {
    kind = kBodyKeepAlive;
  } else if (l.compress) {
    const long packed = links_compress_body(l.out.body(), body);
    if (packed > 0) {
      std::memcpy(l.out.body(), l.scratch.data(), size_t(packed));
      body = packed;
      kind = kBodyCompressed;
    }
  }
  write_frame_header(l.out.frame(), body + 2, BodyKind(kind));
  const long sent = links_socket_send(l.send_socket, l.out.frame(), body + 8);
  if (sent > 0) l.stats.sent += sent;
  l.sending = false;
}

long links_compress_body(const uint8_t* body, long length) {
  LinksLink& l = links();
  if (length < kCompressMinimum) return 0;
  l.scratch.resize(size_t(l.out.capacity() + 1));
  const long size = compress_body(body, length, l.scratch.data(), l.out.capacity());
  return size >= 1 && size < length - length / 8 ? size : 0;
}

long links_decompress_body() {
  LinksLink& l = links();
  l.scratch.resize(size_t(l.out.capacity() + 1));
  const long input = l.in.left();
  long size = decompress_body(l.in.data + l.in.pos, input, l.scratch.data(), l.out.capacity());
  // A body that would not fit behind the read position is refused like a
  // damaged one: the receive buffer is never overrun.
  if (size > long(l.receive.size()) - l.in.pos) size = -1;
  if (size < 1) {
    link_log("error in decompress: input_lenght = %ld, result=%ld\n", input, size);
    links_fatal(kFatalDecompress);
    return -1;
  }
  if (l.comm) links_transfer_progress(size);
  std::memcpy(l.in.data + l.in.pos, l.scratch.data(), size_t(size));
  l.in.length = l.in.pos + size;
  return size;
}

int32_t links_next_command(int32_t* task_word, int32_t mode) {
  LinksLink& l = links();
  if (l.in.left() < 4) {
    const bool outer_nested = l.nested;
    l.nested = mode < 0;
    long n = -1;
    do {
      wait_for_frame(mode);
      if (l.shutting_down) return -1;
      n = links_receive_frame(l.receive.data(), -1);
    } while (n == -1 && l.comm && !l.shutting_down);
    l.nested = outer_nested;
    if (l.shutting_down) return -1;
    if (n < 2) {
      qe_write_protoA("\x9d" "failed");
      l.in.length = l.in.pos = 0;
      return -1;
    }
    l.in = FrameCursor{l.receive.data(), n, 0, l.swap};
    l.in.get_u8();
    const int32_t kind = l.in.get_u8();
    if (kind == kBodyCompressed && links_decompress_body() < 0) return -1;
    int32_t task = int32_t(l.in.get_u32());
    if (task != kNoTask) task += l.own_index * kTaskIndexUnit;
    l.last_sender = task;
    if (task_word) *task_word = task;
    ++l.stats.frames;
  } else if (l.in.pos == 0) {
    l.in.pos = 2;
    const int32_t task = int32_t(l.in.get_u32());
    if (task_word) *task_word = task;
  }
  return mode & 1 ? int32_t(l.in.get_u32()) : -1;
}

long links_receive_frame(uint8_t* buffer, long n) {
  LinksLink& l = links();
  if (n >= 0) return links_read_exact(l.recv_socket, buffer, n, true);
  uint8_t header[kFrameDigits];
  if (links_read_exact(l.recv_socket, header, long(kFrameDigits), true) != long(kFrameDigits)) return -1;
  l.in_frame = true;
  const long size = header_length(header);
  if (header[0] != '0' || size < 0) {
    link_log("protocol header damaged\n");
    links_link_lost(0, kTextLinkLost, links_connect().connection_name.c_str());
    return -1;
  }
  const uint32_t start = qe_get_ticks();
  const long got = size > 0 ? links_read_exact(l.recv_socket, buffer, size, true) : 0;
  l.in_frame = false;
  if (got != size) return -1;
  l.stats.received += size + long(kFrameDigits);
  l.stats.last_received_ms = qe_get_ticks();
  if (l.comm && size > 100) l.stats.receive_rate = size * 1000 / std::max(1L, long(l.stats.last_received_ms - start));
  return size;
}

uint32_t links_get_u32() { return links().in.get_u32(); }
int64_t links_peek_u32() { return links().in.peek_u32(); }
int32_t links_get_u16() { return links().in.get_u16(); }
int32_t links_get_u8() { return links().in.get_u8(); }
long links_get_bytes(void* address, long n) { return links().in.get_bytes(address, n); }
long links_get_text16(char16_t* buffer, long capacity) { return links().in.get_text16(buffer, capacity); }
long links_get_text8(char* buffer, long capacity) { return links().in.get_text8(buffer, capacity); }

// Through the station's 8-bit conversion, as long as 4,000 bytes of it go.
long links_get_text8_wide(char16_t* buffer, long capacity) {
  char narrow[4000];
  char16_t wide[4001];
  links_get_text8(narrow, sizeof narrow);
  mb_to_wcs(narrow, wide);
  long n = 0;
  for (; n < capacity - 1 && wide[n] != 0; ++n) buffer[n] = wide[n];
  if (capacity > 0) buffer[n] = 0;
  return n;
}

void links_put_bytes(const void* data, long n) {
  if (n == -1 && data) n = long(std::strlen(static_cast<const char*>(data))) + 1;
  links().out.put_bytes(data, n);
}

void links_put_u16_array(const uint16_t* units, long n) {
  if (n == -1 && units) {
    n = 0;
    while (units[n] != 0) ++n;
    ++n;
  }
  links().out.put_bytes(units, n * 2);
}

// The station's wide text is UTF-16 already.
void links_put_text16(const char16_t* text, long n) {
  links_put_u16_array(reinterpret_cast<const uint16_t*>(text), n);
}

void links_put_values(long n) {
  LinksLink& l = links();
  n = std::clamp(n, 0L, long(l.values.size()));
  l.out.put_bytes(l.values.data(), n * 4);
}

}  // namespace qe::link
