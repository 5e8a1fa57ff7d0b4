#include "web_sessions.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "library/trace/debug_channel.h"
#include "platform/process.h"
#include "web_server.h"
#include "web_state.h"
#include "white_list.h"

extern char** environ;

namespace qe {
namespace {

// A session may start only a program the white list names without a login.
bool session_admitted(const std::string& program) {
  std::string text;
  int fd = load_white_list(text);
  if (fd < 0) return false;
  uint32_t flags = 0;
  std::optional<WhiteListEntry> e = parse_white_list(text, program, nullptr, flags);
  close_and_free(fd, text);
  return e && e->user.empty() && e->password.empty();
}

void reap_sessions() {
  std::vector<WebSession>& s = web_sessions();
  for (const WebSession& r : s) waitpid(r.pid, nullptr, WNOHANG);
  s.erase(std::remove_if(s.begin(), s.end(),
                         [](const WebSession& r) { return !platform::process_alive(r.pid, r.start_time); }),
          s.end());
}

// The lowest number 0..29 this address holds no session of; 30 once; else none.
std::optional<int32_t> session_number(uint32_t peer) {
  const std::vector<WebSession>& s = web_sessions();
  auto held = [&](int32_t n) {
    return std::any_of(s.begin(), s.end(), [&](const WebSession& r) { return r.peer == peer && r.number == n; });
  };
  for (int32_t n = 0; n <= 30; ++n)
    if (!held(n)) return n;
  return std::nullopt;
}

std::string own_program_file() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

std::vector<WebSession>& web_sessions() {
  static std::vector<WebSession> s;
  return s;
}

std::string session_program(const std::string& requested) {
  return requested.size() > 1 && requested.compare(1, 6, "esktop") == 0 ? "ZuDiveriz" : requested;
}

std::vector<std::string> session_arguments(const std::string& program, uint32_t peer, int32_t number) {
  std::vector<std::string> a = {"Sarvint9", "-httpdcmd", "-vga=1024x768", "-ram",
                                "-host=" + peer_text(peer) + ":" + std::to_string(number)};
  if (!web_state().white_list_file.empty()) a.push_back("-httpd_whitelist=" + web_state().white_list_file);
  // The bounds set for this server hold for its sessions too.
  const WebState& w = web_state();
  if (w.idle_ms != WebState{}.idle_ms) a.push_back("-httpd_idle=" + std::to_string(w.idle_ms / 1000));
  if (w.output_bound != WebState{}.output_bound) a.push_back("-httpd_output=" + std::to_string(w.output_bound / 1024));
  a.push_back("-e");
  for (std::string& word : white_list_words(program)) a.push_back(std::move(word));
  return a;
}

pid_t httpd_start_session(int fd) {
  WebState& w = web_state();
  std::string program = w.requested_program ? *w.requested_program : std::string();
  reap_sessions();
  std::optional<int32_t> number = session_number(w.peer_address);
  if (program.empty() || !session_admitted(program) || !number) {
    httpd_add_client(fd, kWebProgramRefused);
    return -1;
  }
  std::vector<std::string> args = session_arguments(session_program(program), w.peer_address, *number);
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  // The connection becomes the child's descriptor 0 only; every other web
  // descriptor is close-on-exec, and the server's own input stays as it is.
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fd, 0);
  pid_t pid = -1;
  std::string exe = own_program_file();
  int err = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (err != 0) {
    qe_dll_printf("Sarvint9: can't start %s, %s\n", exe.c_str(), std::strerror(err));
    httpd_add_client(fd, kWebProgramRefused);
    return -1;
  }
  close(fd);
  web_sessions().push_back(WebSession{pid, platform::process_start_time(pid), w.peer_address, *number});
  return pid;
}

}  // namespace qe
