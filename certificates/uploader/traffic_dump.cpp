// The uploader's traffic dump.
#include "certificates/uploader/traffic_dump.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "toollink/osfunc.h"

namespace qe::uploader {

struct TrafficDump {
  int fd;
  uint32_t last;  // tick of the last line, or of the open
};

namespace {

constexpr uint32_t kLineBytes = 64;

// The user directory: USER_PATH, else $XDG_CONFIG_HOME/sarvint9, else
// ~/.config/sarvint9.
std::string user_directory() {
  if (const char* p = std::getenv("USER_PATH"); p && *p) return p;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/sarvint9";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/sarvint9";
}

void* hook_open(const char* port) { return dump_open(port); }
void hook_bytes(void* d, const char* direction, const void* data, uint32_t count) {
  dump_bytes(static_cast<TrafficDump*>(d), direction, data, count);
}
void hook_close(void* d) { dump_close(static_cast<TrafficDump*>(d)); }

}  // namespace

const PORT_DUMP_HOOKS kTrafficDumpHooks = {hook_open, hook_bytes, hook_close};

std::string dump_path(const char* port_string) {
  std::string name = port_string ? port_string : "";
  // '/' too: no port string names a file outside the directory.
  std::replace_if(name.begin(), name.end(), [](char c) { return c == ':' || c == '\\' || c == '?' || c == '/'; }, '_');
  return user_directory() + "/" + name + ".dump";
}

std::string dump_line(int32_t tick, int32_t since, const char* direction, const uint8_t* bytes, uint32_t count) {
  char head[64];
  std::snprintf(head, sizeof head, "%8d (%5d) %8s (%5d): ", tick, since, direction, static_cast<int>(count));
  std::string line = head;
  char hex[4];
  for (uint32_t i = 0; i < count; ++i) {
    std::snprintf(hex, sizeof hex, "%02X ", bytes[i]);
    line += hex;
  }
  line += " (";
  for (uint32_t i = 0; i < count; ++i) line += bytes[i] >= 32 && bytes[i] <= 127 ? static_cast<char>(bytes[i]) : '.';
  line += " )\r\n";
  return line;
}

TrafficDump* dump_open(const char* port_string) {
  const char* enabled = std::getenv("TANDREL_DUMP");
  if (!enabled || std::strcmp(enabled, "1") != 0) return nullptr;
  std::error_code ec;
  std::filesystem::create_directories(user_directory(), ec);
  const int fd = ::open(dump_path(port_string).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;  // no dump for this port
  return new TrafficDump{fd, clock_getTick()};
}

void dump_bytes(TrafficDump* dump, const char* direction, const void* data, uint32_t count) {
  if (!dump) return;
  const auto* p = static_cast<const uint8_t*>(data);
  while (count > 0) {
    const uint32_t n = std::min(count, kLineBytes);
    const uint32_t now = clock_getTick();
    const std::string line =
        dump_line(static_cast<int32_t>(now), static_cast<int32_t>(now - dump->last), direction, p, n);
    (void)!::write(dump->fd, line.data(), line.size());  // write errors are ignored
    dump->last = now;
    p += n;
    count -= n;
  }
}

void dump_close(TrafficDump* dump) {
  if (!dump) return;
  ::close(dump->fd);
  delete dump;
}

}  // namespace qe::uploader
