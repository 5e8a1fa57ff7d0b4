#include "link/objectserver/standin_linkc_session.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

#include "link/frames/link_log.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/standin_linkc_serial.h"

namespace qe::link {

void linkc_shutdown(int reason) {
  link_log("connection shutdown (0x%x)\n", unsigned(reason));
  linkc().ending = true;
  if (!link_keeps_running()) std::exit(0);
}

void linkc_end_process(int code) {
  linkc().ending = true;
  if (!link_keeps_running()) std::exit(code);
}

long linkc_send_all(int socket, const void* data, long n) {
  const auto* p = static_cast<const char*>(data);
  long sent = 0;
  while (sent < n) {
    const ssize_t r = ::send(socket, p + sent, size_t(n - sent), MSG_NOSIGNAL);
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (r <= 0) return sent > 0 ? sent : -1;
    sent += r;
  }
  return sent;
}

long linkc_send_raw(int handle, const void* data, long n) {
  return handle == -1 ? linkc_serial_send(data, n) : linkc_send_all(handle, data, n);
}

}  // namespace qe::link
