#include "tasks.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api_area_server.h"
#include "event_queue.h"
#include "library/trace/debug_channel.h"
#include "library/core/fifo.h"
#include "library/core/heap.h"
#include "handlers.h"
#include "library/core/modules.h"
#include "platform/message_port.h"
#include "platform/process.h"
#include "library/resources/resources.h"
#include "library/core/programs.h"
#include "request_loop.h"
#include "server.h"
#include "server/render/visible_pieces.h"
#include "server/text/font_cache.h"
#include "server/objects/lookup.h"
#include "server/objects/task_registration.h"
#include "server/win32/display_open.h"
#include "server_proto.h"
#include "pointer_grab.h"
#include "task_identity.h"
#include "window_stack.h"
#include "library/core/signals.h"
#include "standin_server.h"
#include "server/objects/resources.h"
#include "server/web/web_display.h"
#include "server/render/render_context.h"

namespace qe {
namespace {

constexpr uint32_t kSuperviseMs = 100;
constexpr uint32_t kAnswerFreshMs = 99;
constexpr uint32_t kMissingRequestMs = 1000;
constexpr int32_t kRemotePid = 0xffffff;
constexpr uint8_t kProtoMonitor = 29;

// Protocol control records of supervision and shutdown.
constexpr int32_t kCtrlWake = 10;
constexpr int32_t kCtrlPassStart = 19;
constexpr int32_t kCtrlPassEnd = 20;
constexpr int32_t kCtrlRemoved = 21;
constexpr int32_t kCtrlShutdown = 71;

int32_t g_current_task = 0;
bool g_removing = false;
uint32_t g_last_pass = 0;
int32_t g_input_method_task = 0;
volatile sig_atomic_t g_terminate = 0;

bool named(const task_entry& e, const char* name) { return entry_name_is(e, name); }

std::string name_of(const task_entry& e) {
  char name[130];
  entry_name(e, name, sizeof name);
  return name;
}

bool entry_used(const task_entry& e) { return e.pid != -1 && e.pid != 0; }

// Whether a task other than the server and those named in `ignored` is live.
template <size_t N>
bool other_live_tasks(const char* const (&ignored)[N]) {
  ServerArea& a = server_area();
  for (int32_t i = 1; i < a.tasks(); ++i) {
    task_entry* e = a.entry(i);
    if (!entry_used(*e) || task_identity(i).number == getpid()) continue;
    if (is_message_task(*e)) continue;
    if (std::none_of(std::begin(ignored), std::end(ignored), [&](const char* n) { return named(*e, n); }))
      return true;
  }
  return false;
}

// A task's drawing origin and clip while another task is current. Kept in
// the server's memory at full width: the shared entry is any client's to write.
struct TaskDrawing {
  int32_t origin_x = 0, origin_y = 0;
  QeRect clip{};
  int32_t clip_on = 0;
};

TaskDrawing& task_drawing(int32_t task) {
  static std::vector<TaskDrawing> saved;
  if (saved.size() <= static_cast<size_t>(task)) saved.resize(static_cast<size_t>(task) + 1);
  return saved[static_cast<size_t>(task)];
}

void save_task_drawing(int32_t task) {
  const DrawingState& s = drawing_state();
  task_drawing(task) = {s.origin_x, s.origin_y, s.clip, s.clip_on};
}

void restore_task_drawing(int32_t task) {
  const TaskDrawing& t = task_drawing(task);
  DrawingState& s = drawing_state();
  s.origin_x = t.origin_x;
  s.origin_y = t.origin_y;
  s.clip = t.clip;
  s.clip_on = t.clip_on;
  reselect_clip();
}

// Windows whose task died unseen by the pass over the table (the current
// task, or an entry a client spoiled) take their task with them, from the
// top of the stack down; one removal per pass.
void remove_task_of_dead_window() {
  const int32_t tasks = server_area().tasks();
  const std::vector<window_rec>& stack = window_stack();
  for (size_t k = stack.size(); k-- > 1;) {
    const window_rec& w = stack[k];
    if (!w.tree || !_qe_addr_check(reinterpret_cast<intptr_t>(w.tree))) return;
    if (w.task < 1 || w.task >= tasks || server_area().entry(w.task)->pid == -1) continue;
    if (task_identity(w.task).number == -1 || task_process_alive(w.task)) continue;
    const int32_t process = task_identity(w.task).process.pid;
    deinit_appl(w.task);
    if (process > 0 && process != getpid() && !platform::process_alive(process))
      qe_dll_clear_process_moduls(process, 1);
    return;
  }
}

void count_tasks_into_header() { server_area().header()->task_count = count_client_tasks(); }

// The orderly shutdown runs from the next supervision pass; a server stuck
// somewhere gets this long to reach it before the process ends regardless.
constexpr unsigned kShutdownGraceS = 3;

void on_sigterm(int) {
  // A second SIGTERM while the first is not served yet ends at once.
  if (g_terminate) _exit(1);
  g_terminate = 1;
  alarm(kShutdownGraceS);
}

void on_shutdown_overdue(int) { _exit(1); }

}  // namespace

int32_t current_task() { return g_current_task; }

int set_current_task(int32_t task) {
  task_entry* e = server_area().entry(task);
  if (!e) return 1;
  if (task != g_current_task) {
    save_task_drawing(g_current_task);
    restore_task_drawing(task);
  }
  g_current_task = task;
  make_resource_current(e->current_resource);
  return 1;
}

void make_resource_current(int32_t n) {
  // A resource freed meanwhile leaves none current, without an error.
  const rsc_rec* r = rsc_slot(n);
  rs_change(r && r->name && r->name[0] ? n : -1);
}

int32_t count_client_tasks() {
  ServerArea& a = server_area();
  int32_t n = 0;
  for (int32_t i = 1; i < a.tasks(); ++i) {
    task_entry* e = a.entry(i);
    if (e->pid != -1 && !is_message_task(*e) && !named(*e, "ZuDiveriz")) ++n;
  }
  return n;
}

bool task_not_queued(int32_t task) {
  ServerArea& a = server_area();
  qe_fifo_header* fifo = a.request_fifo();
  auto used = static_cast<int32_t>(fifo_used_bounded(fifo, a.request_fifo_capacity()));
  auto* data = reinterpret_cast<const char*>(fifo) + QE_FIFO_HEADER_SIZE;
  for (int32_t k = 0; k + 4 <= used; k += 4) {
    int32_t queued;
    std::memcpy(&queued, data + k, sizeof queued);
    if (queued == task) return false;
  }
  return true;
}

int32_t input_method_task() { return g_input_method_task; }

uint32_t& task_ime_state(int32_t task) {
  static std::vector<uint32_t> bits;
  static uint32_t outside = 0;
  const int32_t n = server_area().tasks();
  if (task < 0 || task >= n) return outside = 0;
  if (bits.size() < size_t(n)) bits.resize(size_t(n));
  return bits[size_t(task)];
}

int32_t& soft_keyboard_pid() {
  static int32_t pid = 0;
  return pid;
}

bool is_started_soft_keyboard(int32_t task) {
  const ServerArea& a = server_area();
  if (!a.attached() || task < 1 || task >= a.tasks()) return false;
  const task_entry* e = a.entry(task);
  return e && e->pid > 0 && e->pid == soft_keyboard_pid() && named(*e, "QeKeyboard");
}

int32_t start_soft_keyboard_program(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::string line;
  for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
  if (server_state().command_proto) {
    const std::string proto = "qe_system(\"" + line + "\")";
    write_server_proto(0, proto.c_str());
  }
  // The installation's program, never one found on PATH; no shell between.
  std::vector<std::string> args = argv;
  args[0] = find_install_dir() + "/BIN32/" + argv[0];
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "QEPARENT=", 9) != 0) env.emplace_back(*e);
  env.emplace_back("QEPARENT=-1");
  const int pid = spawn_detached(args, env, "");
  if (pid <= 0) {
    qe_dll_printf("Sarvint9: qe_system(%s) failed, %s\n", line.c_str(), std::strerror(errno));
    return -1;
  }
  // The record is what makes its task the keyboard.
  soft_keyboard_pid() = pid;
  return pid;
}

