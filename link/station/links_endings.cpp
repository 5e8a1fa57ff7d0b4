// How the station ends: closing the link, the restart, the lost link, the
// fatal errors, the end of a failed connection attempt, and signal 2.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/core/programs.h"
#include "library/core/signals.h"
#include "library/files/dirs.h"
#include "library/files/files.h"
#include "link/frames/link_log.h"
#include "link/station/links_connect.h"
#include "link/station/links_frames.h"
#include "link/station/links_options.h"
#include "link/station/links_station.h"
#include "link/station/links_proxy.h"
#include "link/station/links_requests.h"
#include "link/station/links_serial.h"
#include "link/station/links_status.h"
#include "platform/clock.h"

extern char** environ;

namespace qe::link {
namespace {

constexpr int32_t kLostMode = 0x40101;
constexpr int32_t kWindowClosedMode = 0x20101;

// The restart's command line: the program, "-new_connection", and the kept
// arguments; the password travels in the environment.
bool start_successor() {
  const LinksOptions& o = links_options();
  char self[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  std::vector<std::string> argv{std::string(self, size_t(n)), "-new_connection"};
  for (const std::string& a : o.kept)
    if (a != "-new_connection") argv.push_back(a);
  std::vector<std::string> envp;
  const std::string variable = std::string(kPasswordVariable) + "=";
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, variable.c_str(), variable.size()) != 0) envp.emplace_back(*e);
  if (!o.password.empty()) envp.push_back(variable + o.password);
  return spawn_detached(argv, envp, "") > 0;
}

void finish(int32_t mode, int code) {
  links_kill(mode);
  links_exit(code);
}

// A connection name as one directory level.
std::string one_level(std::string name) {
  for (char& c : name)
    if (c == '/') c = '_';
  if (name == "." || name == "..") name = "_" + name;
  return name;
}

void serve_signal(uint32_t message, int64_t, int64_t lparam) {
  if (message != QE_MSG_SIGNAL || lparam != QE_SIG_REQUEST) return;
  LinksStation& s = links_station();
  if (s.state == StationState::kStarting) {
    links_close();
    links_exit(0);
    return;
  }
  if (s.state != StationState::kNormal) return;
  _qe_set_message_handler(nullptr);
  const int served = links_serve_request(1);
  _qe_set_message_handler(serve_signal);
  if (served == 0 && s.status_closed) finish(kWindowClosedMode, 0);
}

void links_restart() {
  const LinksOptions& o = links_options();
  LinksStation& s = links_station();
  if (!o.restart || !s.session_started || link_keeps_running()) return;
  links_close();
  links_select_task(s.own_pid);
  if (!links_serial().memory.empty()) qe_free_shared_memory(links_serial().memory.c_str());
  platform::sleep_ms(1000);
  auto* entry = links_own_entry();
  entry->link_owner = -1;
  links_set_connection_name("");
  links_set_task_text("");
  const long before = links_count_stations();
  if (!start_successor()) {
    links_log("restart failed, errno = %d", errno);
    return;
  }
  for (const uint32_t start = qe_get_ticks(); links_count_stations() == before && qe_get_ticks() - start < 2000;)
    tsleep(10);
  links_hide_status_window();
  links_exit(0);
}

}  // namespace

void links_install_signal_handler() { _qe_set_message_handler(serve_signal); }

void links_exit(int code) {
  if (link_keeps_running()) {
    links().shutting_down = true;
    return;
  }
  if (links().own_index > 0) qe_deinit_appl();
  std::exit(code);
}

void links_close() {
  LinksLink& l = links();
  LinksStation& s = links_station();
  if (l.comm) links_close_serial();
  for (int h : {l.send_socket, l.recv_socket, s.socket})
    if (h != -1) ::shutdown(h, SHUT_RDWR);
  if (l.send_socket != -1 && l.send_socket != l.recv_socket) ::close(l.send_socket);
  if (l.recv_socket != -1 && l.recv_socket != s.socket) ::close(l.recv_socket);
  if (s.socket != -1) {
    _qe_path_free(-1, s.socket);
    ::close(s.socket);
  }
  l.send_socket = l.recv_socket = s.socket = -1;
  s.path_id = -1;
}

int links_link_lost(int, int text, const char* argument) {
  LinksStation& s = links_station();
  if (text != kTextLinkLost && text != kTextCannotStart) {
    s.state = StationState::kBusy;
    return -1;
  }
  links_select_task(s.own_pid);
  if (text == kTextLinkLost) link_log("connection lost\n");
  links_show_status(text, argument);
  s.state = StationState::kBusy;
  links_restart();
  links_wait_closed();
  s.raw_stopped = true;
  finish(kLostMode, 1);
  return -1;
}

void links_fatal(int n) {
  links_restart();
  links_station().kill_pending = true;
  finish(n * 0x10000 + 0x101, 1);
}

void links_end(int32_t signal) {
  if (signal == 1) return;
  finish(signal | 0x40000, 0);
}

void links_end_attempt() {
  LinksStation& s = links_station();
  const LinksOptions& o = links_options();
  links_progress_step(0);
  // A failure shown before the window was due is drawn now.
  if (!s.quiet_end) links_draw_status_window();
  if (!s.quiet_end && !s.status_shown) {
    const std::string& where = o.serial ? o.port_name : o.host;
    links_show_status(s.end_text, where.c_str());
  }
  if (!s.quiet_end) links_wait_closed();
  links_close();
  const std::string name = links_connect().connection_name;
  links_set_connection_name("");
  links_set_task_text("");
  if (!name.empty()) qe_free_shared_memory(("qelinks_" + name).c_str());
  links_exit(s.quiet_end ? 0 : 1);
}

int links_remote_dir(char* buffer, size_t size) {
  char user[QE_USER_PATH_BUFFER];
  if (qe_get_sarvint9_user_pathA(user) < 0) return -1;
  std::string dir = std::string(user) + "/REMOTE";
  ::mkdir(dir.c_str(), 0700);
  const std::string& name = links_connect().connection_name;
  if (!name.empty()) {
    const bool com = name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "com") == 0);
    dir += "/" + (com ? "COM_" + name.substr(3) : one_level(name));
    ::mkdir(dir.c_str(), 0700);
  }
  if (dir.size() + 1 > size) return -1;
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  struct stat st{};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? int(dir.size()) : -1;
}

}  // namespace qe::link
