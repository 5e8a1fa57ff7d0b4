#include "web_commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "library/trace/debug_channel.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/server.h"
#include "server/objects/lookup.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_poll.h"
#include "web_clients.h"
#include "web_pending.h"
#include "websocket.h"

namespace qe {
namespace {

// A browser's number never holds more digits than this; longer ones are no
// number at all, so that nothing overflows.
constexpr size_t kMaxDigits = 10;

// Reads an optional sign and up to kMaxDigits digits at `p`; false for an
// empty field or too many digits. `p` moves past the field's digits.
bool read_number(const char*& p, long* value) {
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  size_t n = 0;
  long v = 0;
  while (p[n] >= '0' && p[n] <= '9') {
    if (n == kMaxDigits) return false;
    v = v * 10 + (p[n] - '0');
    ++n;
  }
  p += n;
  *value = negative ? -v : v;
  return n > 0;
}

// Moves past the field at `p` and the commas after it.
void next_field(const char*& p) {
  while (*p && *p != ',') ++p;
  while (*p == ',') ++p;
}

long clamp(long v, long high) { return v < 0 ? 0 : v > high ? high : v; }

int32_t button_code(long flags) {
  if (flags & 1) return kWebButtonLeft;
  if (flags & 2) return kWebButtonRight;
  if (flags & 4) return kWebButtonMiddle;
  return 0;
}

void queue_mouse(long x, long y, long flags, long time) {
  const int32_t code = button_code(flags);
  // A press after a release starts a new gesture: what a cancelled touch
  // held back flows again, or the display would take no input for good.
  static int32_t last_code = 0;
  if (code && !last_code) clear_state_flag(kFlagWebTouchCancel);
  last_code = code;
  void*& fifo = mode_fifo(kPointerMouse);
  if (!fifo) fifo = qe_fifo_create(kWebMouseFifoBytes);
  if (server_state().draw_proto) qe_dll_printf("Mouse: x=%ld, y=%ld, button=0x%lx\n", x, y, long(code));
  if (platform::Display* d = screen_state().display.get()) {
    d->confine_pointer(nullptr);
    d->warp_pointer({int32_t(x), int32_t(display_size().max_y - y)});
  }
  confinement_request().clipped = false;
  const mode_record r{int32_t(x), int32_t(y), 0, code, 0, int32_t(time), 0};
  // Only whole records: a cut one would shift every later record.
  if (fifo && qe_fifo_info(fifo) >= 0 && kWebMouseFifoBytes - qe_fifo_info(fifo) >= long(sizeof r))
    qe_fifo_write(fifo, &r, long(sizeof r));
}

void pointer_command(const char* text) {
  const bool mouse = std::strstr(text, "Mouse=") != nullptr;
  const bool touch = !mouse && std::strstr(text, "Touch=") != nullptr;
  if (!mouse && !touch && !std::strstr(text, "Touch2=")) return;
  set_state_flag(kFlagWebPointerInput);
  const char* p = std::strchr(text, '=');
  while (*p == '=') ++p;
  if (std::strstr(p, "cancel")) {
    if (server_state().draw_proto) qe_dll_printf("Touch: cancel\n");
    set_state_flag(kFlagWebTouchCancel);
    return;
  }
  const DisplaySize size = display_size();
  long x = 0, y = 0, flags = 0, time = 0;
  if (!read_number(p, &x)) return;
  next_field(p);
  if (!read_number(p, &y)) return;
  next_field(p);
  (void)read_number(p, &flags);
  next_field(p);
  if (!read_number(p, &time)) time = long(qe_get_ticks());
  x = clamp(x, size.max_x);
  y = clamp(size.max_y - y, size.max_y);
  if (mouse) return queue_mouse(x, y, flags, time);
  if (touch) return;
  second_touch_point() = {int32_t(x), int32_t(y), (flags & 1) != 0};
}

}  // namespace

SecondTouch& second_touch_point() {
  static SecondTouch t;
  return t;
}

void httpd_command(const char* text) {
  const int fd = current_connection();
  if (!text || fd < 0 || !find_web_client(fd)) return;
  if (std::strstr(text, "OK=") || std::strstr(text, "KO=")) {
    const char* p = std::strlen(text) > 3 ? text + 3 : "";
    long n = 0;
    if (read_number(p, &n)) httpd_ack_command(int32_t(n), fd);
  }
  if (std::strncmp(text, "Exit", 4) == 0) {
    ws_send_frame(kWsClose, "", 0);
    if (current_connection() == fd) httpd_close_client(fd);
    return;
  }
  if (std::strstr(text, "CommandLine=")) {
    qe_dll_printf("%s\n", text);
    return;
  }
  if (std::strstr(text, "Msg=")) {
    qe_dll_printf("%s\n", text);
    write_server_proto(0, text);
    return;
  }
  pointer_command(text);
}

}  // namespace qe
