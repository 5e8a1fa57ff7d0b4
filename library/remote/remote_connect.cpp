// Finding, starting and ending links, and the per-process table of the
// connections that paths opened.
#include <strings.h>

#include <cctype>
#include <cerrno>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/core/programs.h"
#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/trace/debug_channel.h"
#include "library/files/dirs.h"
#include "library/remote/remote.h"
#include "library/remote/remote_requests.h"
#include "library/text/text.h"
#include "library/trace/trace.h"
#include "library/transport/api_area.h"
#include "library/transport/transport.h"
#include "platform/process.h"

namespace qe::remote {
namespace {

constexpr int kRconnect = 227, kRshutdown = 228;
constexpr int kKillTask = -28;
constexpr uint32_t kStartMs = 60000, kSetupMs = 100000;

struct Connection {
  int id = 0;
  std::u16string key;
  int references = 0;
};

struct State {
  std::vector<int> connected;  // ids this process connected
  Connection table[4];
  bool devices_read = false;
  std::vector<Device> devices;
};

State& state() {
  static State s;
  return s;
}

// A host name, a dotted address or a port name: letters, digits, '.', '-',
// '_' and '/' for a device path, never an option.
bool plain_name(const std::string& s) {
  if (s.empty() || s.size() > 59 || s[0] == '-') return false;
  for (char c : s)
    if (!(std::isalnum(uint8_t(c)) || c == '.' || c == '-' || c == '_' || c == '/' || c == ':')) return false;
  return true;
}

bool modem_ok(const char* text) { return !text || !std::strchr(text, '"'); }

const task_entry* link_entry(int id) {
  const task_entry* table = qe_get_task_table();
  const int index = link_index(id);
  return table && index > 0 && index < qe_get_max_tasks() ? &table[index] : nullptr;
}

bool same_key(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i] == u'\\' ? u'/' : a[i], y = b[i] == u'\\' ? u'/' : b[i];
    if (x < 128) x = char16_t(std::tolower(x));
    if (y < 128) y = char16_t(std::tolower(y));
    if (x != y) return false;
  }
  return true;
}

bool device_prefix(const Device& d, std::u16string_view path) {
  if (d.name.size() > path.size()) return false;
  if (d.os == 1) return path.substr(0, d.name.size()) == d.name;
  return same_key(d.name, path.substr(0, d.name.size()));
}

std::string narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += c < 128 ? char(c) : '?';
  return out;
}

// The live link task that started as `pid`.
const task_entry* started_entry(int32_t pid) {
  const task_entry* e = qe_get_task_desc(pid);
  return e && entry_named(*e, "QeLink", true) ? e : nullptr;
}

int finish(int id) {
  State& s = state();
  s.connected.push_back(id);
  const task_entry* e = link_entry(id);
  for (;;) {
    if (!e || !link_alive(id)) return -1;
    const std::string st = entry_state(*e);
    if (st == "connected" || st == "Login") break;
    tsleep(5);
  }
  qe_write_protoA("%creturn = 0x%x", QE_PROTO_EXIT, id);
  return id;
}

}  // namespace

std::string link_command(const std::string& name, int baud, const char* mi, const char* md, const char* mh,
                         long pid) {
  if (!plain_name(name) || !modem_ok(mi) || !modem_ok(md) || !modem_ok(mh)) return "";
  std::string line = baud == -1 ? "QeLinkS -nologo -host=" + name : "QeLinkS -s=" + name;
  const bool baud_in_mi = mi && *mi && !(md && *md) && !(mh && *mh) && std::strstr(mi, "-baud=");
  if (baud_in_mi) {
    if (std::strchr(mi, ' ')) return "";
    line += std::string(" ") + mi;
  } else {
    if (baud > 0) line += " -baud=" + std::to_string(baud);
    const std::pair<const char*, const char*> texts[] = {{" -mi=\"", mi}, {" -md=\"", md}, {" -mh=\"", mh}};
    for (const auto& [option, text] : texts)
      if (text && *text) line += std::string(option) + text + "\"";
  }
  line += " -ppid=" + std::to_string(pid) + " -e remote_nfs_" + std::to_string(pid);
  return line;
}

const std::vector<Device>& devices() {
  State& s = state();
  if (!s.devices_read) qe_read_device_list();
  return s.devices;
}

}  // namespace qe::remote

using namespace qe::remote;

extern "C" {

QE_API int qe_read_device_list(void) {
  qe_write_protoA("%cqe_read_device_list()", QE_PROTO_ENTRY);
  State& s = state();
  s.devices_read = true;
  s.devices.clear();
  char dir[QE_USER_PATH_BUFFER];
  if (qe_get_sarvint9_user_pathA(dir) < 0) return 0;
  const std::string file = std::string(dir) + "/VarnokMan.cfg";
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return 0;
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() < (1u << 22);)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  s.devices = parse_device_list(bytes);
  return int(s.devices.size());
}

