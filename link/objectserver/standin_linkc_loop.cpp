#include "link/objectserver/standin_linkc_loop.h"

#include <cstdlib>

#include "library/core/fifo.h"
#include "library/core/programs.h"
#include "library/core/signals.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_session.h"
#include "link/objectserver/linkc_tasks.h"
#include "server/core/api_area_server.h"

namespace qe::link {

void linkc_execute_request(const char* /*command*/) {
  constexpr uint32_t kSuperviseMs = 500;
  constexpr int32_t kIdleWaitMs = 20;
  LinkcLink& l = linkc();
  ServerArea& a = server_area();
  uint32_t supervised = qe_get_ticks();
  for (;;) {
    if (qe_get_ticks() - supervised >= kSuperviseMs) {
      supervised = qe_get_ticks();
      reap_started_programs();
      linkc_supervise_tasks();
    }
    if (l.in.left() >= 4 || linkc_poll_link(l.socket) > 0) {
      int32_t task = 0;
      linkc_next_item(&task, 0);
      continue;
    }
    while (fifo_used_bounded(a.new_task_fifo(), a.new_task_fifo_capacity()) >= 80) linkc_accept_client(true);
    linkc_send_frame();
    linkc_message_loop(kIdleWaitMs);
  }
}

void linkc_remote_file_service(int number) { linkc_log("remote file service %d", number); }

}  // namespace qe::link
