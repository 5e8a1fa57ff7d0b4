// Fuzz harness of a browser's command texts (-DQE_FUZZ=ON): the input is one
// text frame of a connected browser, on a display of 800 x 600.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "library/core/fifo.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/web/web_clients.h"
#include "server/web/web_commands.h"
#include "server/web/web_pending.h"
#include "server/web/web_state.h"
#include "server/win32/display_open.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65535) return 0;
  static int pair[2] = {-1, -1};
  if (pair[0] < 0) {
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
    qe::screen_state().width_1 = 799;
    qe::screen_state().height_1 = 599;
  }
  if (!qe::find_web_client(pair[0])) qe::append_web_client(pair[0], 0x0100007F).ready = 1;
  qe::httpd_pending_slot(12).owing = 1;
  const std::string text(reinterpret_cast<const char*>(data), size);
  qe::current_connection() = pair[0];
  qe::httpd_command(text.c_str());
  qe::current_connection() = -1;
  // "Exit" closed the connection: a new pair for the next input.
  if (!qe::find_web_client(pair[0])) {
    close(pair[1]);
    pair[0] = pair[1] = -1;
  }
  char drain[4096];
  while (pair[1] >= 0 && recv(pair[1], drain, sizeof drain, MSG_DONTWAIT) > 0) {
  }
  void*& fifo = qe::mode_fifo(qe::kPointerMouse);
  if (fifo) qe_fifo_free(fifo);
  fifo = nullptr;
  qe::discard_pending_commands();
  return 0;
}
