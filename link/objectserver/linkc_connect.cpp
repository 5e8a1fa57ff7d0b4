#include "link/objectserver/linkc_connect.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/resources/languages.h"
#include "library/trace/trace.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_session.h"
#include "platform/clock.h"

namespace qe::link {
namespace {

constexpr uint32_t kFirstBytesMs = 5000;
// A station that sent a plausible version may be slow, but not forever.
constexpr uint32_t kWholeRequestMs = 60000;
constexpr uint32_t kMinVersion = 400, kMaxVersion = 20000;
constexpr int kDisplayNumbers = 100;

bool plausible(uint32_t version) { return version >= kMinVersion && version <= kMaxVersion; }

uint32_t version_of(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p + 4, 4);
  return v >> 16 ? swap32(v) : v;
}

// Bytes now pending, up to n: 0 when none came this round, -1 when the
// peer closed or the link failed.
long read_some(int socket, uint8_t* out, long n) {
  if (socket == -1) {
    CommLinkRecord* comm = linkc().comm;
    const long used = comm ? fifo_used_bounded(comm_fifo1(comm), kCommFifo1Capacity) : -1;
    if (used < 0) return -1;
    if (used == 0) {
      platform::sleep_ms(64);
      return 0;
    }
    return linkc_link_read(-1, out, std::min(used, n));
  }
  pollfd p{socket, POLLIN, 0};
  if (::poll(&p, 1, 100) <= 0) return 0;
  char probe;
  if (::recv(socket, &probe, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return -1;
  return linkc_link_read(socket, out, n);
}

// Reads n bytes under the slow-request rule; false when the request fails.
bool read_request_bytes(int socket, uint8_t* out, long n, long before, uint32_t start, const uint8_t* head) {
  long got = 0;
  while (got < n) {
    const long k = read_some(socket, out + got, n - got);
    if (k < 0) return false;
    got += k;
    if (k > 0) continue;
    const uint32_t spent = qe_get_ticks() - start;
    if (before + got < 8) {
      if (spent > kFirstBytesMs) return false;
    } else if (!plausible(version_of(head)) || spent > kWholeRequestMs) {
      return false;
    }
  }
  return true;
}

bool host_char(char c) { return std::isalnum(uint8_t(c)) || c == '-' || c == '_'; }

std::string hosts_table_text() {
  if (!linkc_settings().hosts_table_used) return {};
  auto* p = static_cast<const char*>(qe_shared_memory_open("QeHosts"));
  if (!p) return {};
  const size_t size = registered_module_size("QeHosts");
  std::string text(p, strnlen(p, size ? size : 0));
  qe_shared_memory_close("QeHosts");
  return text.empty() ? std::string(1, '\n') : text;
}

}  // namespace

LinkcSettings& linkc_settings() {
  static LinkcSettings s;
  return s;
}

void linkc_take_request_settings(const ConnectRequest& r) {
  LinkcSettings& s = linkc_settings();
  LinkcLink& l = linkc();
  s.flags = r.flags & kReqKeptMask;
  // Bit 28 is not among the kept flags, but decides the answer's version.
  if (r.flags & kReqNewNumbering) s.answer_version = kStationVersion;
  if (s.flags & kReqNoShutdown) s.no_shutdown = true;
  if (r.version >= 7302) s.forwarder_mode = 4;
  l.compress = s.flags & kReqCompress;
  l.new_numbering = r.flags & kReqNewNumbering;
  qe_write_protoA("Properties:");
  qe_write_protoA("  Version=%ld", long(r.version));
  qe_write_protoA("  Baud=%ld", long(r.baud));
  qe_write_protoA("  Flags=0x%lx", static_cast<unsigned long>(r.flags));
  qe_write_protoA("  Lang=%ld (%s)", long(r.language), r.language_code.c_str());
  qe_write_protoA("  Host=%s", r.display.c_str());
  qe_write_protoA("  Cmds=%s", r.command.c_str());
}


bool linkc_display_name(const std::string& host_text, std::string* host, std::string* display) {
  std::string h = host_text.substr(0, host_text.find('.'));
  h = h.substr(0, h.find('\0'));
  // The name becomes part of module names, a host-table line and a session
  // argument.
  if (!std::all_of(h.begin(), h.end(), host_char)) return false;
  if (h.size() > 2 && h[h.size() - 2] == '_' && std::isdigit(uint8_t(h.back()))) h.resize(h.size() - 2);
  *host = h;
  const std::string table = hosts_table_text();
  if (table.empty()) {
    *display = h + ":0";
    return true;
  }
  *display = h;
  for (int n = 0; n < kDisplayNumbers; ++n) {
    const std::string name = h + ":" + std::to_string(n);
    if (table.find(name) == std::string::npos) {
      *display = name;
      break;
    }
  }
  return true;
}

long linkc_read_connect_request(int socket, ConnectRequest* r, const char* peer) {
  LinkcLink& l = linkc();
  LinkcSettings& s = linkc_settings();
  const bool serial = s.role == LinkcRole::kSerial;
  const uint32_t start = qe_get_ticks();
  uint8_t head[kRequestWords * 4] = {};
  const bool read = read_request_bytes(socket, head, sizeof head, 0, start, head);
  l.in_frame = false;
  if (!read) return -1;
  uint32_t w[kRequestWords];
  std::memcpy(w, head, sizeof w);
  l.swap = w[1] >> 16;
  if (l.swap)
    for (uint32_t& v : w) v = swap32(v);
  const int32_t language = int32_t(w[4]);
  // Outside input in either mode: the texts go into fixed buffers.
  if (!plausible(w[1]) || w[0] >> 16 || (language >> 16 && language != -1)) return -1;
  if (w[5] > kMaxNameField || w[6] > kMaxNameField || w[7] > kMaxNameField || w[8] > kCommandBuffer) return -1;
  *r = ConnectRequest{};
  r->version = w[1];
  r->baud = w[2];
  r->flags = w[3];
  r->language = language;
  std::vector<uint8_t> rest(4 + w[5] + w[6] + w[7] + w[8]);
  const long code = r->version > 400 ? 4 : 0;
  if (!read_request_bytes(socket, rest.data() + 4 - code, long(rest.size()) - 4 + code, sizeof head, start, head)) {
    l.in_frame = false;
    return -1;
  }
  l.in_frame = false;
  if (code && rest[0]) r->language_code.assign(reinterpret_cast<const char*>(rest.data()), strnlen(reinterpret_cast<const char*>(rest.data()), 4));
  if (r->flags & kReqLanguageById)
    if (const char* dir = qe_get_lang_dir(language)) r->language_code = std::string(dir).substr(0, 4);
  const char* p = reinterpret_cast<const char*>(rest.data()) + 4;
  const std::string host_text(p, w[5]);
  r->user.assign(p += w[5], w[6]);
  r->password.assign(p += w[6], w[7]);
  r->command.assign(p += w[7], w[8]);
  if (!linkc_display_name(host_text, &r->host, &r->display)) return -1;
  if (serial) {
    const bool table = !hosts_table_text().empty();
    if (table ? r->display == r->host + ":0" : r->host.empty()) r->display = s.serial_port;
  }
  if (!serial && r->baud > 200 && long(r->baud) <= l.largest_transfer) l.largest_transfer = long(r->baud);
  l.largest_transfer = std::min(l.largest_transfer, kLinkcMaxSlice);
  if (serial)
    link_log("connected via '%s' with baudrate %ld\n", r->display.c_str(), long(r->baud));
  else if (s.role == LinkcRole::kListener)
    link_log("connection requested from \"%s\", \"%s\"\n", r->display.c_str(), peer);
  else
    link_log("connected to \"%s\", %s\n", r->display.c_str(), peer);
  linkc_take_request_settings(*r);
  return long(r->version);
}

long linkc_send_accept(int socket, uint32_t session_port, bool login_due) {
  const LinkcSettings& s = linkc_settings();
  const AnswerKind kind = s.role == LinkcRole::kListener    ? AnswerKind::kListener
                          : s.role == LinkcRole::kHandedOver ? AnswerKind::kHandedOver
                                                             : AnswerKind::kPortSession;
  const std::vector<uint8_t> answer =
      link_accept_reply(kind, s.answer_version, session_port, accept_reply_flags(s.flags, s.no_shutdown), login_due);
  return linkc_send_raw(socket, answer.data(), long(answer.size()));
}

}  // namespace qe::link