int32_t task_process_id(int32_t task) {
  task_entry* e = server_area().entry(task);
  if (!e) return 0;
  if (e->registration_tick == 0) {
    deinit_appl(task);
    return 0;
  }
  return task_identity(task).process.pid;
}

bool current_task_alive() {
  task_entry* e = server_area().entry(g_current_task);
  return e && task_process_id(g_current_task) > 0 && task_process_alive(g_current_task);
}

int wake_task(int32_t task, int32_t kind) {
  ServerArea& a = server_area();
  task_entry* e = a.entry(task);
  if (!e) return 0;
  if (kind >= 0) {
    if (server_protocol_on()) write_task_proto_ctrl(kCtrlWake, task, kind, 0, 0);
  } else {
    kind &= 0x7fffffff;
  }
  if (e->pid > kRemotePid && e->link_owner > 0) {
    int32_t owner = -1;
    for (int32_t i = 0; i < a.tasks() && owner < 0; ++i)
      if (a.entry(i)->pid == e->link_owner) owner = i;
    if (owner < 0) return -1;
    a.module(owner)->events.count = 0;
  }
  if (e->registration_tick == 0) {
    deinit_appl(task);
    return 0;
  }
  int32_t pid = task_identity(task).process.pid;
  if (pid > 0) {
    int32_t sig = kind == 2 && e->link_owner > 0 ? QE_SIG_REQUEST : QE_SIG_WAKE;
    // A client that gave this process its bell is woken by ringing it, without
    // the registry's lock and search on every event; an ended one is found by
    // the supervision pass.
    if (sig == QE_SIG_WAKE && platform::ring(qe_dll_decompress_pid(pid))) return 0;
    if (qe_kill(pid, sig) == -1) deinit_appl(task);
  }
  return 0;
}

