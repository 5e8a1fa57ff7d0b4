// Frames at QeLinkC: sending them, receiving them and reading their records.
#include "link/objectserver/linkc_frames.h"

#include <algorithm>
#include <cstring>

#include "library/core/signals.h"
#include "library/trace/trace.h"
#include "link/frames/frame_format.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_events.h"
#include "link/objectserver/linkc_remote_files.h"
#include "link/objectserver/linkc_session.h"
#include "link/objectserver/linkc_tasks.h"

namespace qe::link {
namespace {

constexpr long kEnlargeMargin = 1000;
constexpr long kKeptOnEnlarge = 100;

// Requests of the station's programs that QeLinkC executes.
bool is_station_request(int32_t c, bool new_numbering) {
  switch (c) {
    case 165: case 188: case 198: case 202: case 206: case 212: case 215: case 228:
      return true;
    case 207: case 229:
      return !new_numbering;
    default:
      return (c >= 240 && c <= 250) || (c >= 252 && c <= 255);
  }
}

// Takes a larger receive buffer for a frame or body of `need` bytes, keeping
// the bytes already there up to `keep`.
void enlarge_receive(long need, long keep) {
  LinkcLink& l = linkc();
  std::vector<uint8_t> bigger(size_t(need + kEnlargeMargin));
  std::memcpy(bigger.data(), l.in.data, size_t(std::min(keep, long(bigger.size()))));
  l.enlarged.swap(bigger);
  l.in.data = l.enlarged.data();
}

long receive_capacity() {
  const LinkcLink& l = linkc();
  return long(l.enlarged.empty() ? l.regular.size() : l.enlarged.size());
}

}  // namespace

LinkcLink& linkc() {
  static LinkcLink link;
  return link;
}

void linkc_setup(int socket, CommLinkRecord* comm, long send_size, long receive_size) {
  LinkcLink& l = linkc();
  l.socket = socket;
  l.comm = comm;
  if (socket >= 0) tune_keepalive(socket);
  l.send.assign(size_t(std::max(send_size, kLinkcSendHead + 64)), 0);
  l.write_pos = 0;
  l.empty_texts.clear();
  l.regular.assign(size_t(std::max(receive_size, 2 * kEnlargeMargin)), 0);
  l.enlarged.clear();
  l.in = FrameCursor{l.regular.data(), 0, 0, l.swap};
  l.scratch.clear();
  l.peeked = -1;
  l.saved_frame.clear();
  l.write_failed = l.killed = l.ending = l.in_frame = false;
  l.start_ms = qe_get_ticks();
}

// Once four bytes from an empty text are written: all zero would read as
// "no text" and swallow the start of the next field.
static void settle_empty_texts(LinkcLink& l) {
  auto& pending = l.empty_texts;
  while (!pending.empty() && l.write_pos - pending.front().at >= 4) {
    const long at = pending.front().at, units = pending.front().units;
    pending.erase(pending.begin());
    uint8_t* text = l.send.data() + kLinkcSendHead + at;
    if (std::any_of(text, text + 4, [](uint8_t b) { return b != 0; })) continue;
    const long grow = 4 - units;
    const size_t need = size_t(kLinkcSendHead + l.write_pos + grow);
    if (need > l.send.size()) l.send.resize(need + 1000);
    text = l.send.data() + kLinkcSendHead + at;
    std::memmove(text + 4, text + units, size_t(l.write_pos - at - units));
    std::memset(text, 0, 4);
    l.write_pos += grow;
    for (auto& later : pending) later.at += grow;
  }
}

void linkc_put(const void* data, long n) {
  LinkcLink& l = linkc();
  if (n <= 0) return;
  const size_t need = size_t(kLinkcSendHead + l.write_pos + n);
  if (need > l.send.size()) l.send.resize(need + 1000);
  std::memcpy(l.send.data() + kLinkcSendHead + l.write_pos, data, size_t(n));
  l.write_pos += n;
  if (!l.empty_texts.empty()) settle_empty_texts(l);
}

void linkc_mark_empty_text(long units) {
  LinkcLink& l = linkc();
  if (l.write_pos >= units) l.empty_texts.push_back({l.write_pos - units, units});
}

void linkc_drop_empty_texts_from(long at) {
  auto& pending = linkc().empty_texts;
  std::erase_if(pending, [at](const LinkcLink::EmptyText& e) { return e.at >= at; });
}

void linkc_put_u32(uint32_t v) { linkc_put(&v, 4); }

void linkc_send_frame() {
  LinkcLink& l = linkc();
  if (l.write_pos == 0) return;
  uint8_t* frame = l.send.data();
  store_u32(frame + 8, uint32_t(l.task_word));
  long body = l.write_pos + 4;
  uint8_t kind = kBodyPlain;
  if (l.compress && body >= kCompressMinimum) {
    if (l.scratch.size() < l.send.size() + 1) l.scratch.resize(l.send.size() + 1);
    const long packed = compress_body(frame + 8, body, l.scratch.data(), long(l.scratch.size()));
    if (packed >= 1 && packed < body) {
      std::memcpy(frame + 8, l.scratch.data(), size_t(packed));
      body = packed;
      kind = kBodyCompressed;
    }
  }
  write_frame_header(frame, body + 2, BodyKind(kind));
  const long sent = linkc_socket_send(l.socket, frame, body + 8);
  if (sent < body + 8) {
    if (!l.ending) linkc_shutdown(kReasonShortSend);
    return;
  }
  l.write_pos = 0;
  l.empty_texts.clear();
  const uint32_t now = qe_get_ticks();
  if (l.debug) link_log("    %ld: sending %ld bytes done\n", long(now - l.start_ms), body + 8);
  l.last_sent_ms = now;
}

long linkc_receive_frame(long n) {
  LinkcLink& l = linkc();
  if (n >= 0) {
    const long room = receive_capacity() - l.in.length;
    const long got = linkc_read_retry(l.socket, l.in.data + l.in.length, std::min(n, room));
    if (got > 0) l.in.length += got;
    return got;
  }
  if (!l.enlarged.empty() && l.write_pos == 0) {
    l.enlarged.clear();
    l.enlarged.shrink_to_fit();
    l.in.data = l.regular.data();
  }
  uint8_t header[kFrameDigits];
  long have = 0;
  l.in_frame = l.peeked >= 0;
  if (l.peeked >= 0) header[have++] = uint8_t(l.peeked);
  l.peeked = -1;
  const long got = linkc_read_exact(l.socket, header + have, long(kFrameDigits) - have, 5);
  if (l.ending) return -1;
  if (got < long(kFrameDigits) - have) {
    linkc_shutdown(kReasonShortHeader);
    return -1;
  }
  if (header_has_kill_marker(header)) {
    l.killed = true;
    linkc_shutdown(kReasonKillMarker);
    return -1;
  }
  const long size = header_length(header);
  if (size < 0) {
    linkc_shutdown(kReasonBadHeader);
    return -1;
  }
  if (size > receive_capacity() - kEnlargeMargin) enlarge_receive(size, kKeptOnEnlarge);
  l.in.length = l.in.pos = 0;
  const long first_slice = std::max(1L, l.largest_transfer - long(kFrameDigits));
  long read = 0;
  while (read < size) {
    const long slice = std::min(size - read, read == 0 ? first_slice : l.largest_transfer);
    long k = 0;
    while (k == 0 && !l.ending) k = linkc_read_retry(l.socket, l.in.data + read, slice);
    if (k < 0 || l.ending) return -1;
    read += k;
  }
  l.in.length = size;
  l.in_frame = false;
  return size;
}

long linkc_decompress_body(const uint8_t* body, long length) {
  LinkcLink& l = linkc();
  if (l.scratch.size() < l.send.size() + 1) l.scratch.resize(l.send.size() + 1);
  const long size = decompress_body(body, length, l.scratch.data(), long(l.scratch.size()) - 1);
  if (size < 1) {
    link_log("error in decompress, size=%ld\n", size);
    linkc_shutdown(kReasonDecompress);
    return -1;
  }
  if (size > receive_capacity() - l.in.pos) enlarge_receive(l.in.pos + size, l.in.pos);
  std::memcpy(l.in.data + l.in.pos, l.scratch.data(), size_t(size));
  return size;
}

int32_t linkc_next_item(int32_t* task_word, int mode) {
  LinkcLink& l = linkc();
  if (l.in.left() < 4) {  // no room for a command: padding
    if (linkc_receive_frame(-1) < 0) return -1;
    l.in.swap = l.swap;
    l.in.pos = 1;
    const int32_t kind = l.in.get_u8();
    if (kind == kBodyCompressed) {
      const long size = linkc_decompress_body(l.in.data + l.in.pos, l.in.left());
      if (size < 0) return -1;
      l.in.length = size + 2;
    }
    const uint32_t task = l.in.get_u32();
    if (task_word) *task_word = int32_t(task);
  }
  const int32_t c = int32_t(l.in.get_u32());
  const bool answer_mode = l.answer_mode;
  if (l.awaited_answer != -1 && l.awaited_answer != c) l.answer_mode = false;
  const int32_t task = task_word ? *task_word : -1;
  int32_t result = c;
  if (c == 0) {
    linkc_signal_kill(task);
  } else if (c == 63) {
    if (l.debug) link_log("%ld: QeLinkC: received event from client\n", long(qe_get_ticks() - l.start_ms));
    qe_write_protoA("\fEvent from display station");
    linkc_receive_events(task);
    qe_write_protoA("\x9d" "done");
    result = -1;
  } else if (c == 217) {
    linkc_shutdown(kReasonKillCommand);
    result = -1;
  } else if (c == 227) {
    linkc_register_remote_nfs(-1);
  } else if (c != l.awaited_answer && is_station_request(c, l.new_numbering)) {
    // An awaited number is the answer: 229 goes to an older station as 212.
    if (l.debug) link_log("%ld: QeLinkC: client request(%ld) (%s)\n", long(qe_get_ticks() - l.start_ms), long(c), "");
    linkc_station_request(c);
    result = -1;
  }
  l.answer_mode = answer_mode;
  (void)mode;
  return result;
}

bool linkc_take_overtaking_frame(uint8_t first) {
  LinkcLink& l = linkc();
  const std::vector<uint8_t> send(l.send.begin(), l.send.begin() + kLinkcSendHead + l.write_pos);
  const long write_pos = l.write_pos;
  const auto empty_texts = l.empty_texts;
  const int32_t task_word = l.task_word;
  l.saved_frame.assign(l.in.data + std::min(l.in.pos, l.in.length), l.in.data + l.in.length);
  l.write_pos = 0;
  l.empty_texts.clear();
  l.in.pos = l.in.length;
  l.peeked = first;
  l.in_frame = false;
  int32_t task = 0;
  linkc_next_item(&task, 0x101);
  if (l.ending) return false;
  std::copy(send.begin(), send.end(), l.send.begin());
  l.write_pos = write_pos;
  l.empty_texts = empty_texts;
  l.task_word = task_word;
  const long rest = long(l.saved_frame.size());
  if (rest > receive_capacity()) enlarge_receive(rest, 0);
  std::copy(l.saved_frame.begin(), l.saved_frame.end(), l.in.data);
  l.in.pos = 0;
  l.in.length = rest;
  return true;
}

uint32_t link_get_u32() { return linkc().in.get_u32(); }

uint32_t link_get_u32_to(uint32_t* address) {
  const uint32_t v = linkc().in.get_u32();
  if (address) *address = v;
  return v;
}

int32_t link_get_u16() { return linkc().in.get_u16(); }

long link_get_bytes(void* address, long n) { return linkc().in.get_bytes(address, n); }

long linkc_receive_chunks(void* address, long capacity) {
  auto* out = static_cast<uint8_t*>(address);
  long stored = 0;
  for (;;) {
    int32_t task = 0;
    const int32_t c = linkc_next_item(&task, 1);
    if (c != 216) return c < 0 ? -1 : stored;
    FrameCursor& in = linkc().in;
    const uint32_t more = in.get_u32();
    const long n = std::min(in.left(), capacity - stored);
    in.get_bytes(out + stored, n);
    stored += n;
    in.pos = in.length;
    if (more == 0) return stored;
  }
}

}  // namespace qe::link
