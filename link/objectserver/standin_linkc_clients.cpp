#include "link/objectserver/standin_linkc_clients.h"

#include "library/trace/trace.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_frames.h"

namespace qe::link {

void linkc_receive_events(int32_t task_word) {
  FrameCursor& in = linkc().in;
  link_log("events for %ld: %ld bytes\n", long(task_word), in.left());
  in.pos = in.length;
}

void linkc_signal_kill(int32_t task_word) {
  qe_write_protoA("Send signal QE_SIG_KILL(%d) to %d)", 257, int(task_word));
}

}  // namespace qe::link
