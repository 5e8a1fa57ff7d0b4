#include "link/station/standin_links_session.h"

#include <cstdlib>

#include "library/core/modules.h"
#include "link/frames/link_log.h"
#include "link/station/links_frames.h"

namespace qe::link {
namespace {

void end_station(int32_t mode) {
  link_log("station ends (0x%x)\n", unsigned(mode));
  links().shutting_down = true;
  if (!link_keeps_running()) std::exit(0);
}

}  // namespace

void links_link_lost() {
  link_log("connection lost\n");
  end_station(0x40101);
}

void links_fatal(int n) { end_station(n * 0x10000 + 0x101); }

void links_end(int32_t mode) { end_station(mode); }

// Every proxy task is this process until the task table is built.
int32_t links_task_pid(int t) { return t >= 0 ? qe_dll_getpid() : 0; }

bool links_server_alive() { return true; }

}  // namespace qe::link
