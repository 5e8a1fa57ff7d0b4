// Remote names, the link task's entry, connection ids and the remote
// information record.
#include "library/remote/remote.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/connection/connect.h"
#include "library/text/text.h"
#include "library/trace/trace.h"
#include "library/transport/api_area.h"
#include "platform/process.h"

namespace qe::remote {
namespace {

constexpr size_t kNameUnits = 64;  // the task name's half of the name field

template <typename Char>
int remote_prefix(Char* path) {
  if (!path) return 0;
  size_t gt = 0, end = 0;
  for (; path[end] && path[end] != Char(' ') && path[end] != Char('\t'); ++end) {
    if (path[end] == Char('\\')) path[end] = Char('/');
    if (path[end] == Char('>') && gt == 0) gt = end + 1;  // 1-based
  }
  for (size_t i = end; path[i]; ++i)
    if (path[i] == Char('\\')) path[i] = Char('/');
  // A '>' after a blank belongs to a command line's redirection.
  if (gt <= 1 || gt >= end) return 0;
  const bool drive = gt + 1 < end && path[gt + 1] == Char(':');
  const bool root = path[gt] == Char('/') && path[gt - 2] != Char('/');
  return drive || root ? int(gt) : 0;
}

bool live(const task_entry& e) {
  return e.pid > 0 && e.registration_tick != 0 && platform::process_alive(e.pid);
}

int16_t word16(const task_entry& e, size_t at) {
  int16_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&e) + at, 2);
  return v;
}

// a.b.c.d with exactly three dots and parts of at most 255.
bool dotted(const char* name, uint8_t out[4]) {
  int dots = 0;
  for (const char* p = name; *p; ++p) {
    if (*p == '.') ++dots;
    else if (*p < '0' || *p > '9') return false;
  }
  if (dots != 3) return false;
  unsigned a, b, c, d;
  char tail;
  if (std::sscanf(name, "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 || d > 255)
    return false;
  out[0] = uint8_t(a), out[1] = uint8_t(b), out[2] = uint8_t(c), out[3] = uint8_t(d);
  return true;
}

bool resolve(const char* name, uint8_t out[4]) {
  if (dotted(name, out)) return true;
  if (name[0] == '/' || strncasecmp(name, "com", 3) == 0) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return false;
  std::memcpy(out, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, 4);
  freeaddrinfo(found);
  return true;
}

int id_of(int32_t index, const task_entry& e) {
  const std::string state = entry_state(e);
  return state.starts_with("connecting") || state == "Login" ? 0 : int(index << 24);
}

}  // namespace

std::string entry_state(const task_entry& e) {
  std::string s;
  for (size_t i = kNameUnits; i < 2 * kNameUnits && e.name[i]; ++i) s += char(e.name[i]);
  return s;
}

std::string entry_host(const task_entry& e) {
  const auto* at = reinterpret_cast<const char*>(&e) + kEntryHost;
  return std::string(at, strnlen(at, kEntryHostSize - 1));
}

long entry_baud(const task_entry& e) {
  char text[24] = {};
  std::memcpy(text, reinterpret_cast<const char*>(&e) + kEntryBaud, sizeof text - 1);
  return std::strtol(text, nullptr, 10);
}

bool entry_named(const task_entry& e, const char* name, bool prefix) {
  size_t i = 0;
  for (; name[i]; ++i)
    if (e.name[i] != qe_wchar(uint8_t(name[i]))) return false;
  return prefix || e.name[i] == 0;
}

int fill_remote_info(const task_entry& server, const task_entry* link, int redirected, const char* display,
                     Qe_remote_info* r) {
  std::memset(r, 0, sizeof *r);
  std::snprintf(r->display, sizeof r->display, "%.63s", display ? display : "");
  const task_entry& e = link ? *link : server;
  const std::string host = entry_host(e);
  std::snprintf(r->hostname, sizeof r->hostname, "%.59s", host.c_str());
  if (!link && !redirected) {
    // The own display is a Unix-like system.
    r->flags = QE_REMOTE_LOCAL;
    r->cpu = 2;
    r->os = 1;
  } else {
    std::memcpy(r->inetaddr, reinterpret_cast<const uint8_t*>(&e) + kEntryAddress, 4);
    r->os = word16(e, kEntryOs);
    r->cpu = word16(e, kEntryCpu);
    long baud = 0;
    if (redirected >= 1200) baud = redirected;
    else if (host.size() > 22) baud = 10000000;  // a long host name runs into the baud text
    else baud = entry_baud(e);
    if (baud == 0 || baud >= 1000000) baud = 10000000;
    r->baudrate = int32_t(baud);
    if (baud >= 1200 && baud <= 999999) r->flags |= QE_REMOTE_SERIAL;
    if (baud >= 1000000) r->flags |= QE_REMOTE_NETWORK;
    if (word16(e, kEntryOwnCopy)) r->flags |= QE_REMOTE_OWN_COPY;
  }
  qe_write_protoA("display=\"%s\"", r->display);
  qe_write_protoA("hostname=\"%s\"", r->hostname);
  qe_write_protoA("inetaddr=%03d.%03d.%03d.%03d", r->inetaddr[0], r->inetaddr[1], r->inetaddr[2], r->inetaddr[3]);
  qe_write_protoA("interface=\"%s\"", r->interface_name);
  qe_write_protoA("flags=0x%x, os=%d, cpu=%d", r->flags, r->os, r->cpu);
  return r->baudrate;
}

}  // namespace qe::remote

