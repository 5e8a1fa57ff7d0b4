#include "websocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "http.h"
#include "library/core/signals.h"
#include "library/trace/debug_channel.h"
#include "server/core/server.h"
#include "web_clients.h"
#include "web_output.h"
#include "web_state.h"

namespace qe {
namespace {

// Two frames of the largest kind: enough to find the end of one.
constexpr size_t kInputLimit = 2 * (14 + kWsMaxPayload);
constexpr uint8_t kStatusProtocolError[] = {0x03, 0xEA};  // 1002
constexpr uint8_t kStatusTooBig[] = {0x03, 0xF1};         // 1009

void proto(const std::string& line) { write_server_proto(0, line.c_str()); }

bool debug_print() { return server_state().draw_proto; }

// The frame at the start of `in`: its whole length, or 0 while bytes are missing.
struct FrameHead {
  enum Verdict { kWhole, kPartial, kBad, kTooBig } verdict = kPartial;
  int opcode = 0;
  size_t header = 0;
  uint64_t length = 0;
  size_t total() const { return header + static_cast<size_t>(length); }
};

bool known_opcode(int opcode) {
  return opcode == kWsText || opcode == kWsBinary || opcode == kWsClose || opcode == kWsPing || opcode == kWsPong;
}

FrameHead read_head(std::span<const uint8_t> in) {
  FrameHead h;
  if (in.size() < 2) return h;
  h.opcode = in[0] & 0x0F;
  bool masked = (in[1] & 0x80) != 0;
  unsigned code = in[1] & 0x7F;
  // A browser masks every frame. Fragments are not assembled here: a frame
  // without FIN (a control frame must never be one), a continuation, reserved
  // bits and opcodes end the connection.
  bool fin = (in[0] & 0x80) != 0;
  if (!masked || !fin || (in[0] & 0x70) || !known_opcode(h.opcode)) {
    h.verdict = FrameHead::kBad;
    return h;
  }
  h.header = code == 126 ? 4 : code == 127 ? 10 : 2;
  if (in.size() < h.header) return h;
  if (code == 126) {
    h.length = uint64_t{in[2]} << 8 | in[3];
  } else if (code == 127) {
    for (int i = 2; i < 10; ++i) h.length = h.length << 8 | in[static_cast<size_t>(i)];
  } else {
    h.length = code;
  }
  if (h.length > kWsMaxPayload) {
    h.verdict = FrameHead::kTooBig;
    return h;
  }
  // A close payload starts with a two-byte status.
  if ((h.opcode >= kWsClose && h.length > 125) || (h.opcode == kWsClose && h.length == 1)) {
    h.verdict = FrameHead::kBad;
    return h;
  }
  h.header += 4;
  h.verdict = in.size() >= h.total() ? FrameHead::kWhole : FrameHead::kPartial;
  return h;
}

// The bytes read from a browser and not yet taken as frames.
std::span<const uint8_t> unread(const WebClient& c) {
  return std::span<const uint8_t>(c.input).subspan(c.input_taken);
}

// Takes what the connection has; false when the peer has closed it or it failed.
bool take_input(WebClient& c) {
  // Frames are taken from the front without moving the rest each time.
  c.input.erase(c.input.begin(), c.input.begin() + static_cast<long>(c.input_taken));
  c.input_taken = 0;
  uint8_t buf[16384];
  while (c.input.size() < kInputLimit) {
    ssize_t n = recv(c.fd, buf, std::min(sizeof buf, kInputLimit - c.input.size()), MSG_DONTWAIT);
    if (n > 0) {
      c.input.insert(c.input.end(), buf, buf + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n < 0 && errno == ENOTSOCK) {
      n = read(c.fd, buf, std::min(sizeof buf, kInputLimit - c.input.size()));
      if (n > 0) {
        c.input.insert(c.input.end(), buf, buf + n);
        continue;
      }
    }
    if (n < 0) qe_dll_printf("read failed(%ld), %s\n", static_cast<long>(c.input.size()), std::strerror(errno));
    return false;
  }
  return true;
}

void drop_readable(WebClient& c) {
  c.input.clear();
  c.input_taken = 0;
  c.waiting_since = 0;
  uint8_t buf[4096];
  while (recv(c.fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
  }
}

std::optional<std::string> gone(int fd, int& opcode) {
  httpd_close_client(fd);
  opcode = kWsGone;
  return std::nullopt;
}

// The close a browser gets when it takes too little of its output: status 1008.
constexpr uint8_t kClosePolicy[] = {0x88, 0x02, 0x03, 0xF0};

// Queues `a` and `b` as one unit for the current connection and writes what
// it takes now. A unit beyond the connection's output bound is dropped and the
// browser closed with 1008: one that does not read must not hold the server.
bool queue_output(const void* a, size_t na, const void* b, size_t nb) {
  int fd = current_connection();
  WebClient* c = find_web_client(fd);
  if (!c) {
    // Not a browser of the table: what the connection takes now, or nothing.
    Outbox once;
    once.add(a, na);
    once.add(b, nb);
    if (flush_outbox(fd, once) == Flushed::kAll) return true;
    if (!errno) errno = EAGAIN;
    return false;
  }
  // The bound counts what the browser has not taken, what the kernel holds too;
  // one unit larger than the bound still goes to a browser that keeps up.
  if (c->output.waiting() + unsent_in_kernel(fd) >= web_state().output_bound) {
    qe_dll_printf("WebSocket: %s reads too slowly, connection closed\n", c->peer.c_str());
    c->output.add(kClosePolicy, sizeof kClosePolicy);
    httpd_close_client(fd);
    errno = ENOBUFS;
    return false;
  }
  bool was_waiting = c->output.waiting() > 0;
  c->output.add(a, na);
  c->output.add(b, nb);
  // Behind a backlog the pass writes it; a send now would find no room.
  if (was_waiting) return true;
  if (flush_outbox(fd, c->output) != Flushed::kFailed) return true;
  int err = errno;
  httpd_close_client(fd);
  errno = err;
  return false;
}

}  // namespace

std::string websocket_frame(int opcode, uint64_t length) {
  std::string h;
  h += static_cast<char>(0x80 | (opcode & 0x0F));
  if (length <= 125) {
    h += static_cast<char>(length);
  } else if (length <= 0xFFFF) {
    h += static_cast<char>(126);
    h += static_cast<char>(length >> 8), h += static_cast<char>(length & 0xFF);
  } else {
    h += static_cast<char>(127);
    for (int s = 56; s >= 0; s -= 8) h += static_cast<char>((length >> s) & 0xFF);
  }
  return h;
}

bool ws_frame_buffered() {
  const WebClient* c = find_web_client(current_connection());
  return c && read_head(unread(*c)).verdict != FrameHead::kPartial;
}

void ws_check_incomplete_frame(uint32_t now) {
  WebClient* c = find_web_client(current_connection());
  if (c && !unread(*c).empty() && c->waiting_since && ticks_since(now, c->waiting_since) > kWsFrameWaitMs &&
      read_head(unread(*c)).verdict == FrameHead::kPartial)
    httpd_close_client(c->fd);
}

std::optional<std::string> ws_read_frame(int& opcode) {
  opcode = kWsGone;
  int fd = current_connection();
  WebClient* c = find_web_client(fd);
  if (fd < 0 || !c) return std::nullopt;
  // The connection is read when no whole frame waits in what was read before.
  FrameHead h = read_head(unread(*c));
  bool open = true;
  if (h.verdict == FrameHead::kPartial) {
    open = take_input(*c);
    h = read_head(unread(*c));
  }
  uint32_t now = qe_get_ticks();
  if (h.verdict == FrameHead::kPartial) {
    if (!open) return gone(fd, opcode);
    bool waiting = !unread(*c).empty();
    if (waiting && !c->waiting_since) c->waiting_since = now ? now : 1;
    opcode = kWsIncomplete;
    if (waiting && ticks_since(now, c->waiting_since) > kWsFrameWaitMs) return gone(fd, opcode);
    return std::nullopt;
  }
  if (h.verdict == FrameHead::kTooBig) {
    ws_send_frame(kWsClose, kStatusTooBig, sizeof kStatusTooBig);
    return gone(fd, opcode);
  }
  if (h.verdict == FrameHead::kBad) {
    ws_send_frame(kWsClose, kStatusProtocolError, sizeof kStatusProtocolError);
    return gone(fd, opcode);
  }

  std::span<const uint8_t> frame = unread(*c).first(h.total());
  std::string payload(frame.begin() + static_cast<long>(h.total() - h.length), frame.end());
  const uint8_t* key = &frame[h.header - 4];
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ key[i % 4]);
  c->input_taken += h.total();
  c->waiting_since = unread(*c).empty() ? 0 : (now ? now : 1);
  c->last_heard = now;
  c->heard = true;
  opcode = h.opcode;
  const std::string prefix = c->peer;

  // The close is answered and ends the connection; its status and reason are
  // no command.
  if (h.opcode == kWsClose) {
    drop_readable(*c);
    proto(prefix + ".Read: \"CLOSE\"");
    ws_send_frame(kWsClose, nullptr, 0);
    httpd_close_client(fd);
    return std::nullopt;
  }
  if (payload.empty()) return std::nullopt;
  switch (h.opcode) {
    case kWsText:
      proto(prefix + ".Read: \"" + hide_password(payload) + "\"");
      return payload;
    case kWsPing:
      if (debug_print()) proto(prefix + ".Read: \"PING\"");
      ws_send_frame(kWsPong, payload.data(), payload.size());
      return std::nullopt;
    case kWsPong:
      return std::nullopt;
    default:
      return payload;
  }
}

int ws_send_frame(int opcode, const void* data, size_t length) {
  if (current_connection() < 0) return -1;
  const ServerState& st = server_state();
  // The line is made only when the protocol or the console takes it.
  if ((st.api_protocol || st.time_stamps) && (debug_print() || opcode != kWsBinary)) {
    const std::string prefix = ws_log_prefix();
    if (opcode == kWsText)
      proto(prefix + ".Write: " + std::string(static_cast<const char*>(data), std::min<size_t>(length, 200)));
    else if (opcode == kWsBinary)
      proto(prefix + ".Write: Binary, size=" + std::to_string(static_cast<long>(length)));
    else if (opcode == kWsClose)
      proto(prefix + ".Write: Close");
  }
  const std::string head = websocket_frame(opcode, length);
  if (!queue_output(head.data(), head.size(), data, length)) {
    qe_dll_printf("ViZuduz: write(%ld) failed, %s\n", static_cast<long>(head.size() + length), std::strerror(errno));
    return -1;
  }
  return static_cast<int>(length);
}

// Reads do not wait for a peer that sends nothing: a failed call is retried on
// EINTR and EAGAIN until 900 ms have passed without progress.
namespace {

template <typename Step>
long read_all(size_t n, Step step) {
  int fd = current_connection();
  if (fd < 0) return -1;
  size_t done = 0;
  uint32_t stalled = 0;
  while (done < n) {
    ssize_t r = step(fd, done);
    if (r > 0) {
      done += static_cast<size_t>(r);
      stalled = 0;
      continue;
    }
    int err = r < 0 ? errno : 0;
    uint32_t now = qe_get_ticks();
    if (r < 0 && (err == EINTR || err == EAGAIN || err == EWOULDBLOCK)) {
      if (!stalled) stalled = now ? now : 1;
      uint32_t waited = now - stalled;
      if (waited < kWsFrameWaitMs) {
        pollfd p{fd, POLLIN, 0};
        if (err != EINTR) poll(&p, 1, static_cast<int>(kWsFrameWaitMs - waited));
        continue;
      }
    }
    httpd_close_client(fd);
    errno = err;
    return -1;
  }
  return static_cast<long>(n);
}

}  // namespace

long ws_read_exact(void* buffer, size_t n) {
  auto* b = static_cast<char*>(buffer);
  return read_all(n, [&](int fd, size_t done) {
    ssize_t r = recv(fd, b + done, n - done, MSG_DONTWAIT);
    return r < 0 && errno == ENOTSOCK ? read(fd, b + done, n - done) : r;
  });
}

long ws_write_all(const void* data, size_t n) {
  if (current_connection() < 0) return -1;
  return queue_output(data, n, nullptr, 0) ? static_cast<long>(n) : -1;
}

}  // namespace qe
