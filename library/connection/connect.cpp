// qe_init_appl and qe_deinit_appl: finding the display, starting its server,
// registering as a task; and the connection's small settings.
#include "library/connection/connect.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/transport/api_area.h"
#include "library/transport/client_state.h"
#include "library/connection/crash_handler.h"
#include "library/trace/debug_channel.h"
#include "library/connection/display_name.h"
#include "library/connection/error_report.h"
#include "library/events/events.h"
#include "library/core/fifo.h"
#include "library/core/heap.h"
#include "library/resources/languages.h"
#include "library/core/modules.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "library/core/programs.h"
#include "library/resources/resources.h"
#include "library/connection/server_start.h"
#include "library/core/signals.h"
#include "library/core/signals_internal.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"
#include "library/vectors/element_cache.h"
#include "library/trace/trace.h"
#include "library/trace/trace_internal.h"
#include "library/transport/transport.h"

namespace qe {
namespace {

constexpr const char* kCantConnect = "%s: Can't connect to server\n";
constexpr const char* kTooManyTasks = "%s: Can't connect to server, to many tasks\n";
constexpr const char* kTimedOut = "%s: Can't connect to server, timed out\n";
constexpr const char* kNoServer = "%s: no server available\n";
constexpr int kAreaWaitMs = 10000;
constexpr int kTaskCountWaitMs = 2000;
constexpr int kReadyWaitMs = 5000;
constexpr int kFifoWaitMs = 5000;
constexpr int kRegistrationWaitMs = 10000;
constexpr int kDeinitWaitMs = 5000;
// A connection that keeps meeting areas it cannot use (no server yet, a dead
// one, a table without entry 0) starts again after a pause, this many times.
constexpr int kConnectRestarts = 50;
constexpr int kRestartPauseMs = 100;

struct Area {
  void* addr = nullptr;
  size_t size = 0;
};

struct Connection {
  Area area;
  bool started_server = false;  // this process asked for the server it found
  std::string display_env;      // "QEDISPLAY=..." kept for putenv
  std::vector<int32_t> icons;
  bool has_embed = false;
  int32_t embed[8] = {};
  void* event = nullptr;
  bool own_protocol = false;  // the protocol writes through this connection's table
};

Connection& conn() {
  static auto* c = new Connection;
  return *c;
}

// Every part of the library's state that belongs to one connection.
const std::vector<StatePart>& connection_parts() {
  static const auto* parts = new std::vector<StatePart>{
      copied_state_part<Connection, conn>(), client_state_part(), api_state_part(), sem_state_part(),
      trace::state_part(), event_state_part(), rsc_state_part()};
  return *parts;
}

std::shared_ptr<void> save_connection() {
  auto saved = std::make_shared<std::vector<std::shared_ptr<void>>>();
  for (const StatePart& p : connection_parts()) saved->push_back(p.save());
  return saved;
}

void restore_connection(const void* saved) {
  const auto& copies = *static_cast<const std::vector<std::shared_ptr<void>>*>(saved);
  const auto& parts = connection_parts();
  for (size_t i = 0; i < parts.size() && i < copies.size(); ++i) parts[i].restore(copies[i].get());
}

std::string lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

bool has_arg(int argc, char** argv, const char* word) {
  for (int i = 0; i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], word) == 0) return true;
  return false;
}

const char* arg_with_prefix(int argc, char** argv, const char* prefix) {
  size_t n = std::strlen(prefix);
  for (int i = 0; i < argc; ++i)
    if (argv[i] && std::strncmp(argv[i], prefix, n) == 0) return argv[i];
  return nullptr;
}

int32_t own_pid() { return qe_dll_getpid(); }

// A module of the current display with the size the registry records for it.
Area open_module(const char* name) {
  Area a;
  a.addr = qe_shared_memory_open(name);
  if (!a.addr) return a;
  a.size = display_module_size(name);
  if (a.size == 0) {
    qe_shared_memory_close(name);
    a.addr = nullptr;
  }
  return a;
}

