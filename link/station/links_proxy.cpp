// Proxy tasks and the station's shutdown.
#include "link/station/links_proxy.h"

#include <sys/ioctl.h>

#include <cstring>
#include <string>

#include "library/transport/client_state.h"
#include "library/connection/connect.h"
#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/trace/trace.h"
#include "library/transport/api_area.h"
#include "library/transport/transport.h"
#include "link/frames/frame_format.h"
#include "link/frames/link_log.h"
#include "link/station/links_connect.h"
#include "link/station/links_dispatch.h"
#include "link/station/links_frames.h"
#include "link/station/links_requests.h"
#include "link/station/links_station.h"
#include "link/station/links_resources.h"
#include "link/station/links_status.h"

namespace qe::link {
namespace {

constexpr int32_t kRegisterFailedMode = 0xd0101;
constexpr int32_t kKillMode = 0x70101;
constexpr int32_t kMaxPid = 0xFFFFFF;  // Linux pids stay below 2^22: the top byte is free
constexpr int kMinFree = 4;
constexpr uint32_t kRegisterWaitMs = 5000;
constexpr int kPollTicks = 10;  // 100 ms
constexpr int kTextStarting = 28;
constexpr int kTextKilled = 30;
constexpr int kRawEventWords = 10;
constexpr uint32_t kAnsweredTasks = 0x80;

int free_entries() {
  const task_entry* table = qe_get_task_table();
  int n = 0;
  for (int32_t i = 0; table && i < qe_get_max_tasks(); ++i)
    if (table[i].pid == -1) ++n;
  return n;
}

int32_t registered(int32_t pid) {
  const task_entry* table = qe_get_task_table();
  for (int32_t i = 1; table && i < qe_get_max_tasks(); ++i)
    if (table[i].pid == pid && table[i].registration_tick != 0) return i;
  return -1;
}

bool too_many(const char* name) {
  if (free_entries() >= kMinFree) return false;
  links_log("QeLinkS: can't start %s, to many tasks", name);
  links_status_box("QeLinkS: can't start " + std::string(name) + ", to many tasks");
  return true;
}

// Hands the record to the server and waits for its entry; -1 on failure.
int32_t register_proxy(const registration_record& r) {
  const int32_t capacity = int32_t(sizeof r) * qe_get_max_tasks();
  auto* fifo = static_cast<qe_fifo_header*>(qe_get_new_task_fifo());
  if (!fifo || !fifo_write_whole(fifo, capacity, &r, sizeof r)) return -1;
  qe_kill(server_pid(), QE_SIG_WAKE);
  for (const uint32_t start = qe_get_ticks(); qe_get_ticks() - start < kRegisterWaitMs;) {
    if (const int32_t t = registered(r.pid); t > 0) return t;
    if (free_entries() < kMinFree) {
      links_log("to many tasks");
      return -1;
    }
    tsleep(kPollTicks);
  }
  return registered(r.pid);
}

void set_up_proxy(int32_t t) {
  links_use_task(t);
  task_module* m = api_task_module(t);
  m->header.status = 0;
  m->events.flag = 6;
  auto* raw = reinterpret_cast<int32_t*>(m + 1);
  for (int i = 0; i < kRawEventWords; ++i) raw[i] = -1;
  task_entry& e = qe_get_task_table()[t];
  e.link_owner = links_station().own_pid;
  e.version = int16_t(links_connect().link_version);
  std::memcpy(reinterpret_cast<uint8_t*>(&e) + kEntryConnection, links_own_bytes() + kEntryConnection,
              kEntryConnectionSize);
}

void depart(int32_t t) {
  LinksLink& l = links();
  qe_flush();
  _qe_set_cmds_mode(174);
  _qe_set_modul_data(0, t);
  l.result = qe_work_modul(1);
  task_module* m = api_task_module(t);
  m->header.task = m->header.pid = -1;
  task_entry& e = qe_get_task_table()[t];
  e.pid = -1;
  e.parent = -1;
  links_use_task(l.own_index);
  const int32_t own = links_station().own_pid;
  bool proxies = false;
  for (int32_t i = 1; i < qe_get_max_tasks(); ++i)
    if (i != l.own_index && qe_get_task_table()[i].link_owner == own && qe_get_task_table()[i].pid != -1)
      proxies = true;
  if (!proxies && !links_requests().serving) links_requests().idle_since_ms = qe_get_ticks();
}

// Bytes that really wait: a peer that only closed has none.
bool unread_bytes(int socket) {
  if (socket == -1) return links_input_pending(socket) > 0;
  int n = 0;
  return ::ioctl(socket, FIONREAD, &n) == 0 && n > 0;
}

void fail_registration() {
  links_kill(kRegisterFailedMode);
  links_exit(1);
}

}  // namespace

int32_t links_task_pid(int t) {
  const task_entry* table = qe_get_task_table();
  if (!table || t < 0 || t >= qe_get_max_tasks()) return 0;
  return table[t].pid == -1 ? 0 : table[t].pid;
}

int links_set_task_name() {
  LinksLink& l = links();
  LinksStation& st = links_station();
  st.status_message.clear();
  ++st.connections;
  char name[sizeof(registration_record::name)] = {};
  links_get_text8(name, sizeof name);
  const int32_t pid = int32_t(links_get_u32());
  const int32_t parent = int32_t(links_get_u32());
  if (links_status().prepared) {
    links_draw_status_window();
    links_show_status(kTextStarting, name);
  }
  if (pid < 1 || pid > kMaxPid) {
    links_log("QeLinkS: task %s has no valid process id (%ld)", name, long(pid));
    fail_registration();
    return -1;
  }
  registration_record r{};
  std::memcpy(r.name, name, sizeof r.name - 1);
  r.pid = pid | l.own_index * kTaskIndexUnit;
  r.parent = parent == -1 ? -1 : (parent & kMaxPid) | l.own_index * kTaskIndexUnit;
  r.answer_pid = links_station().own_pid;
  int32_t t = links_find_proxy(r.pid);
  if (t < 0) {
    t = too_many(name) ? -1 : register_proxy(r);
    if (t < 0) {
      fail_registration();
      return -1;
    }
  }
  set_up_proxy(t);
  if (links_connect().settings & kAnsweredTasks) {
    l.executing = true;
    links_send_frame(173, t, nullptr, 0, 0);
    l.executing = false;
  }
  return 0;
}

int links_deinit_appl() {
  LinksLink& l = links();
  if (l.in.left() >= 4) links_get_u32();
  const int32_t t = qe_get_task_table_id();
  const bool proxy = t != l.own_index && t > 0;
  const int32_t task_word = proxy ? links_task_pid(t) - l.own_index * kTaskIndexUnit : kNoTask;
  l.result = 0;
  // A sender without a proxy of this station is answered, never the station
  // itself deregistered.
  if (proxy) depart(t);
  l.executing = true;
  links_send_frame_as(174, task_word, proxy ? t : -1, nullptr, 0, 0);
  l.executing = false;
  links_dispatch().answered = true;
  return 0;
}

int links_kill_command() {
  const std::string& kept = links_station().status_message;
  links_show_status(kTextKilled, kept.empty() ? nullptr : kept.c_str());
  links_kill(kKillMode);
  links_exit(0);
  return 0;
}

bool links_failure_mode(int32_t mode) {
  if (mode == 0x40101 || mode == 0x50101 || mode == 0xd0101 || mode == 0x10101) return true;
  // links_fatal's modes: n * 0x10000 + 0x101 for its error numbers
  const int32_t n = (mode - 0x101) / 0x10000;
  return (mode & 0xFFFF) == 0x101 && (n == kFatalDecompress || n == kFatalPoll || n == kFatalServerGone);
}

void links_kill(int32_t mode) {
  static bool done = false;
  if (done) return;
  LinksLink& l = links();
  const std::string name = links_connect().connection_name;
  qe_write_protoA("%sShutdown, mode=0x%x", name.c_str(), unsigned(mode));
  links_free_rs_names();
  link_log("software shutdown (0x%lx)\n", static_cast<unsigned long>(uint32_t(mode)));
  links_answer_waiting();
  if (link_keeps_running()) {
    l.shutting_down = true;
    return;
  }
  done = true;
  std::memset(links_own_bytes() + kEntryTaskText, 0, 32);
  if (!links_station().raw_stopped && l.send_socket != -1) {
    if (unread_bytes(l.recv_socket)) {
      const uint8_t twos[20] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
      links_write_raw(l.send_socket, twos, sizeof twos);
    }
    links_write_raw(l.send_socket, kKillMarker, long(std::strlen(kKillMarker)));
  }
  l.shutting_down = true;
  links_close();
  if (!name.empty()) qe_free_shared_memory(("qelinks_" + name).c_str());
  if (l.own_index > 0) links_use_task(l.own_index);
}

}  // namespace qe::link
