// Plain stand-in until task supervision brings wake_task.
#include "standin_events.h"

#include "api_area_server.h"
#include "signals.h"
#include "standin_server.h"

namespace qe {

int32_t wake_task(int32_t task, int32_t kind) {
  task_entry* e = server_area().entry(task);
  if (!e || e->pid == -1) return -1;
  if (kind >= 0) write_task_proto_ctrl(10, task, kind, 0, 0);
  bool remote = e->link_owner != -1;
  int32_t process = e->pid > 0xffffff ? e->link_owner : e->pid;
  if (process <= 0) return 0;
  return qe_kill(process, kind == 2 && remote ? QE_SIG_REQUEST : QE_SIG_WAKE) < 0 ? -1 : 0;
}

}  // namespace qe
