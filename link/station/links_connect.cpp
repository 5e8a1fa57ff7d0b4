#include "link/station/links_connect.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "library/resources/languages.h"
#include "library/trace/trace.h"
#include "link/frames/connect_messages.h"
#include "link/frames/link_log.h"
#include "link/station/links_frames.h"
#include "link/station/links_station.h"
#include "link/station/standin_links_session.h"
#include "platform/clock.h"

namespace qe::link {
namespace {

constexpr uint32_t kAlwaysFlags = 0x7008E49C;
constexpr uint32_t kLibraryAbove6000 = 0x10000;
constexpr uint32_t kSwitchedOn = 0x80 | 0x100 | 0x400 | 0x800 | 0x4000 | 0x20000 | 0x10000000 | 0x20000000;
constexpr char kKillMarker[] = "KILLKILLKILLKILL";
constexpr size_t kAnswerTextMax = 99;
constexpr uint32_t kSerialAnswerPauseMs = 1000;
constexpr uint32_t kWaitForRestartMs = 5000;
constexpr uint32_t kRestartPollMs = 65;
constexpr uint32_t kSerialRestartDelayMs = 1000;
constexpr uint32_t kSerialRetryDelayMs = 5000;

bool is_e(const char* a) { return std::strcmp(a, "-e") == 0; }

std::string cut(const char* s, size_t n) { return std::string(s).substr(0, n); }

uint32_t request_flags(int argc, const char* const* argv, bool serial) {
  bool compress = false;
  uint32_t late = 0x40 | kReqLanguageById;
  for (int i = 1; i < argc && !is_e(argv[i]); ++i) {
    if (!std::strcmp(argv[i], "-c=on")) compress = true;
    if (!std::strcmp(argv[i], "-c=off")) compress = false;
    if (!std::strcmp(argv[i], "-p")) late |= kReqNoShutdown;
    if (!std::strncmp(argv[i], "-connect=", 9)) late |= kReqRemoteStart;
  }
  links().compress = compress || serial;
  const uint32_t f = (links().compress ? kReqCompress : 0) | kAlwaysFlags | kLibraryAbove6000;
  return with_platform_codes(f) | late;
}

std::string host_text(bool serial) {
  char name[256] = {};
  if (!serial && ::gethostname(name, sizeof name - 1) != 0)
    link_log("gethostname failed, errno = %d %s\n", errno, std::strerror(errno));
  std::string host = name;
  if (host.empty()) {
    const char* env = std::getenv("QEHOST");
    host = env && *env ? env : "CLIENT";
  }
  LinksConnect& c = links_connect();
  const long count = links_live_stations(c.connection_name);
  if (count > 1) {
    const std::string suffix = "_" + std::to_string(count);
    host += suffix;
    c.connection_name += suffix;
  }
  return host;
}

// Waits until n bytes are pending; false after `ms`.
bool await_bytes(long n, uint32_t start, uint32_t ms) {
  LinksLink& l = links();
  for (;;) {
    long pending = 0;
    if (l.recv_socket != -1) {
      int avail = 0;
      if (::ioctl(l.recv_socket, FIONREAD, &avail) == 0) pending = avail;
      pollfd p{l.recv_socket, POLLRDHUP, 0};
      // A closed peer never sends the rest.
      if (pending < n && ::poll(&p, 1, 0) > 0) return false;
    } else if (l.comm) {
      pending = fifo_used_bounded(comm_fifo1(l.comm), kCommFifo1Capacity);
    }
    if (pending >= n) return true;
    if (qe_get_ticks() - start > ms) return false;
    platform::sleep_ms(20);
  }
}

enum class Bad { kNone, kTimeout, kRead, kWrong };

Bad take_bytes(std::vector<uint8_t>& out, long n, uint32_t start, uint32_t ms) {
  if (!await_bytes(n, start, ms)) {
    if (links().recv_socket != -1) {
      pollfd p{links().recv_socket, POLLRDHUP, 0};
      if (::poll(&p, 1, 0) > 0) return Bad::kRead;
    }
    return Bad::kTimeout;
  }
  const size_t at = out.size();
  out.resize(at + size_t(n));
  const long got = links_read_exact(links().recv_socket, out.data() + at, n, false);
  links().in_frame = false;  // raw bytes, not a frame
  return got == n ? Bad::kNone : Bad::kRead;
}

void close_link() { links_close(); }

// What QeComm's fifo holds now and, after a "WAIT", what follows until
// "RESTART" or 5,000 ms: control bytes as blanks, at most 99 characters.
std::string serial_answer_text() {
  LinksLink& l = links();
  std::string text;
  auto take = [&] {
    char b;
    while (text.size() < kAnswerTextMax &&
           fifo_read_bounded(comm_fifo1(l.comm), kCommFifo1Capacity, &b, 1) == 1)
      text += uint8_t(b) < 32 ? ' ' : b;
  };
  tsleep(kSerialAnswerPauseMs / 10);
  take();
  if (text.find("WAIT") == std::string::npos) return text;
  for (const uint32_t start = qe_get_ticks();
       text.find("RESTART") == std::string::npos && qe_get_ticks() - start < kWaitForRestartMs;) {
    platform::sleep_ms(kRestartPollMs);
    take();
  }
  return text;
}

ReplyResult wrong_answer(Bad why, const std::vector<uint8_t>& got) {
  LinksConnect& c = links_connect();
  const bool serial = links().comm != nullptr;
  link_log("\x9dReceived wrong answer\n");
  std::string text(got.begin(), got.begin() + std::min<size_t>(got.size(), kAnswerTextMax));
  for (char& ch : text)
    if (uint8_t(ch) < 32) ch = ' ';
  if (serial) {
    text += serial_answer_text();
    if (text.find("RESTART") != std::string::npos) {
      close_link();
      return {ReplyOutcome::kSetUpAgain, 0, kSerialRestartDelayMs, {}};
    }
    if (why == Bad::kTimeout && !text.empty()) why = Bad::kWrong;
  }
  if (why == Bad::kTimeout) {
    link_log("connection timed out\n");
  } else if (why == Bad::kRead) {
    link_log("read failed\n");
  } else {
    link_log("wrong answer: \"%s\"\n", text.substr(0, kAnswerTextMax).c_str());
  }
  if (!c.killed_once) {
    c.killed_once = true;
    links_write_raw(links().send_socket, kKillMarker, sizeof kKillMarker - 1);
    close_link();
    if (serial) return {ReplyOutcome::kSetUpAgain, 0, kSerialRetryDelayMs, {}};
    return {};
  }
  close_link();
  return {};
}

uint32_t word_at(const uint8_t* p, bool swap) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return swap ? swap32(v) : v;
}

int32_t link_version_of(uint32_t version, uint32_t flags) {
  if (version > 5000) return int32_t(version);
  if (flags & kReplyLseek) return 6100;
  return version == 5000 ? 6000 : int32_t(version);
}

void take_settings(uint32_t flags, int32_t link_version) {
  LinksConnect& c = links_connect();
  c.settings |= flags & kSwitchedOn;
  c.link_version = link_version;
  links().new_numbering = c.settings & kReqNewNumbering;
  if (link_version >= 7302) c.new_layout = true;
  auto* e = reinterpret_cast<uint8_t*>(links_own_entry());
  if (links().new_numbering) e[120] = 1;
  if (flags & 0x8000) e[122] = 1;
  e[124] = uint8_t(flags >> 20 & 0xF);
  e[126] = uint8_t(flags >> 24 & 0xF);
  task_entry* entry = links_own_entry();
  if (entry->version > link_version) entry->version = int16_t(link_version);
}

}  // namespace

