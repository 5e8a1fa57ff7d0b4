#include "api_area_server.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/trace/debug_channel.h"
#include "server_proto.h"
#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/core/programs.h"
#include "library/transport/client_state.h"
#include "platform/process.h"
#include "options.h"
#include "server.h"
#include "server/objects/task_registration.h"
#include "library/core/signals.h"
#include "server_proto.h"
#include "standin_server.h"

namespace qe {
namespace {

constexpr long kProtocolAreaSize = 1002060;

// Entry 0's short name as the server registered itself: the units before
// byte 60, where its window handle and version text follow.
qe_wchar g_server_name[30];
constexpr long kProtocolFifo = 1000000;

// Size of a registered module of this display, 0 when unknown.
long module_size(const char* name) { return static_cast<long>(display_module_size(name)); }

// Terminates the clients an ended server left behind. The old area is read
// with its own header's layout, and only as far as the mapping reaches.
void terminate_leftover_clients(char* old) {
  auto* h = reinterpret_cast<api_area*>(old);
  api_comm_offsets o;
  long total = qe_calculate_api_communication_offsets(&o, h->max_tasks, h->records, h->event_size,
                                                      h->data_size);
  long size = module_size("qeapi");
  if (total <= 0 || size <= 0 || total > size) return;
  auto* table = reinterpret_cast<task_entry*>(old + o.offset[QE_OFS_TASK_TABLE]);
  int32_t own = getpid();
  for (int32_t i = 1; i < h->max_tasks; ++i) {
    const task_entry& e = table[i];
    if (e.pid == -1 || e.pid == 0 || e.pid == own || is_message_task(e)) continue;
    if (e.link_owner != -1 && !entry_name_is(e, "QeLinkS")) continue;
    // Only the process that registered: its pid may name another one by now.
    if (same_process(e.pid, entry_start_time(e))) qe_kill(e.pid, QE_SIG_KILL);
  }
}

void discard_old_area() {
  qe_shared_memory_close("qeapi");
  qe_free_shared_memory("qeapi");
}

// Deals with an area of this display that is already there.
void handle_existing_area(int argc, char** argv) {
  char* old = static_cast<char*>(qe_shared_memory_open("qeapi"));
  if (!old) return;
  // The area's server is the process that created it, judged by its pid and
  // start time; entry 0 of the table is a word any client can write.
  platform::ProcessIdentity creator = module_creator(old);
  if (creator.pid == getpid() || !platform::identity_alive(creator)) {
    terminate_leftover_clients(old);
    discard_old_area();
    return;
  }
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], "-debug") == 0) show_server_window(old);
  forward_language_option(argc, argv);
  qe_dll_printf("Sarvint9 is already running\n");
  std::exit(1);
}

void init_event_block(task_module* m, int32_t event_size) {
  m->events.count = 0;
  m->events.flag = 0;
  m->events.entry_size = kEventRecord;
  m->events.capacity = event_size / kEventRecord;
  qe_fifo_init(&m->events.fifo, event_size);
}

void init_module_header(task_module* m, int32_t pid) {
  ServerArea& a = server_area();
  m->header.task = -1;
  m->header.pid = pid;
  m->header.status = 0;
  m->header.command = 0;
  m->header.count = 0;
  m->header.batch = 0;
  m->header.events = a.pseudo(&m->events);
  m->header.args = a.pseudo(reinterpret_cast<char*>(m) + sizeof(task_module) + a.event_size());
  init_event_block(m, a.event_size());
}

void set_up_server_fifo() {
  ServerArea& a = server_area();
  char* args = reinterpret_cast<char*>(a.server_module()) + sizeof(task_module) + a.event_size();
  long capacity = (a.data_size() - 2072) / 16 * 16;
  if (capacity <= 0) return;
  std::memcpy(args + kServerFifoOffset - 4, "FIFO", 4);
  qe_fifo_init(args + kServerFifoOffset, capacity);
}

}  // namespace

void ServerArea::attach(char* base, size_t size, const api_comm_offsets& ofs, const AreaBounds& bounds) {
  if (base != base_) disconnect_server_protocol();
  base_ = base;
  size_ = size;
  ofs_ = ofs;
  bounds_ = bounds;
}

void ServerArea::detach() {
  disconnect_server_protocol();
  *this = ServerArea();
}

task_entry* ServerArea::entry(int32_t i) const {
  if (!base_ || i < 0 || i >= tasks()) return nullptr;
  return reinterpret_cast<task_entry*>(base_ + ofs_.offset[QE_OFS_TASK_TABLE]) + i;
}

