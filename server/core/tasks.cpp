#include "tasks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api_area_server.h"
#include "debug_channel.h"
#include "modules.h"
#include "signals.h"
#include "handlers.h"
#include "request_loop.h"
#include "server/objects/task_registration.h"
#include "standin_server.h"

namespace qe {
namespace {

int32_t g_current_task = 0;
bool g_removing = false;

}  // namespace

int32_t current_task() { return g_current_task; }

int set_current_task(int32_t task) {
  if (server_area().entry(task)) g_current_task = task;
  return 1;
}

int32_t count_client_tasks() {
  ServerArea& a = server_area();
  int32_t n = 0;
  for (int32_t i = 1; i < a.tasks(); ++i) {
    task_entry* e = a.entry(i);
    if (e->pid != -1 && !is_message_task(*e) && !entry_name_is(*e, "ZuDiveriz")) ++n;
  }
  return n;
}

int32_t deinit_appl(int32_t task) {
  ServerArea& a = server_area();
  task_entry* e = a.entry(task);
  // Task 0 is the server itself; it leaves only by shutting down.
  if (!e || task == 0 || e->pid == -1 || g_removing) return 0;
  g_removing = true;
  release_task_resources(task);

  error_word = -1;
  free_task_icon(task);
  std::memset(e->name, 0, sizeof e->name);
  e->wake_window = 0;
  e->wake_server_by_window = 0;
  std::memset(e->resources, 0xff, sizeof e->resources);
  e->current_resource = -1;
  if (task_module* m = a.module(task)) {
    m->header.pid = -1;
    m->header.task = -1;
  }
  e->version = 0;
  e->registration_tick = 0;
  e->pid = -1;

  int32_t clients = count_client_tasks();
  a.header()->task_count = clients;
  if (g_current_task == task) g_current_task = 0;
  g_removing = false;
  return 0;
}

void server_shutdown() {
  ServerArea& a = server_area();
  for (int32_t i = 1; a.attached() && i < a.tasks(); ++i) {
    task_entry* e = a.entry(i);
    if (e->pid == -1 || e->pid == 0) continue;
    if (e->pid > 0xffffff && !entry_name_is(*e, "QeLinkS")) continue;
    if (entry_name_is(*e, "QeLinkC") || entry_name_is(*e, "Sarvint9")) continue;
    char name[130];
    entry_name(*e, name, sizeof name);
    qe_dll_printf("Sarvint9: QE_SIG_KILL will be send to  process '%s'  ID=%ld !\n", name,
                  static_cast<long>(e->pid));
    if (task_module* m = a.module(i)) m->events.count = 0;
    qe_kill(e->pid, QE_SIG_KILL);
    e->pid = -1;
    e->current_resource = -1;
    a.header()->task_count -= 1;
  }
  if (a.attached()) {
    a.detach();
    qe_free_shared_memory("qeapi");
  }
  std::exit(0);
}

namespace handlers {

// The client passes its own index; a task removes only itself this way.
int32_t deinit_appl(Call& call) { return qe::deinit_appl(call.task); }

}  // namespace handlers
}  // namespace qe