void supervise_tasks() {
  uint32_t now = qe_get_ticks();
  if (now - g_last_pass < kSuperviseMs) return;
  if (g_terminate) server_shutdown(1);
  ServerArea& a = server_area();
  if (!a.attached()) return;
  if (int repaired = repair_shared_fifos())
    qe_dll_printf("Sarvint9: %d damaged record(s) of the API area repaired\n", repaired);
  reap_started_programs();
  const bool proto = server_protocol_on();
  if (proto) write_task_proto_ctrl(kCtrlPassStart, 0, 0, 0, 0);

  int removed = 0;
  for (int32_t i = 1; i < a.tasks(); ++i) {
    task_entry* e = a.entry(i);
    bool answered_lately = e->last_request_tick != 0 &&
                           now - static_cast<uint32_t>(e->last_request_tick) <= kAnswerFreshMs;
    if (answered_lately || i == g_current_task || !entry_used(*e) || e->registration_tick == 0) continue;
    if (e->name[0] == 0 || is_message_task(*e) || !task_not_queued(i) || named(*e, "DoRaruz")) continue;

    if (a.busy()[i] == 1 && now - static_cast<uint32_t>(e->last_request_tick) > kMissingRequestMs &&
        append_pending(i)) {
      char line[64];
      std::snprintf(line, sizeof line, "TASKREQUEST missing %d", static_cast<int>(i));
      write_protocol_line(line);
    }
    if (task_process_alive(i)) continue;
    const int32_t process = task_identity(i).process.pid;

    qe_dll_printf("%s is terminated\n", name_of(*e).c_str());
    int32_t former = g_current_task;
    set_current_task(i);
    if (proto) write_task_proto_ctrl(kCtrlRemoved, 0, i, 0, 0);
    deinit_appl(i);
    // The modules of a process that still runs (the server above all) stay:
    // the recorded pid may name a later process by now.
    if (process > 0 && process != getpid() && !platform::process_alive(process))
      qe_dll_clear_process_moduls(process, 1);
    set_current_task(former);
    ++removed;
  }
  if (proto) write_task_proto_ctrl(kCtrlPassEnd, 0, 0, 0, 0);
  static const char* const kNotClients[] = {"ReDidur", "ZuDiveriz"};
  if (removed && !other_live_tasks(kNotClients)) server_shutdown();
  remove_task_of_dead_window();

  g_input_method_task = 0;
  for (int32_t i = 1; i < a.tasks() && !g_input_method_task; ++i)
    if (entry_used(*a.entry(i)) && named(*a.entry(i), "ZaRAV")) g_input_method_task = i;
  g_last_pass = now;
}