task_module* ServerArea::module(int32_t i) const {
  if (!base_ || i < 0 || i >= tasks()) return nullptr;
  return reinterpret_cast<task_module*>(base_ + ofs_.offset[QE_OFS_TASK_MODULES] +
                                        static_cast<size_t>(i) * module_size());
}

char* ServerArea::arguments(int32_t i) const {
  task_module* m = module(i);
  return m ? reinterpret_cast<char*>(m) + sizeof(task_module) + event_size() : nullptr;
}

answer_word* ServerArea::answer(int32_t i) const {
  char* args = arguments(i);
  return args ? reinterpret_cast<answer_word*>(args + data_size()) : nullptr;
}

int32_t ServerArea::pseudo(const void* p) const {
  return QE_PSEUDO_BASE + static_cast<int32_t>(static_cast<const char*>(p) - base_);
}

ServerArea& server_area() {
  static ServerArea area;
  return area;
}

void entry_name(const task_entry& e, char* out, size_t n) {
  size_t k = 0;
  for (; k + 1 < n && k < 128 && e.name[k]; ++k) out[k] = static_cast<char>(e.name[k] & 0xff);
  if (n) out[k] = 0;
}

bool entry_name_is(const task_entry& e, const char* name) {
  char buf[130];
  entry_name(e, buf, sizeof buf);
  return std::strcmp(buf, name) == 0;
}

bool is_message_task(const task_entry& e) { return entry_name_is(e, "qe_message"); }

task_module* task_module_addr(int32_t i) { return server_area().module(i); }

task_module* init_task_api_rec(int32_t i) {
  ServerArea& a = server_area();
  task_module* m = a.module(i);
  if (!m) return nullptr;
  init_module_header(m, -1);
  std::memset(a.arguments(i), 0, static_cast<size_t>(a.data_size()));
  answer_word* w = a.answer(i);
  w->waiting = 0;
  w->server_cpu = w->client_cpu = -1;
  return m;
}

int repair_shared_fifos() {
  ServerArea& a = server_area();
  if (!a.attached()) return 0;
  int repaired = 0;
  // Connecting clients look for the server's name and pid in entry 0, and
  // wait for the ready word once the server is up.
  task_entry* server = a.entry(0);
  const int32_t own = static_cast<int32_t>(getpid());
  if (server->pid != own || std::memcmp(server->name, g_server_name, sizeof g_server_name) != 0) {
    std::memcpy(server->name, g_server_name, sizeof g_server_name);
    server->pid = own;
    ++repaired;
  }
  if (server_state().ready_value != 0 && *a.ready_word() != server_state().ready_value) {
    *a.ready_word() = server_state().ready_value;
    ++repaired;
  }
  // Connecting clients lay the area out from the header's words.
  api_area* h = a.header();
  if (h->base != QE_PSEUDO_BASE || h->max_tasks != a.tasks() || h->data_size != a.data_size() ||
      h->event_size != a.event_size() || h->records != 0) {
    h->base = QE_PSEUDO_BASE;
    h->max_tasks = a.tasks();
    h->data_size = a.data_size();
    h->event_size = a.event_size();
    h->records = 0;
    ++repaired;
  }
  if (*a.answer_words() != 1) {
    *a.answer_words() = 1;
    ++repaired;
  }
  // Outside an event write (supervision never runs inside one) the event status word is 0.
  if (*a.event_status() != 0) {
    *a.event_status() = 0;
    ++repaired;
  }
  // The fifos' lock records are named from the semaphore record: it comes first.
  int32_t* sem = a.semaphore_record();
  const int32_t pid = static_cast<int32_t>(getpid());
  if (sem[0] != 1 || sem[1] != pid) {
    sem[0] = 1;
    sem[1] = pid;
    ++repaired;
  }
  auto check = [&](qe_fifo_header* f, int32_t capacity, int32_t record) {
    if (fifo_repair(f, capacity, record)) ++repaired;
  };
  check(a.request_fifo(), a.request_fifo_capacity(), 4);
  check(a.new_task_fifo(), a.new_task_fifo_capacity(), static_cast<int32_t>(sizeof(registration_record)));
  for (int32_t i = 0; i < a.tasks(); ++i) check(&a.module(i)->events.fifo, a.event_size(), kEventRecord);
  return repaired;
}

