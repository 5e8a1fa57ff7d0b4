#include "library/connection/server_start.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "library/transport/client_state.h"
#include "library/connection/connect.h"
#include "library/trace/debug_channel.h"
#include "platform/clock.h"

extern char** environ;

namespace qe {
namespace {

constexpr int kDefaultLinkPort = 29124;
constexpr int kConnectTryMs = 5000;
constexpr const char* kServerProgram = "Sarvint9";

void put32(std::string& out, int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
}

std::string own_directory() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::filesystem::path(std::string(buf, static_cast<size_t>(n))).parent_path().string();
}

bool executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

bool on_path(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string p = path;
  for (size_t start = 0;;) {
    size_t end = p.find(':', start);
    std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (executable((dir.empty() ? std::string(".") : dir) + "/" + program)) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

}  // namespace

int link_port() {
  const char* v = std::getenv("QE_LINK_PORT");
  if (v && *v) {
    char* end = nullptr;
    long p = std::strtol(v, &end, 10);
    if (end && *end == 0 && p > 0 && p < 65536) return static_cast<int>(p);
  }
  return kDefaultLinkPort;
}

std::string remote_start_request(const std::string& host) {
  std::string out;
  const int32_t header[10] = {0, 5000, 0, 32, 0, static_cast<int32_t>(host.size()), 0, 0, 0, 0};
  for (int32_t v : header) put32(out, v);
  out += host;
  out.push_back('\0');
  return out;
}

bool is_ipv4_address(const std::string& text) {
  in_addr a{};
  return inet_pton(AF_INET, text.c_str(), &a) == 1 && a.s_addr != 0;
}

std::string resolve_host(const std::string& name, int* error) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  int rc = getaddrinfo(name.c_str(), nullptr, &hints, &res);
  if (rc != 0 || !res) {
    if (error) *error = rc == EAI_SYSTEM ? errno : rc;
    return {};
  }
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr, text, sizeof text);
  freeaddrinfo(res);
  return text;
}

std::string local_host_name() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

void send_remote_start(const char* program, const std::string& address) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(link_port()));
  if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) {
    int error = 0;
    std::string resolved = resolve_host(address, &error);
    if (resolved.empty() || inet_pton(AF_INET, resolved.c_str(), &to.sin_addr) != 1) {
      qe_dll_printf("gethostbyname(%s) failed, errno=%d\n", address.c_str(), error);
      fatal_exit(1);
    }
  }
  uint32_t start = platform::ticks_ms();
  for (;;) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      qe_dll_printf("%s: socket call failed, errno = %d\n", program, errno);
      fatal_exit(1);
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
      std::string request = remote_start_request(local_host_name());
      size_t sent = 0;
      while (sent < request.size()) {
        ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      close(fd);
      return;
    }
    int error = errno;
    close(fd);
    if (platform::ticks_ms() - start > static_cast<uint32_t>(kConnectTryMs)) {
      qe_dll_printf("%s: connect failed, errno=%d\n", program, error);
      fatal_exit(1);
    }
    // The same address again: the link may still be starting.
    platform::sleep_ms(100);
  }
}

void start_server_locally(const std::string& display, const std::string& l_option) {
  std::string exe = own_directory() + "/" + kServerProgram;
  bool next_to_us = executable(exe);
  std::vector<std::string> words{kServerProgram};
  if (!l_option.empty()) words.push_back(l_option);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // The server takes its display from QEDISPLAY: it must be the one this client looks for.
  std::string own_display = "QEDISPLAY=" + display;
  std::vector<char*> envp;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "QEDISPLAY=", 10) != 0) envp.push_back(*e);
  envp.push_back(own_display.data());
  envp.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  int rc = next_to_us ? posix_spawn(&pid, exe.c_str(), nullptr, &attr, argv.data(), envp.data())
                      : posix_spawnp(&pid, kServerProgram, nullptr, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    qe_dll_printf("CreateProcess failed (%d)!\n", rc);
    fatal_exit(1);
  }
}

std::string server_directory_missing_from_path() {
  if (on_path(kServerProgram)) return {};
  std::string dir = own_directory();
  return executable(dir + "/" + kServerProgram) ? dir : std::string();
}

}  // namespace qe