int32_t deinit_appl(int32_t task) {
  ServerArea& a = server_area();
  task_entry* e = a.entry(task);
  // Task 0 is the server itself; it leaves only by shutting down.
  if (!e || task == 0 || e->pid == -1 || g_removing) return 0;
  g_removing = true;
  if (named(*e, "autorun")) std::exit(0);
  task_entry* server = a.entry(0);
  if (named(*e, "QeTaskMgr") && server->proto_on == kProtoMonitor) server->proto_on = 0;

  task_ime_state(task) = 0;
  end_pointer_grab_of(task);
  // Windows, resources, cursors and fonts of the task.
  release_task_resources(task);
  std::memset(e->resources, 0xff, sizeof e->resources);

  error_word = -1;
  free_task_icon(task);
  e->wake_window = 0;
  e->wake_server_by_window = 0;
  std::memset(e->name, 0, sizeof e->name);
  e->current_resource = -1;
  rs_change(-1);
  if (task_module* m = a.module(task)) {
    m->header.pid = -1;
    m->header.task = -1;
  }
  e->version = 0;
  e->registration_tick = 0;
  if (task_identity(task).number == soft_keyboard_pid()) soft_keyboard_pid() = 0;
  forget_task_identity(task);
  set_entry_start_time(*e, 0);
  e->pid = -1;
  // The slot is free: the next task in it starts idle.
  a.busy()[task] = 0;
  if (g_current_task == task) {
    g_current_task = 0;
    restore_task_drawing(0);
  }
  task_drawing(task) = TaskDrawing{};
  count_tasks_into_header();
  // What the task's windows and resources took is free now; the heap keeps
  // such pages unless told.
  platform::return_free_memory();

  static const char* const kNotClients[] = {"ReDidur", "ZaRAV", "ZuDiveriz"};
  bool connect_waiting = fifo_used_bounded(a.new_task_fifo(), a.new_task_fifo_capacity()) >=
                         static_cast<long>(sizeof(registration_record));
  if (!other_live_tasks(kNotClients) && !connect_waiting) server_shutdown();
  g_removing = false;
  return 0;
}

void server_shutdown(int exit_code) {
  static bool leaving = false;
  // Browsers learn first that the display goes (once: a browser whose
  // connection fails on the way may end a session instance again).
  if (!leaving) {
    leaving = true;
    httpd_msg(0, 42, 0);
  }
  ServerArea& a = server_area();
  reset_fonts();
  free_render_context(render_context());
  for (int32_t i = 1; a.attached() && i < a.tasks(); ++i) {
    task_entry* e = a.entry(i);
    if (!entry_used(*e)) continue;
    const TaskIdentity& id = task_identity(i);
    if (id.number > kRemotePid && !named(*e, "QeLinkS")) continue;
    if (named(*e, "QeLinkC") || named(*e, "Sarvint9") || id.process.pid == getpid()) continue;
    qe_dll_printf("Sarvint9: QE_SIG_KILL will be send to  process '%s'  ID=%ld !\n", name_of(*e).c_str(),
                  static_cast<long>(id.number));
    if (task_module* m = a.module(i)) m->events.count = 0;
    // Code -1 only marks the queue: a client waiting for events sees the end.
    post_task_event(i, -28, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    // Only the process that registered: the pid may name a later one by now.
    if (platform::identity_alive(id.process)) qe_kill(id.process.pid, QE_SIG_KILL);
    e->pid = -1;
    e->current_resource = -1;
    a.header()->task_count -= 1;
  }
  if (a.attached()) {
    write_task_proto_ctrl(kCtrlShutdown, 0, 0, 0, 0);
    task_entry* server = a.entry(0);
    if (server->proto_on & 8) {
      qe_dll_printf("Try to save protocol \"qelog.api\"\n");
      const std::string& display = server_state().display;
      std::string line = "QeLog -save -f=qelog.api -d=" + display;
      // The display name is one argument; one that would split is not passed on.
      if (display.find_first_of("\" \t\r\n") != std::string::npos || qe_dll_system(line.c_str()) == -1)
        qe_dll_printf("system(%s) failed, %s\n", line.c_str(), std::strerror(errno ? errno : EINVAL));
    }
    server->proto_on = 0;
  }
  // State flag 296: the display stays as it is (a crash report wants it).
  if (!test_state_flag(296)) close_display();
  update_display_list(0, "Sarvint9");
  if (a.attached()) {
    a.detach();
    qe_free_shared_memory("qeapi");
  }
  std::fflush(stdout);
  std::exit(exit_code);
}

void install_termination_handler() {
  struct sigaction sa{};
  sa.sa_handler = on_sigterm;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  struct sigaction overdue{};
  overdue.sa_handler = on_shutdown_overdue;
  sigemptyset(&overdue.sa_mask);
  sigaction(SIGALRM, &overdue, nullptr);
}

namespace handlers {

// The client passes its own index; a task removes only itself this way.
int32_t deinit_appl(Call& call) { return qe::deinit_appl(call.task); }

}  // namespace handlers
}  // namespace qe