int create_api_area(int argc, char** argv) {
  ServerState& st = server_state();
  int32_t events = std::max<int32_t>(st.event_entries, 5) * kEventRecord;
  int32_t tasks = (std::max<int32_t>(st.task_slots, 1) + 3) / 4 * 4;
  api_comm_offsets ofs;
  long total = qe_calculate_api_communication_offsets(&ofs, tasks, 0, events, kDataSize);

  handle_existing_area(argc, argv);
  // What killed servers and clients of this user left behind goes now.
  collect_dead_objects();

  // A server starting at the same moment may have made the area since the
  // check: its live area is kept, and this one gives way.
  char* base = total > 0 ? static_cast<char*>(qe_create_shared_memory("qeapi", total, 1 | QE_MODULE_KEEP_LIVE)) : nullptr;
  if (!base && total > 0) handle_existing_area(argc, argv);
  if (base) base = static_cast<char*>(qe_shared_memory_open("qeapi"));
  if (!base) {
    qe_dll_printf("\nCan't open datamodul 'qe_server'\n");
    std::exit(1);
  }
  std::memset(base, 0, static_cast<size_t>(total));
  ServerArea& a = server_area();
  a.attach(base, static_cast<size_t>(total), ofs, AreaBounds{tasks, kDataSize, events});

  int32_t pid = getpid();
  int32_t* sem = a.semaphore_record();
  sem[0] = 1;  // nonzero while the server runs; the mutex itself is named by the pid
  sem[1] = pid;
  qe_set_server_semaphore(sem);
  set_server_identity(platform::process_identity(pid));

  api_area* h = a.header();
  h->base = QE_PSEUDO_BASE;
  h->max_tasks = tasks;
  h->task_count = 0;
  h->data_size = a.data_size();
  h->event_size = events;
  h->common_data_size = 0;
  h->records = 0;

  init_module_header(a.server_module(), pid);
  a.server_module()->header.status = 3;
  *a.event_status() = 3;
  *a.answer_words() = 1;
  qe_fifo_init(a.request_fifo(), a.request_fifo_capacity());
  qe_fifo_init(a.new_task_fifo(), a.new_task_fifo_capacity());

  for (int32_t i = 0; i < tasks; ++i) {
    task_entry* e = a.entry(i);
    e->pid = -1;
    e->link_owner = -1;
    e->current_resource = -1;
    e->module = a.pseudo(a.module(i));
    init_task_api_rec(i);
  }

  register_task(argv[0], pid, -1);
  std::memcpy(g_server_name, a.entry(0)->name, sizeof g_server_name);

  *a.event_status() = 0;
  task_entry* server = a.entry(0);
  reinterpret_cast<uint8_t*>(server)[351] = 0;
  for (int i = argc - 1; i >= 1; --i) {
    if (argv[i] && std::strncmp(argv[i], "-stdout=", 8) == 0) {
      int32_t window = static_cast<int32_t>(std::strtoul(argv[i] + 8, nullptr, 16));
      std::memcpy(reinterpret_cast<char*>(server) + 60, &window, 4);
      break;
    }
  }
  // The library learns the area as every client's library does; the server is task 0.
  api_comm_offsets library_view;
  _qe_get_api_communication_parameters(&library_view);
  qe_set_task_table_id(reinterpret_cast<intptr_t>(a.entry(0)));
  qe_set_task_table_id(0);

  activate_api_protocol(argc, argv);
  set_up_server_fifo();
  return 0;
}

void activate_api_protocol(int argc, char** argv) {
  if (!has_option(argc, argv, "log") && !has_option(argc, argv, "debug") &&
      !has_option(argc, argv, "proto"))
    return;
  qe_dll_printf("Activate API protocol\n");
  ServerArea& a = server_area();
  if (!a.attached() || server_state().display.empty()) {
    qe_dll_printf("Can't activate protocol\n");
    return;
  }
  // The trace area is one per user, without a display suffix: the monitor finds it by that name.
  char* trace = static_cast<char*>(qe_create_shared_memory("QeTaskMgr", kProtocolAreaSize, QE_MODULE_PLAIN_NAME));
  if (!trace) {
    qe_dll_printf("Can't active_protocol, qe_shared_memory_open() failed, %s\n", std::strerror(errno));
    return;
  }
  qe_fifo_init(trace + 4, kProtocolFifo);
  task_entry* server = a.entry(0);
  server->proto_on = 13;
  server->proto_mask = 0xFDFF;
  server_state().api_protocol = true;

  std::string line;
  for (int i = 0; i < argc && line.size() < 999; ++i) {
    if (i) line += ' ';
    line += argv[i] ? argv[i] : "";
  }
  line.resize(std::min<size_t>(line.size(), 999));
  write_protocol_line(line.c_str());
  char version[200];
  std::snprintf(version, sizeof version, "%s, %s, %s", kVersionString, kBuildDate, "16:28:39");
  write_protocol_line(version);
}

}  // namespace qe