QE_API int qe_remote_connectA(const char* name, int baud_asked, const char* mi, const char* md, const char* mh) {
  qe_write_protoA("%cqe_remote_connect(%s,%d)", QE_PROTO_ENTRY, name ? name : "", baud_asked);
  const int baud = connect_baud(baud_asked);
  char task[64] = "";
  if (baud == -2) {
    if (const task_entry* e = qe_get_task_desc(qe_getpid()))
      for (size_t i = 0; i < 63 && e->name[i]; ++i) task[i] = char(e->name[i]);
    qe_dll_printf("%s: qe_remote_connect() failed, wrong baud rate\n", task);
    return -1;
  }
  if (!name || !*name) return -1;
  int id = qe_get_remote_idA(name);
  if (id == QE_REMOTE_OWN_DISPLAY) return id;
  if (id > 0) {
    begin_request(kRconnect);
    put_slot(0, qe_getpid());
    if (send_request(kRconnect, id, -1) >= 0) return finish(id);
    const task_entry* e = link_entry(id);
    if (e && link_alive(id) && entry_state(*e) == "QeLinkS") qe_send_task_event(e->pid, kKillTask);
    tsleep(100);
    id = qe_get_remote_idA(name);
    if (id > 0) return finish(id);
  }
  const uint32_t start = qe_get_ticks();
  if (id == -1) {
    const std::string line = link_command(name, baud, mi, md, mh, qe_getpid());
    if (line.empty()) return -1;
    const int pid = qe_systemA(line.c_str(), 5);
    if (pid <= 0) {
      qe_dll_printf("%s: can't start QeLinkS, errno = %d\n", task, errno);
      return -1;
    }
    for (;;) {
      const task_entry* e = started_entry(pid);
      id = qe_get_remote_idA(name);
      // A program that still starts has no entry yet.
      if (id != -1 || (!e && !qe::platform::process_alive(pid)) || qe_get_ticks() - start >= kStartMs) break;
      if (e && entry_state(*e) == "QeLinkS") return id;
      tsleep(0x80000010);
    }
    if (id == -1) return -1;
  }
  while (id == 0) {
    tsleep(0x80000010);
    const int again = qe_get_remote_idA(name);
    if (again > 0) return finish(again);
    if (again == -1) return -1;
    // A user logging in takes what it takes.
    bool login = false;
    const task_entry* table = qe_get_task_table();
    for (int32_t i = 1; table && i < qe_get_max_tasks() && i < 128; ++i)
      if (entry_named(table[i], "QeLink", true) && strcasecmp(entry_host(table[i]).c_str(), name) == 0 &&
          entry_state(table[i]) == "Login")
        login = true;
    if (!login && qe_get_ticks() - start > kSetupMs) {
      for (int32_t i = 1; table && i < qe_get_max_tasks() && i < 128; ++i)
        if (entry_named(table[i], "QeLink", true) && strcasecmp(entry_host(table[i]).c_str(), name) == 0) {
          // A pid the link task no longer has belongs to someone else now.
          const uint64_t started = uint64_t(table[i].start_time[1]) << 32 | table[i].start_time[0];
          if (qe::same_process(table[i].pid, started)) qe_kill(table[i].pid, QE_SIG_TERM);
        }
      return -1;
    }
  }
  return finish(id);
}

QE_API int qe_remote_shutdown(int id) {
  qe_write_protoA("%cqe_remote_shutdown(%d)", QE_PROTO_ENTRY, id);
  qe_flush();
  qe_shared_memory_delete(bulk_name().c_str());
  if (id < 0 || id >= QE_REMOTE_OWN_DISPLAY) return 0;
  auto& connected = state().connected;
  for (auto it = connected.begin(); it != connected.end(); ++it)
    if (*it == id) {
      connected.erase(it);
      break;
    }
  if (!begin_request(kRshutdown)) return -1;
  put_slot(0, qe_getpid());
  return send_request(kRshutdown, id, -1);
}

QE_API int qe_open_connectionW(const qe_wchar* path) {
  if (!path) return -2;
  std::u16string copy(reinterpret_cast<const char16_t*>(path));
  const int prefix = qe_is_remote_nameW(reinterpret_cast<qe_wchar*>(copy.data()));
  const std::vector<Device>& devs = devices();
  const Device* device = nullptr;
  for (const Device& d : devs)
    if (device_prefix(d, copy)) {
      device = &d;
      break;
    }
  if (prefix == 0 && !device) return -2;
  qe_write_protoA("%cqe_open_connection(\"%s\")", QE_PROTO_ENTRY, narrow(copy).c_str());
  State& s = state();
  int carried = 0;
  const std::u16string host = copy.substr(0, prefix > 0 ? size_t(prefix - 1) : 0);
  const std::u16string key = device ? host : copy;
  for (Connection& c : s.table) {
    if (c.references <= 0 || !same_key(c.key, key)) continue;
    const task_entry* e = link_entry(c.id);
    if (e && entry_named(*e, "QeLinkS", false) && link_alive(c.id)) {
      ++c.references;
      qe_write_protoA("%cqe_open_connection() = %d", QE_PROTO_EXIT, c.id);
      return c.id;
    }
    // The link died: its users move to the new one.
    carried += c.references;
    c = Connection{};
  }
  int id = -1;
  if (device && prefix == 0) id = -1;
  else if (device) id = qe_remote_connectA(narrow(host).c_str(), device->link, device->modem.c_str(), nullptr, nullptr);
  else id = qe_remote_connectA(narrow(host).c_str(), -1, nullptr, nullptr, nullptr);
  if (id != -1) {
    for (Connection& c : s.table)
      if (c.references <= 0) {
        c = Connection{id, key, carried + 1};
        break;
      }
  }
  qe_write_protoA("%cqe_open_connection() = %d", QE_PROTO_EXIT, id);
  return id;
}

QE_API int qe_open_connectionA(const char* path, int) {
  if (!path) return -2;
  std::vector<qe_wchar> wide(std::strlen(path) + 1, 0);
  if (mb_to_wcs(path, wide.data()) < 0) return -1;
  return qe_open_connectionW(wide.data());
}

QE_API int qe_close_connection(int id, int flags) {
  qe_write_protoA("qe_close_connection(%d,0x%x)", id, flags);
  for (Connection& c : state().table) {
    if (id == -1 && c.references > 0) {
      qe_remote_shutdown(c.id);
      return 0;
    }
    if (c.id != id || c.references <= 0 || id == -1) continue;
    if (--c.references == 0) {
      qe_remote_shutdown(c.id);
      c = Connection{};
    }
    return 0;
  }
  return 0;
}

}  // extern "C"
