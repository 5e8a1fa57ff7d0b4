#include "link/objectserver/linkc_tasks.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/connection/display_name.h"
#include "library/core/fifo.h"
#include "library/core/programs.h"
#include "library/core/signals.h"
#include "library/trace/trace.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_connect.h"
#include "link/objectserver/linkc_tables.h"
#include "link/objectserver/linkc_forward.h"
#include "link/objectserver/linkc_serial.h"
#include "link/objectserver/linkc_session.h"
#include "platform/message_port.h"
#include "platform/named_mutex.h"
#include "server/core/api_area_server.h"
#include "server/core/options.h"
#include "server/core/server.h"
#include "server/core/server_proto.h"
#include "server/objects/task_registration.h"

namespace qe::link {
namespace {

constexpr int32_t kMaxLocalPid = 0xffffff;
constexpr int kCtrlWake = 10;
constexpr int32_t kShutdownLastClient = 0x1010000;

// The display's mutex, named by the own pid as the server's is.
std::unique_ptr<platform::NamedMutex>& display_mutex() {
  static auto* m = new std::unique_ptr<platform::NamedMutex>;
  return *m;
}
void remove_display_mutex() { platform::NamedMutex::remove(std::to_string(getpid())); }

int32_t option_or(int argc, char** argv, const char* name, int32_t fallback) {
  int32_t v = fallback;
  return get_option(argc, argv, name, &v) == QE_FAILURE ? fallback : v;
}

// Only a pid above 0 is tested: the table is memory any client can write.
// A registered start time must still match, else the pid names another process.
bool process_alive(const task_entry& e, int32_t pid) {
  if (pid <= 0) return false;
  if (pid == e.pid && entry_start_time(e) != 0) return same_process(pid, entry_start_time(e));
  return qe_kill(pid, QE_SIG_ALIVE) != -1;
}

void answer_client(int32_t pid, int signal) {
  if (pid > 0) qe_kill(pid, signal);
}

int32_t find_slot_of(int32_t pid) {
  ServerArea& a = server_area();
  for (int32_t i = 0; i < a.tasks(); ++i)
    if (a.entry(i)->pid == pid) return i;
  return -1;
}

void forward_departure(int32_t task) {
  const intptr_t index = task;
  linkc_forward_request(174, task, 1, &index);
}

// The process that answers for slot i: bits 24..31 of a task number name the owning slot.
int32_t process_to_test(int32_t task, int32_t number) {
  ServerArea& a = server_area();
  const int32_t owning = (uint32_t(number) >> 24) ? int32_t(uint32_t(number) >> 24) : task;
  const task_entry* o = a.entry(owning);
  if (!o) return -1;
  return o->link_owner == -1 || entry_name_is(*o, "QeLinkS") ? o->pid : o->link_owner;
}

bool remote_nfs_lives() {
  ServerArea& a = server_area();
  for (int32_t i = 1; i < a.tasks(); ++i) {
    const task_entry* e = a.entry(i);
    if (e->pid != -1 && is_remote_nfs_task(*e) && process_alive(*e, e->pid)) return true;
  }
  return false;
}

}  // namespace

LinkcTasks& linkc_tasks() {
  static LinkcTasks t;
  return t;
}

void linkc_create_api_area(int argc, char** argv) {
  ServerState& st = server_state();
  if (st.display.empty()) {
    const char* env = std::getenv("QEDISPLAY");
    st.display = env && *env ? env : "home";
  }
  // Module names carry the display: the area must be the display's.
  set_display_name(st.display.c_str());
  // Bounded so that the area's sizes stay within their 32-bit words.
  st.event_entries = std::clamp(option_or(argc, argv, "events", 100), 5, 100000);
  // TASKS and "-tasks=" count the clients; QeLinkC itself takes one slot more.
  int32_t slots = 32;
  if (const char* env = std::getenv("TASKS"); env && std::atoi(env) > 0) slots = std::atoi(env) + 1;
  if (int32_t n = option_or(argc, argv, "tasks", 0); n > 0) slots = n + 1;
  st.task_slots = (std::min(slots, 4096) + 3) / 4 * 4;
  linkc_tasks().keep_session = has_option(argc, argv, "p") != 0;
  if (!display_mutex()) {
    display_mutex() = platform::NamedMutex::create(std::to_string(getpid()));
    if (display_mutex()) std::atexit(remove_display_mutex);
  }
  // The server's own area code; QeLinkC registers under its own name.
  std::vector<char*> args(argv, argv + argc);
  static char name[] = "QeLinkC";
  if (args.empty()) args.push_back(nullptr);
  args[0] = name;
  create_api_area(int(args.size()), args.data());
  qe_enable_proto(1);
  linkc_tasks().occupied = linkc_count_tasks();
  // Clients wait for this word before their first request.
  st.ready_value = int32_t(std::max<uint32_t>(qe_get_ticks(), 1));
  *server_area().ready_word() = st.ready_value;
}

int linkc_accept_client(bool forward) {
  ServerArea& a = server_area();
  if (forward) linkc_send_frame();
  registration_record rec;
  if (fifo_read_bounded(a.new_task_fifo(), a.new_task_fifo_capacity(), &rec, sizeof rec) != long(sizeof rec))
    return 0;
  char name[sizeof rec.name + 1];
  std::memcpy(name, rec.name, sizeof rec.name);
  name[sizeof rec.name] = 0;
  // A registering task may be a new process under an old pid: its bell is asked for afresh.
  platform::forget_bell(rec.pid);
  if (rec.answer_pid != rec.pid) platform::forget_bell(rec.answer_pid);
  const bool registered = rec.pid > 0 && rec.pid <= kMaxLocalPid && register_task(name, rec.pid, rec.parent) != -1;
  linkc_tasks().occupied = linkc_count_tasks();
  if (!registered || !forward) {
    answer_client(rec.answer_pid, !registered && forward && !(rec.flags & 1) ? QE_SIG_KILL : QE_SIG_WAKE);
    return 1;
  }
  // A program started with "-displaylink" is the station's own: no proxy for it.
  if (!(rec.flags & 1)) {
    const int32_t slot = find_slot_of(rec.pid);
    if (slot >= 0) {
      const intptr_t words[3] = {reinterpret_cast<intptr_t>(name), rec.pid, rec.parent};
      const int32_t proxy = linkc_forward_request(173, slot, 3, words);
      if (linkc_settings().flags & 0x80) a.entry(slot)->wake_window = proxy;
      linkc_send_frame();
    }
  }
  answer_client(rec.answer_pid, QE_SIG_WAKE);
  return 1;
}

int32_t linkc_count_tasks() {
  ServerArea& a = server_area();
  int32_t n = 0;
  for (int32_t i = 0; i < a.tasks(); ++i) {
    const task_entry* e = a.entry(i);
    if (e->pid != -1 && e->name[0] && !is_message_task(*e)) ++n;
  }
  return n;
}

int32_t linkc_task_pid(int32_t task) {
  const task_entry* e = server_area().entry(task);
  if (!e) return 0;
  if (e->registration_tick == 0) {
    linkc_free_task(task);
    return 0;
  }
  if (e->link_owner != -1 && !entry_name_is(*e, "QeLinkS")) return e->link_owner;
  return e->pid <= kMaxLocalPid ? e->pid : e->link_owner;
}

int linkc_wake_task(int32_t task, int32_t signal) {
  const task_entry* e = server_area().entry(task);
  if (!e) return -1;
  if (signal != QE_SIG_REQUEST && signal >= 0 && server_protocol_on())
    write_task_proto_ctrl(kCtrlWake, task, signal, 0, 0);
  if (e->link_owner == -1 && e->pid == -1) return -1;
  const int32_t pid = linkc_task_pid(task);
  if (pid <= 0) return 0;
  const int sig = signal & 0x7fffffff;
  // 257 ends a process: only the one that registered may get it.
  const bool same = sig != QE_SIG_KILL || pid != e->pid || same_process(pid, entry_start_time(*e));
  if (!same || qe_kill(pid, sig) == -1) {
    forward_departure(task);
    linkc_free_task(task);
  }
  return 0;
}

// Only the signal: the notice may come during a wait for this very client,
// and the supervision removes its slot once the process has gone.
void linkc_signal_kill(int32_t pid) {
  ServerArea& a = server_area();
  if (pid <= 0) return;
  for (int32_t t = 1; t < a.tasks(); ++t)
    if (const task_entry* e = a.entry(t); e && e->pid == pid && e->registration_tick != 0) {
      qe_write_protoA("Send signal QE_SIG_KILL(%d) to %d)", QE_SIG_KILL, int(pid));
      if (same_process(pid, entry_start_time(*e))) qe_kill(pid, QE_SIG_KILL);
      return;
    }
}

void linkc_supervise_tasks() {
  LinkcTasks& t = linkc_tasks();
  if (t.freeing) return;
  ServerArea& a = server_area();
  if (!a.attached()) return;
  if (!linkc_comm_alive()) {
    linkc_shutdown(kReasonCommEnded);
    return;
  }
  // Clients can write every shared record; the server's own layout puts back what they damaged.
  repair_shared_fifos();
  int checked = 0, removed = 0;
  for (int32_t i = 1; i < a.tasks(); ++i) {
    task_entry* e = a.entry(i);
    const int32_t number = e->link_owner != -1 ? e->link_owner : e->pid;
    if (number == -1 || e->registration_tick == 0 || is_message_task(*e) || is_remote_nfs_task(*e)) continue;
    ++checked;
    const int32_t pid = process_to_test(i, number);
    const task_entry* owner = (uint32_t(number) >> 24) ? a.entry(int32_t(uint32_t(number) >> 24)) : e;
    if (pid != -1 && owner && process_alive(*owner, pid)) continue;
    char name[130];
    entry_name(*e, name, sizeof name);
    link_log("%s will be terminated\n", name);
    linkc_send_frame();
    const int32_t previous = t.current;
    t.current = i;
    forward_departure(i);
    t.current = previous;
    linkc_free_task(i);
    ++removed;
  }
  if (removed > 0 && removed == checked && !remote_nfs_lives() && !t.keep_session)
    linkc_shutdown(kShutdownLastClient);
}

int linkc_free_task(int32_t task) {
  LinkcTasks& t = linkc_tasks();
  if (t.freeing) return -1;
  ServerArea& a = server_area();
  task_entry* e = a.entry(task);
  if (!e) return 1;
  t.freeing = true;
  for (uint8_t r : e->resources)
    if (r < 255) rs_map_remove(r, task);
  auto* bytes = reinterpret_cast<uint8_t*>(e);
  if (entry_name_is(*e, "QeTaskMgr") && a.entry(0)->proto_on == 29) a.entry(0)->proto_on = 0;
  e->icon_key = 0;  // a handle of this process, no address
  e->current_resource = -1;
  std::memset(bytes + 128, 0, 32);
  std::memset(e->resources, 0xff, sizeof e->resources);
  e->proto_on = 0;
  if (task_module* m = a.module(task)) m->header.pid = -1;
  e->module = -1;
  e->pid = -1;
  e->version = 0;
  e->registration_tick = 0;
  e->link_owner = -1;
  t.occupied = linkc_count_tasks();
  a.header()->task_count = t.occupied;
  t.freeing = false;
  return 1;
}

}  // namespace qe::link
