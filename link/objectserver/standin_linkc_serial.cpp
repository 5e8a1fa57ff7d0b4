#include "link/objectserver/standin_linkc_serial.h"

#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "link/objectserver/linkc_frames.h"
#include "platform/clock.h"

namespace qe::link {

long linkc_serial_send(const void* data, long n) {
  CommLinkRecord* comm = linkc().comm;
  const auto* p = static_cast<const char*>(data);
  long written = 0;
  while (comm && written < n) {
    const int32_t pid = comm_running_pid(comm);
    if (pid == -1) break;
    const long k = fifo_write_bounded(comm_fifo2(comm), kCommFifo2Capacity, p + written, n - written);
    written += k;
    qe_kill(pid, 1);
    if (k == 0) platform::sleep_ms(20);
  }
  return written > 0 ? written : -1;
}

}  // namespace qe::link