// Looks the display up in "QeHosts". With a module name, opens that module
// under each alias until one opens (the display name then stays the alias).
// Returns the first word of the matching line, the alias host.
std::string lookup_display_alias(const char* module, Area* opened) {
  std::string before = display_name();
  std::string wanted = lower(before);
  set_display_name("");
  Area hosts = open_module("QeHosts");
  std::string text;
  if (hosts.addr) {
    auto* p = static_cast<const char*>(hosts.addr);
    text.assign(p, strnlen(p, hosts.size));
    qe_shared_memory_close("QeHosts");
  }
  std::string alias;
  bool found_module = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    std::string first = line.substr(0, blank);
    std::string second = line.substr(blank + 1);
    second = second.substr(0, second.find(' '));
    std::string replacement;
    if (!wanted.empty() && lower(second) == wanted)
      replacement = first;
    else if (!wanted.empty() && lower(first) == wanted)
      replacement = lower(second);
    else
      continue;
    if (!module) {
      alias = first;
      break;
    }
    set_display_name(replacement.c_str());
    Area a = open_module(module);
    if (a.addr) {
      *opened = a;
      alias = first;
      found_module = true;
      break;
    }
  }
  if (!found_module) set_display_name(before.c_str());
  return alias;
}

// The display name: QEDISPLAY, then "-display=" or "-display " in the
// arguments (for DeZuvu not behind "-e"); "home" without either.
std::string find_display(int argc, char** argv) {
  const char* env = std::getenv("QEDISPLAY");
  std::string name;
  bool dezuvu = argc > 0 && argv[0] && std::strcmp(argv[0], "DeZuvu") == 0;
  for (int i = 0; i < argc; ++i) {
    if (!argv[i]) continue;
    if (dezuvu && std::strcmp(argv[i], "-e") == 0) break;
    if (std::strncmp(argv[i], "-display=", 9) == 0 || std::strncmp(argv[i], "-display ", 9) == 0) {
      name = argv[i] + 9;
      break;
    }
  }
  if (name.empty()) name = env && *env ? env : "home";
  return name.substr(0, kDisplayNameMax);
}

void close_area() {
  Connection& c = conn();
  if (!c.area.addr) return;
  disconnect_requests();
  api_detach();
  qe_shared_memory_close("qeapi");
  c.area = Area{};
  client().server = {};
}

void clean_up_dead_server(char* area, size_t size);

// An area is its server's while the process that created it runs. One whose
// creator has died is treated as absent: the clients that server left are
// ended and the area closed, so that a new server is started in its place.
bool area_has_server(Area& a) {
  platform::ProcessIdentity creator = module_creator(a.addr);
  // A creator this process cannot name is not a dead one: clean-up ends processes.
  if (creator.pid <= 0 || platform::identity_alive(creator)) return true;
  clean_up_dead_server(static_cast<char*>(a.addr), a.size);
  qe_shared_memory_close("qeapi");
  a = Area{};
  return false;
}

// The area directly, else under an alias of QeHosts.
Area open_area(std::string* alias_host) {
  Area a = open_module("qeapi");
  if (a.addr && area_has_server(a)) {
    if (alias_host) *alias_host = lookup_display_alias(nullptr, nullptr);
    return a;
  }
  std::string host = lookup_display_alias("qeapi", &a);
  if (a.addr && !area_has_server(a)) host.clear();
  if (alias_host) *alias_host = host;
  return a;
}

const api_area* header_of(const Area& a) { return static_cast<const api_area*>(a.addr); }

int32_t load32(const int32_t* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }

bool name_is(const qe_wchar* name, const char* text) { return unicode_ansi_cmp(name, text) == 0; }