LinksConnect& links_connect() {
  static LinksConnect c;
  return c;
}

void send_header(int argc, const char* const* argv) {
  LinksConnect& c = links_connect();
  LinksLink& l = links();
  const bool serial = l.send_socket == -1;
  InitMessage m;
  for (int i = 1; i < argc && !is_e(argv[i]); ++i) {
    if (!std::strncmp(argv[i], "-user=", 6)) c.user = cut(argv[i] + 6, kCredentialField - 1);
    // The program blanks the value once read; it keeps it in `c.password`.
    if (!std::strncmp(argv[i], "-password=", 10) && argv[i][10]) c.password = cut(argv[i] + 10, kCredentialField - 1);
  }
  link_log("send initialization\n");
  m.flags = request_flags(argc, argv, serial);
  m.host = host_text(serial);
  if (serial && c.baud < 1200) c.baud = 9600;
  m.transfer = uint32_t(serial ? c.baud : l.chunk);
  int i = 1;
  while (i < argc && !is_e(argv[i])) ++i;
  for (++i; i < argc; ++i) m.command += std::string(argv[i]) + " ";
  c.command = m.command.substr(0, m.command.find_last_not_of(' ') + 1);
  m.language = qe_get_language(-1);
  if (const char* code = qe_get_lang_dir(m.language)) std::memcpy(m.language_code, code, std::min<size_t>(std::strlen(code), 4));
  m.user = c.user;
  m.password = c.password;
  const std::vector<uint8_t> bytes = link_init_message(m);
  links_write_raw(l.send_socket, bytes.data(), long(bytes.size()));
}

