// The end of a QeLinkC session and its raw writes to the link.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/core/modules.h"
#include "library/core/programs.h"
#include "library/core/signals.h"
#include "library/trace/trace.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_forward.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_program.h"
#include "link/objectserver/linkc_remote_files.h"
#include "link/objectserver/linkc_session.h"
#include "link/objectserver/linkc_tables.h"
#include "link/objectserver/linkc_tasks.h"
#include "link/objectserver/linkc_serial.h"
#include "server/core/api_area_server.h"
#include "server/core/server.h"
#include "server/core/server_proto.h"
#include "server/objects/resources.h"

namespace qe::link {
namespace {

constexpr int32_t kKillCommand = 217;
constexpr int32_t kProtoLogout = 71;

// Ends that are part of ordinary work; every other reason is a failure.
int exit_code_of(int code) {
  switch (unsigned(code) >> 16) {
    case 0x101: case 0x200: case 0x202: case 0x5: case 0x6: return 0;
    default: return 1;
  }
}

void close_socket(int& fd) {
  if (fd < 0) return;
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
  fd = -1;
}

void farewell() {
  LinkcLink& l = linkc();
  if (l.send.empty()) return;
  const int32_t task = linkc_tasks().current >= 0 ? linkc_tasks().current : 0;
  linkc_forward_request(kKillCommand, task, 0, nullptr);
  linkc_send_frame();
}

// Every other task of the display: its process ends, its slot is cleared.
void end_local_clients() {
  ServerArea& a = server_area();
  if (!a.attached()) return;
  const std::string& display = server_state().display;
  for (int32_t i = 0; i < a.tasks(); ++i) {
    task_entry* e = a.entry(i);
    if (e->pid == -1 || entry_name_is(*e, "QeLinkC")) continue;
    if (strncmp(e->display, display.c_str(), sizeof e->display) != 0) continue;
    char name[130];
    entry_name(*e, name, sizeof name);
    linkc_log("process '%s'  ID=%ld will be terminated !", name, long(e->pid));
    // Only the process that registered: the pid may name a later one by now.
    if (!is_remote_nfs_task(*e) && same_process(e->pid, entry_start_time(*e))) qe_kill(e->pid, QE_SIG_KILL);
    e->pid = -1;
    e->icon_key = 0;
    e->current_resource = -1;
    std::memset(e->name, 0, sizeof e->name);
    a.header()->task_count -= 1;
  }
}

}  // namespace

LinkcSession& linkc_session() {
  static LinkcSession s;
  return s;
}

void linkc_shutdown(int code) {
  LinkcSession& s = linkc_session();
  LinkcLink& l = linkc();
  link_log("connection shutdown (0x%x)\n", unsigned(code) >> 16);
  // Bytes held for files the station wrote are the station's data.
  linkc_end_write_caches();
  // Before its set-up a session has nothing to end: the caller drops the
  // connection (a listener goes on accepting).
  if (link_keeps_running() || !s.started) {
    l.ending = true;
    return;
  }
  if (s.deinit_pending && s.network && !s.shutting_down) {
    linkc_session_log(0);
    update_display_list(0, "QeLinkC");
    ++s.deinit_pending;
    l.ending = true;  // the departing client's forwarding stops waiting
    return;
  }
  if (s.shutting_down) return;
  s.shutting_down = true;
  rs_map_clear();
  l.write_pos = 0;
  l.empty_texts.clear();
  if (!(code & 1) && s.started && linkc_comm_alive()) farewell();
  l.ending = true;
  if (s.network) {
    close_socket(l.socket);
    close_socket(s.listen_socket);
  } else {
    linkc_serial_stop();
  }
  end_local_clients();
  if (s.started) {
    linkc_session_log(0);
    if (server_area().attached()) write_task_proto_ctrl(kProtoLogout, 0, 0, 0, 0);
    update_display_list(0, "QeLinkC");
    if (s.network) hosts_remove(server_state().display.c_str());
  }
  linkc_release_modules();
  if (!s.network) linkc_serial_restart();
  std::fflush(stdout);
  std::exit(exit_code_of(code));
}

void linkc_end_process(int code) {
  linkc().ending = true;
  if (!link_keeps_running()) std::exit(code);
}

void linkc_release_modules() {
  ServerArea& a = server_area();
  if (a.attached()) {
    disconnect_server_protocol();
    a.detach();
    qe_free_shared_memory("qeapi");
  }
  qe_shared_memory_close(nullptr);
}

long linkc_send_all(int socket, const void* data, long n) {
  const auto* p = static_cast<const char*>(data);
  long sent = 0;
  while (sent < n) {
    const ssize_t r = ::send(socket, p + sent, size_t(n - sent), MSG_NOSIGNAL);
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (r <= 0) return sent > 0 ? sent : -1;
    sent += r;
  }
  return sent;
}

long linkc_send_raw(int handle, const void* data, long n) {
  if (handle == -1) return linkc_serial_send(data, n);
  const long sent = linkc_send_all(handle, data, n);
  if (sent < 0 && linkc_session().started) {
    linkc_socket_error("send", errno);
    linkc_shutdown(kReasonRawSend);
  }
  return sent;
}

}  // namespace qe::link