// The server of an area died: its clients are ended and the table cleared.
// The table is read with the header's layout only as far as the mapping
// reaches, and a process is ended only while it is the one that registered.
void clean_up_dead_server(char* area, size_t size) {
  auto* h = reinterpret_cast<const api_area*>(area);
  api_comm_offsets o;
  long total = size >= sizeof(api_area) ? qe_calculate_api_communication_offsets(
                                              &o, h->max_tasks, h->records, h->event_size, h->data_size)
                                        : -1;
  if (total <= 0 || static_cast<size_t>(total) > size) return;
  auto* table = reinterpret_cast<task_entry*>(area + o.offset[QE_OFS_TASK_TABLE]);
  int32_t tasks = h->max_tasks;
  int32_t own = own_pid();
  for (int32_t i = 1; i < tasks; ++i) {
    task_entry& e = table[i];
    if (e.pid == 0 || e.pid == -1 || e.pid == own || e.link_owner != -1) continue;
    if (name_is(e.name, "qe_message")) continue;
    if (!same_process(e.pid, entry_start_time(e))) continue;
    qe_kill(e.pid, QE_SIG_KILL);
  }
  std::memset(table, 0, sizeof(task_entry) * static_cast<size_t>(tasks));
  for (int32_t i = 0; i < tasks; ++i) {
    table[i].link_owner = -1;
    table[i].pid = -1;
  }
}

enum class Step { Done, Restart, Failed };

// Steps 2 and 3: start a server when there is no area, then wait for one.
Step find_or_start_area(int argc, char** argv, bool attach_only, bool* start_requested, std::string* alias) {
  Connection& c = conn();
  c.area = open_area(alias);
  if (c.area.addr) return Step::Done;
  if (has_arg(argc, argv, "-displaylink")) return Step::Failed;
  if (!*start_requested && !attach_only) {
    const std::string display = display_name();
    std::string host = local_host_name();
    if (display != "home" && !is_ipv4_address(display) && alias->empty()) {
      int error = 0;
      *alias = resolve_host(display, &error);
      if (alias->empty()) qe_dll_printf("gethostbyname(%s) failed, errno=%d\n", display.c_str(), error);
    }
    if ((!host.empty() && !alias->empty()) || is_ipv4_address(display) || is_ipv4_address(*alias)) {
      qe_dll_printf("%s: Try to connect %s %s\n", argv[0], display.c_str(), alias->c_str());
      send_remote_start(argv[0], is_ipv4_address(display) ? display : *alias);
    } else {
      const char* l = arg_with_prefix(argc, argv, "-l=");
      start_server_locally(display, l ? l : "");
      c.started_server = true;
    }
    *start_requested = true;
  }
  uint32_t start = platform::ticks_ms();
  for (;;) {
    c.area = open_area(alias);
    if (c.area.addr) return Step::Done;
    if (attach_only || platform::ticks_ms() - start >= static_cast<uint32_t>(kAreaWaitMs)) return Step::Failed;
    platform::sleep_ms(100);
  }
}