ReplyResult links_read_reply() {
  LinksConnect& c = links_connect();
  LinksLink& l = links();
  qe_write_proto_ctrl(87, nullptr, nullptr, 0);
  const bool tcp = l.recv_socket != -1;
  const long expect = tcp && !c.port_given ? 10 : 6;
  const uint32_t start = qe_get_ticks(), limit = tcp ? 5000 : 10000;
  std::vector<uint8_t> got;
  if (Bad b = take_bytes(got, expect, start, limit); b != Bad::kNone) return wrong_answer(b, got);
  size_t at = 0;
  auto find = [&](const char* marker) {
    for (size_t i = 0; i + 1 < got.size(); ++i)
      if (got[i] == marker[0] && got[i + 1] == marker[1]) return i;
    return got.size();
  };
  at = find("ok");
  if (at == got.size()) {
    at = find("ol");
    if (at == got.size()) return wrong_answer(Bad::kWrong, got);
    c.login_due = true;
  }
  if (at > 0)
    if (Bad b = take_bytes(got, long(at), start, limit); b != Bad::kNone) return wrong_answer(b, got);
  link_log("\x9dReceived answer: \"ok\"\n");
  const uint8_t* p = got.data() + at + 2;
  uint32_t version;
  std::memcpy(&version, p, 4);
  if (version >> 16) l.swap = true;
  version = word_at(p, l.swap);
  std::vector<uint8_t> flag_bytes;
  l.nested = true;
  const Bad b = take_bytes(flag_bytes, 4, qe_get_ticks(), limit);
  l.nested = false;
  if (b != Bad::kNone) return wrong_answer(b, flag_bytes);
  const uint32_t flags = word_at(flag_bytes.data(), l.swap);
  const int32_t link_version = link_version_of(version, flags);
  take_settings(flags, link_version);
  ReplyResult r;
  if (tcp && !c.port_given && !(flags & kReplyHandedOver)) {
    r.outcome = ReplyOutcome::kReconnect;
    r.port = word_at(p + 4, l.swap);
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    ::getpeername(l.recv_socket, reinterpret_cast<sockaddr*>(&peer), &len);
    const auto* a = reinterpret_cast<const uint8_t*>(&peer.sin_addr);
    link_log("Try to connect to %d.%d.%d.%d with new port %ld\n", a[0], a[1], a[2], a[3], long(r.port));
    close_link();
    return r;
  }
  if (link_version < 5000) {
    char text[64];
    std::snprintf(text, sizeof text, "\nQeLinkC: %d QeLinkS: %d", int(link_version), int(kStationVersion));
    r.message = text;
    r.outcome = ReplyOutcome::kTooOld;
    return r;
  }
  r.outcome = ReplyOutcome::kAccepted;
  return r;
}

int links_send_login(const std::string& user, const std::string& password) {
  LinksLink& l = links();
  const std::string line = login_line(user.substr(0, 99), password.substr(0, 99));
  if (links_write_raw(l.send_socket, line.data(), long(line.size())) < 0) return -1;
  char answer[2];
  // Awaited like the reply: a silent object server refuses the login.
  const long got = links_read_timed(l.recv_socket, answer, 2, l.recv_socket != -1 ? 5000 : 10000);
  l.in_frame = false;
  if (got != 2) return -1;
  if (!std::memcmp(answer, "ok", 2)) return 1;
  return std::memcmp(answer, "ol", 2) ? -1 : 0;
}

}  // namespace qe::link