using namespace qe::remote;

extern "C" {

QE_API int qe_is_remote_nameA(char* path) { return remote_prefix(path); }
QE_API int qe_is_remote_nameW(qe_wchar* path) { return remote_prefix(path); }

QE_API int qe_get_remote_idA(const char* name) {
  task_entry* table = qe_get_task_table();
  const int32_t own = qe_get_task_table_id();
  const int32_t n = qe_get_max_tasks();
  if (!table || !name || own == 0) return -1;
  uint8_t address[4] = {};
  const bool has_address = dotted(name, address);
  if (qe_is_task_redirected() && word16(table[0], kEntryOwnCopy)) {
    char display[64] = "";
    qe_get_displayname(display, sizeof display - 1);
    if (strcasecmp(display, name) == 0) return QE_REMOTE_OWN_DISPLAY;
    if (has_address && std::memcmp(address, reinterpret_cast<const uint8_t*>(&table[0]) + kEntryAddress, 4) == 0)
      return QE_REMOTE_OWN_DISPLAY;
  }
  for (int32_t i = 1; i < n && i < 128; ++i) {
    const task_entry& e = table[i];
    if (i == own || !entry_named(e, "QeLink", true) || !live(e)) continue;
    if (strcasecmp(entry_host(e).c_str(), name) == 0) return id_of(i, e);
  }
  if (!has_address && !resolve(name, address)) return -1;
  const uint8_t swapped[4] = {address[3], address[2], address[1], address[0]};
  for (int32_t i = 1; i < n && i < 128; ++i) {
    const task_entry& e = table[i];
    if (i == own || !entry_named(e, "QeLink", true) || !live(e)) continue;
    const uint8_t* at = reinterpret_cast<const uint8_t*>(&e) + kEntryAddress;
    if (std::memcmp(at, address, 4) == 0 || std::memcmp(at, swapped, 4) == 0) return id_of(i, e);
  }
  return -1;
}

QE_API int qe_get_remote_idW(const qe_wchar* name) {
  if (!name) return -1;
  std::string narrow;
  for (size_t i = 0; name[i] && i < 1000; ++i) narrow += name[i] < 128 ? char(name[i]) : '?';
  return qe_get_remote_idA(narrow.c_str());
}

QE_API int qe_get_remote_id_from_path(int* id) {
  if (!id || *id == -1 || qe_get_task_table_id() == 0) return -1;
  const int bits = *id & 0x7f000000;
  if (!bits) return -1;
  *id &= 0x00ffffff;
  return bits;
}

QE_API task_entry* qe_get_task_desc(int32_t pid) {
  task_entry* table = qe_get_task_table();
  const int32_t n = qe_get_max_tasks();
  for (int32_t i = 0; table && i < n; ++i)
    if (table[i].pid == pid && pid != -1) return &table[i];
  return nullptr;
}

QE_API int qe_get_remote_info(int id, Qe_remote_info* record) {
  task_entry* table = qe_get_task_table();
  if (!record || !table) return -1;
  char display[64] = "";
  qe_get_displayname(display, sizeof display - 1);
  const task_entry* link = nullptr;
  if (id != -1 && (id < QE_REMOTE_OWN_DISPLAY || id < 0)) {
    const int32_t index = (id >> 24) & 0x7f;
    if (index >= qe_get_max_tasks() || !entry_named(table[index], "QeLinkS", false)) {
      qe_write_protoA("QeLinkS not found");
      return -1;
    }
    link = &table[index];
  }
  return fill_remote_info(table[0], link, qe_is_task_redirected(), display, record);
}

QE_API int qe_remote_info(int id, void* record) {
  return qe_get_remote_info(id, static_cast<Qe_remote_info*>(record));
}

QE_API int qe_remote_speed(int id) {
  Qe_remote_info info;
  const int baud = qe_get_remote_info(id, &info);
  if (baud < 0) return -1;
  return info.flags & QE_REMOTE_NETWORK ? 1000000 : baud;
}

}  // extern "C"
