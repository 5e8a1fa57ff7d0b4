// Command 207 for a local client: QeLinkC starts the program itself with the
// server's program start (argument vector, no shell, directory and
// environment applied in the child only).
#include "library/core/modules.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_tasks.h"
#include "server/core/api_area_server.h"
#include "server/core/remote_exec.h"

namespace qe::link {

int32_t linkc_remote_exec(int32_t* thread_id, int32_t directory, int32_t environment) {
  const task_entry* e = server_area().entry(linkc_tasks().current);
  if (!e || e->pid <= 0) return -1;
  const ProgramStart start = start_block_program(e->pid, directory, environment);
  if (!start.found) return -1;
  if (start.pid < 0) {
    link_log("CreateProcess(%s) failed, errno=%d\n", start.command.c_str(), start.error);
    return -1;
  }
  qe_dll_compress_pid(start.pid);
  if (thread_id) *thread_id = start.pid;
  return start.pid;
}

}  // namespace qe::link