// Steps 1 to 8; 1 when registered-ready, 0 for an attach-only program, -1 on failure.
int connect_to_server(int argc, char** argv, bool attach_only) {
  Connection& c = conn();
  bool start_requested = false;
  int task_count_restarts = 0, ready_restarts = 0;
  for (int restarts = 0;; ++restarts) {
    if (restarts > 0) {
      if (restarts > kConnectRestarts) {
        qe_dll_printf(kNoServer, argv[0]);
        return -1;
      }
      platform::sleep_ms(kRestartPauseMs);
    }
    std::string alias;
    Step s = find_or_start_area(argc, argv, attach_only, &start_requested, &alias);
    if (s == Step::Failed) return -1;

    // Step 5: the server fills in the task count once it has laid the area out.
    uint32_t start = platform::ticks_ms();
    bool restart = false;
    while (load32(&header_of(c.area)->max_tasks) == 0) {
      if (platform::ticks_ms() - start >= static_cast<uint32_t>(kTaskCountWaitMs)) {
        if (++task_count_restarts > 1) {
          close_area();
          return -1;
        }
        restart = true;
        break;
      }
      qe_shared_memory_close("qeapi");
      platform::sleep_ms(100);
      c.area = open_module("qeapi");
      if (!c.area.addr) {
        restart = true;
        break;
      }
    }
    if (restart) {
      close_area();
      continue;
    }
    // Steps 4 and 6: attach (semaphore record, mapping offset, offsets), then wait until ready.
    // A header that does not fit the mapping was damaged; its server repairs it.
    if (!api_attach(c.area.addr, c.area.size)) {
      close_area();
      continue;
    }
    const int32_t* ready = reinterpret_cast<const int32_t*>(api_map().base() + api_offsets().offset[QE_OFS_READY]);
    start = platform::ticks_ms();
    while (load32(ready) == 0) {
      if (platform::ticks_ms() - start >= static_cast<uint32_t>(kReadyWaitMs)) {
        restart = true;
        break;
      }
      platform::sleep_ms(100);
    }
    if (restart) {
      close_area();
      if (++ready_restarts > 1) {
        qe_dll_printf(kNoServer, argv[0]);
        fatal_exit(1);
      }
      continue;
    }
    // Step 7: the server itself.
    task_entry* table = qe_get_task_table();
    int32_t tasks = qe_get_max_tasks();
    if (table[0].name[0] == 0) {
      close_area();
      continue;
    }
    (void)tasks;
    // The server is the area's creator, as long as it runs; entry 0 is only a word in the table.
    platform::ProcessIdentity creator = module_creator(c.area.addr);
    if (creator.pid <= 0) {  // not known just now: look again rather than end anybody
      close_area();
      continue;
    }
    if (!platform::identity_alive(creator)) {
      Area dead = c.area;
      clean_up_dead_server(static_cast<char*>(dead.addr), dead.size);
      close_area();
      continue;
    }
    client().server = creator;
    // A wake-up that does not fit into a full port is not lost: one pending is enough.
    if (!c.started_server && !attach_only && qe_kill(creator.pid, QE_SIG_WAKE) < 0 && !server_alive()) {
      close_area();
      continue;
    }
    // Step 8.
    if (name_is(table[0].name, "QeLinkC")) client().remote_mode = 1;
    return attach_only ? 0 : 1;
  }
}

registration_record make_registration(int argc, char** argv) {
  registration_record r{};
  std::strncpy(r.name, argv[0] ? argv[0] : "", sizeof r.name - 1);
  r.pid = own_pid();
  r.parent = -1;
  if (const char* p = std::getenv("QEPARENT"); p && *p) r.parent = static_cast<int32_t>(std::strtol(p, nullptr, 10));
  r.answer_pid = own_pid();
  r.flags = has_arg(argc, argv, "-displaylink") ? 1 : 0;
  return r;
}

// An entry this process owns and the server completed; 0 when none.
int32_t find_own_entry(const task_entry* table, int32_t tasks) {
  int32_t own = own_pid();
  for (int32_t i = 1; i < tasks; ++i) {
    const task_entry& e = table[i];
    if (load32(&e.pid) == own && e.name[0] != 0 && !name_is(e.name, "qe_message") &&
        load32(&e.registration_tick) != 0)
      return i;
  }
  return 0;
}

bool table_has_room_for(const task_entry* table, int32_t tasks) {
  int32_t own = own_pid();
  for (int32_t i = 0; i < tasks; ++i)
    if (table[i].pid == -1 || table[i].pid == own) return true;
  return false;
}

