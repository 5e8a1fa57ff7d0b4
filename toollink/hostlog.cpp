// The syslog client.
#include "toollink/hostlog.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qe::toollink {

namespace {

struct Destination {
  sockaddr_storage address;
  socklen_t length;
  int socket;
};

// One client per process. The destinations change only in HostOpenLog and
// HostCloseLog, which run before other threads exist and after they end.
struct Client {
  std::atomic<bool> open{false};
  uint32_t mask = 0xFF;
  int facility = LOG_USER;
  std::string tag = "syslog";
  int options = 0;
  std::vector<Destination> destinations;
  char host[16] = "NONAME";
  std::atomic<bool> send_failed{false};  // messages come from any thread
  char last_error[1025] = "";
};

Client& client() {
  static Client c;
  return c;
}

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void read_host_name(char (&host)[16]) {
  char name[256];
  if (::gethostname(name, sizeof name) != 0 || name[0] == '\0') {
    std::strcpy(host, "NONAME");
    return;
  }
  name[sizeof name - 1] = '\0';
  std::snprintf(host, sizeof host, "%.15s", name);
}

// Appends printf output, cut at the buffer end; false on a formatting error.
bool append(char* out, size_t size, size_t& used, const char* format, ...) __attribute__((format(printf, 4, 5)));
bool append(char* out, size_t size, size_t& used, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = [&] {
    if (used >= size) return true;
    const int n = std::vsnprintf(out + used, size - used + 1, format, args);
    if (n < 0) return false;
    used += std::min(static_cast<size_t>(n), size - used);
    return true;
  }();
  va_end(args);
  return ok;
}

}  // namespace

int format_syslog(char* out, size_t size, const SyslogHeader& h, const char* format, va_list args) {
  // The text is built with a terminator one past `size`, which is never sent.
  std::vector<char> buffer(size + 1);
  char* b = buffer.data();
  size_t used = 0;
  std::tm tm{};
  localtime_r(&h.when, &tm);
  // The C library's ctime form from its fifth character, with English month
  // names whatever the locale.
  char date[32];
  std::snprintf(date, sizeof date, "%s %2d %02d:%02d:%02d", kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  if (!append(b, size, used, "<%d>%.15s %s ", h.priority, date, h.host)) return -1;
  const bool tagged = h.tag && h.tag[0] != '\0';
  if (tagged && !append(b, size, used, "%s", h.tag)) return -1;
  if (h.pid >= 0 && !append(b, size, used, "[%ld]", h.pid)) return -1;
  if ((tagged || h.pid >= 0) && size - used >= 3 && !append(b, size, used, ": ")) return -1;
  if (used < size) {
    const int n = std::vsnprintf(b + used, size - used + 1, format ? format : "", args);
    if (n < 0) return -1;
    used += std::min(static_cast<size_t>(n), size - used);
  }
  std::memcpy(out, b, used);
  return static_cast<int>(used);
}

}  // namespace qe::toollink

using namespace qe::toollink;

extern "C" {

void Errx(const char*, ...) {}
void Warnx(const char*, ...) {}

int HostLogConnected(void) { return client().open ? 1 : 0; }
const char* HostLogLastError(void) { return client().last_error; }

void HostCloseLog(void) {
  Client& c = client();
  for (auto& d : c.destinations) ::close(d.socket);
  c.destinations.clear();
  c.open = false;
}

int HostOpenLog(const char* host, const char* tag, int options, int facility) {
  Client& c = client();
  if (c.open) HostCloseLog();
  if (tag) c.tag = tag;
  c.options = options;
  if (facility != 0 && (facility & ~LOG_FACMASK) == 0) c.facility = facility;
  read_host_name(c.host);
  c.send_failed = false;

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(host, "syslog", &hints, &found);
  if (rc == EAI_SERVICE || rc == EAI_NONAME) {
    if (found) ::freeaddrinfo(found);
    found = nullptr;
    rc = ::getaddrinfo(host, "514", &hints, &found);
  }
  if (rc != 0) {
    std::snprintf(c.last_error, sizeof c.last_error, "%s", ::gai_strerror(rc));
    return 0;
  }
  // A port of the user's choice for a listener without privileges.
  int port_override = -1;
  if (const char* p = std::getenv("OVT_SYSLOG_PORT"); p && *p) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (*end == '\0' && v > 0 && v <= 65535) port_override = static_cast<int>(v);
  }
  for (addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) continue;
    Destination d{};
    std::memcpy(&d.address, a->ai_addr, a->ai_addrlen);
    d.length = a->ai_addrlen;
    d.socket = s;
    if (port_override > 0 && a->ai_family == AF_INET)
      reinterpret_cast<sockaddr_in*>(&d.address)->sin_port = htons(static_cast<uint16_t>(port_override));
    c.destinations.push_back(d);
  }
  ::freeaddrinfo(found);
  c.open = !c.destinations.empty();
  return c.open ? 1 : 0;
}

uint32_t HostSetLogMask(uint32_t mask) {
  Client& c = client();
  const uint32_t previous = c.mask;
  if (mask != 0) c.mask = mask;
  return previous;
}

void HostLogMessageV(int priority, const char* format, va_list args) {
  Client& c = client();
  if (!c.open || !(c.mask & (1u << (priority & LOG_PRIMASK))) || (priority & ~0x3FF)) return;
  const int facility = (priority & LOG_FACMASK) >> 3;
  if (facility == 0 || facility > 23) priority |= c.facility;
  char message[HOSTLOG_MAX_MESSAGE];
  const SyslogHeader header{priority, std::time(nullptr), c.host, c.tag.c_str(),
                            (c.options & LOG_PID) ? static_cast<long>(::getpid()) : -1};
  const int n = format_syslog(message, sizeof message, header, format, args);
  if (n < 0) return;
  for (const auto& d : c.destinations) {
    const ssize_t sent = ::sendto(d.socket, message, static_cast<size_t>(n), MSG_DONTWAIT | MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&d.address), d.length);
    if (sent == n) {
      c.send_failed = false;
      return;
    }
  }
  if (!c.send_failed) Warnx("syslog: send failed");
  c.send_failed = true;
}

void HostLogMessage(int priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  HostLogMessageV(priority, format, args);
  va_end(args);
}

}  // extern "C"
