#include "link/objectserver/standin_linkc_clients.h"

#include "library/trace/trace.h"

namespace qe::link {

void linkc_signal_kill(int32_t task_word) {
  qe_write_protoA("Send signal QE_SIG_KILL(%d) to %d)", 257, int(task_word));
}

}  // namespace qe::link