// Steps 9 to 14.
int register_task(int argc, char** argv) {
  Connection& c = conn();
  task_entry* table = qe_get_task_table();
  int32_t tasks = qe_get_max_tasks();
  const api_comm_offsets& o = api_offsets();
  auto* fifo = reinterpret_cast<qe_fifo_header*>(api_map().base() + o.offset[QE_OFS_NEW_TASK_FIFO]);
  registration_record r = make_registration(argc, argv);
  if (!table_has_room_for(table, tasks)) {
    qe_dll_printf(kTooManyTasks, argv[0]);
    fatal_exit(1);
  }
  // The fifo's size is the one this process attached with, not what its header says now.
  const int32_t capacity = static_cast<int32_t>(sizeof r) * tasks;
  uint32_t start = platform::ticks_ms();
  while (fifo_used_bounded(fifo, capacity) > static_cast<long>(sizeof r) &&
         platform::ticks_ms() - start < static_cast<uint32_t>(kFifoWaitMs))
    platform::sleep_ms(20);
  if (platform::ticks_ms() - start >= 2000u) {
    qe_dll_printf(kTimedOut, argv[0]);
    fatal_exit(1);
  }
  // A damaged or full fifo takes nothing (a record is never cut) until the server has repaired or drained it.
  while (!fifo_write_whole(fifo, capacity, &r, sizeof r)) {
    if (!server_alive()) fatal_exit(257);
    if (platform::ticks_ms() - start >= static_cast<uint32_t>(kFifoWaitMs)) {
      qe_dll_printf(kTimedOut, argv[0]);
      fatal_exit(1);
    }
    platform::sleep_ms(20);
  }
  // A full port only means that wake-ups are pending there already.
  if (qe_kill(client().server.pid, QE_SIG_WAKE) < 0 && !server_alive()) fatal_exit(257);

  int32_t index = 0;
  start = platform::ticks_ms();
  for (;;) {
    index = find_own_entry(table, tasks);
    if (index > 0) break;
    if (!table_has_room_for(table, tasks)) {
      qe_dll_printf(kTooManyTasks, argv[0]);
      fatal_exit(1);
    }
    if (platform::ticks_ms() - start >= static_cast<uint32_t>(kRegistrationWaitMs)) {
      qe_dll_printf(kCantConnect, argv[0]);
      fatal_exit(1);
    }
    // The server answers each registration with signal 1: the look comes then,
    // or after 100 ms at the latest.
    tsleep(0x80000000u | (100 / 4));
  }
  c.display_env = "QEDISPLAY=" + display_name();
  setenv("QEDISPLAY", display_name().c_str(), 1);
  if (!connect_requests(index)) {
    qe_dll_printf(kCantConnect, argv[0]);
    fatal_exit(1);
  }
  task_entry& e = table[index];
  if (client().task_name == "QeLinkS") e.link_owner = index;
  e.version = QE_VERSION;
  __atomic_store_n(&client().busy[index], static_cast<uint8_t>(0), __ATOMIC_RELEASE);
  return 1;
}

// "-embed=": five decimal numbers, anything else separating them.
void read_embed(const char* option) {
  Connection& c = conn();
  c.has_embed = true;
  std::memset(c.embed, 0, sizeof c.embed);
  const char* p = option + 7;
  for (int k = 0; k < 5 && *p; ++k) {
    while (*p && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
    int64_t v = 0;
    for (int digits = 0; std::isdigit(static_cast<unsigned char>(*p)); ++p)
      if (++digits <= 99 && v < INT32_MAX) v = v * 10 + (*p - '0');
    c.embed[k] = static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
  }
}

// The server is found next to the running program even when PATH does not name that directory.
void extend_path() {
  std::string dir = server_directory_missing_from_path();
  if (dir.empty()) return;
  const char* old = std::getenv("PATH");
  std::string path = old ? old : "";
  if (!path.empty() && path.back() != ':') path += ':';
  path += dir;
  setenv("PATH", path.c_str(), 1);
}

}  // namespace

void remember_icon(int32_t key) { conn().icons.push_back(key); }

}  // namespace qe

using namespace qe;

extern "C" {

static int language_changed(Qe_event* event, intptr_t, void*, int32_t) {
  return language_change_callback()(event);
}

namespace {

// The protocol's records go through the task table's switch and mask: a
// client has to hand its own table over, or none of its lines is written.
// In a process that also runs the server, the server's connection stays.
void connect_own_protocol() {
  if (trace::connected_table(nullptr)) return;
  trace_connect(reinterpret_cast<uint8_t*>(qe_get_task_table()), qe_get_max_tasks(), qe_get_task_table_id());
  conn().own_protocol = true;
}

}  // namespace

QE_API int qe_init_appl(int argc, char** argv) {
  static char empty_name[] = "";
  static char* no_args[] = {empty_name, nullptr};
  if (argc < 1 || !argv || !argv[0]) {
    argc = 1;
    argv = no_args;
  }
  // Signals and answers reach the process through its port and the thread table.
  static bool init_appl_done = false;
  if (!init_appl_done) {
    init_appl_done = true;
    if (InitAppl() == 1) std::atexit([] { DeinitAppl(); });
    set_connection_state_hooks({save_connection, restore_connection});
  }
  // A registration with a second display: the connection made before stays
  // as it is, for the display environment the caller saved to come back to.
  if (client().connected || conn().area.addr)
    for (const StatePart& p : connection_parts()) p.fresh();
  ClientState& cs = client();
  cs.task_name = argv[0];
  set_display_name(find_display(argc, argv).c_str());
  if (std::strncmp(argv[0], "-display=", 9) == 0) {
    int r = connect_to_server(argc, argv, true);
    qe_set_task_table_id(-1);
    return r < 0 ? -1 : 0;
  }
  if (locale_wants_utf8()) qe_set_utf8(1);
  cs.debug = has_arg(argc, argv, "-debug");
  if (const char* e = arg_with_prefix(argc, argv, "-embed=")) read_embed(e);
  extend_path();
  install_crash_handlers();
  if (connect_to_server(argc, argv, false) < 0) return -1;
  if (register_task(argc, argv) < 0) return -1;
  connect_own_protocol();
  qe_enable_proto(1);
  cs.first->status = 0;
  std::string line = "qe_init_appl(\"";
  for (int i = 0; i < argc; ++i) {
    if (i) line += ' ';
    line += argv[i] ? argv[i] : "";
  }
  int32_t index = qe_get_task_table_id();
  char tail[64];
  std::snprintf(tail, sizeof tail, "\",%ld) = %ld", static_cast<long>(argc), static_cast<long>(index));
  line += tail;
  qe_write_proto_ctrl(18, nullptr, reinterpret_cast<const int32_t*>(line.c_str()), -1);
  Connection& c = conn();
  if (!c.event) c.event = qe_alloc(96);
  api_set_event_ptr(c.event);
  // The server announces a change of language with event 65457 of resource and tree 255.
  qe_define_callback(1, 255, 255, 65457, language_changed, 0, nullptr, 0);
  if (has_arg(argc, argv, "-alloc")) {
    cs.alloc_stats = true;
    heap_statistics_on();
  }
  int32_t tasks = qe_get_max_tasks();
  if (index > tasks - 4) {
    qe_dll_printf(kTooManyTasks, argv[0]);
    fatal_exit(1);
  }
  return index;
}

QE_API int qe_deinit_appl(void) {
  Connection& c = conn();
  ClientState& cs = client();
  bool was_connected = cs.connected;
  if (cs.connected) {
    qe_flush();
    std::vector<int32_t> icons;
    icons.swap(c.icons);
    for (int32_t key : icons) _qe_set_fkt(21, 1, static_cast<intptr_t>(key));
  }
  if (qe_get_task_table() && qe_is_task_redirected() == 0) qe_flush();
  int32_t index = qe_get_task_table_id();
  if (cs.connected && index > 0) {
    task_entry& e = qe_get_task_table()[index];
    int32_t tick = e.registration_tick;
    _qe_set_fkt(174, 1, static_cast<intptr_t>(index));
    uint32_t start = platform::ticks_ms();
    // A server that has gone will not clear the entry: no use waiting for it.
    while (load32(&e.pid) == own_pid() && load32(&e.registration_tick) == tick &&
           platform::ticks_ms() - start < static_cast<uint32_t>(kDeinitWaitMs) && server_alive())
      platform::sleep_ms(32);
    qe_write_proto_ctrl(68, nullptr, nullptr, 0);
  }
  if (c.own_protocol) trace_disconnect();
  c.own_protocol = false;
  if (c.event) {
    qe_free(c.event);
    c.event = nullptr;
  }
  api_set_event_ptr(nullptr);
  qe_set_task_table_id(-1);
  if (was_connected || c.area.addr) close_area();
  set_display_name(nullptr);
  reset_rsc_state();
  drop_all_element_copies();
  forget_cached_language();
  return 0;
}

QE_API int qe_abort(void) { return qe_deinit_appl(); }

QE_API int qe_get_displayname(char* buffer, int n) {
  if (!buffer) return 0;
  const std::string& name = display_name();
  if (name.empty() || n < 0) {
    buffer[0] = 0;
    return 0;
  }
  size_t k = std::min<size_t>(static_cast<size_t>(n), name.size());
  std::memcpy(buffer, name.data(), k);
  buffer[k] = 0;
  return n;
}

QE_API int qe_set_displayname(const char* text) {
  set_display_name(text);
  return 0;
}

QE_API int qe_set_remote_mode(int mode) {
  if (mode != -1) client().remote_mode = mode;
  return client().remote_mode;
}

QE_API int qe_set_expert_mode(int mode) {
  int old = client().expert_mode;
  if (mode != -1) client().expert_mode = mode;
  return old;
}

QE_API int32_t qe_getpid(void) { return qe_dll_getpid(); }

QE_API int qe_is_task_redirected(void) {
  task_entry* table = qe_get_task_table();
  if (!table || !name_is(table[0].name, "QeLinkC")) return 0;
  char text[sizeof table[0].redirect + 1] = {};
  std::memcpy(text, table[0].redirect, sizeof table[0].redirect);
  long v = std::strtol(text, nullptr, 10);
  return v >= 1200 && v <= 999999 ? static_cast<int>(v) : 1000000;
}

QE_API int qe_get_version(void) { return QE_VERSION; }
QE_API const char* qe_get_version_string(void) { return "Version 7.4.06 Rev 45"; }
QE_API const char* qe_get_version_date(void) { return "03. 11. 2021"; }

QE_API int qe_tsleep(int ms) {
  trace_words(kTraceSleepStart, nullptr, reinterpret_cast<const int32_t*>(&ms), 1);
  uint64_t start = platform::ticks_us();
  if (ms < 0)
    tsleep(static_cast<uint32_t>(ms));
  else
    tsleep(0x80000000u | static_cast<uint32_t>((static_cast<int64_t>(ms) + 3) / 4));
  uint64_t us = platform::ticks_us() - start;
  int32_t slept = static_cast<int32_t>(us);
  trace_words(kTraceSleepEnd, nullptr, &slept, 1);
  return static_cast<int>(us / 1000);
}

QE_API int _qe_send_a_signal_to(int32_t pid, int32_t sig) {
  int32_t words[2] = {pid, sig};
  trace_words(kTraceSignal, nullptr, words, 2);
  return qe_kill(pid, sig);
}

QE_API int32_t qe_free_icon(int32_t key) {
  int32_t r = _qe_set_fkt(21, 1, static_cast<intptr_t>(key));
  auto& icons = conn().icons;
  if (auto it = std::find(icons.begin(), icons.end(), key); it != icons.end()) icons.erase(it);
  if (icons.empty()) icons.shrink_to_fit();
  return r;
}

QE_API int32_t* qe_get_embed_info(void) {
  // The embedding object's size needs the object calls; until they are here
  // words 6 and 7 stay as they are.
  return conn().has_embed ? conn().embed : nullptr;
}

}  // extern "C"
