#include "link/station/standin_links_status.h"

#include "library/core/signals.h"
#include "link/station/links_frames.h"
#include "link/station/links_options.h"
#include "link/station/links_station.h"

namespace qe::link {
namespace {

constexpr uint32_t kStepMs = 100;
uint32_t g_last_step = 0;

}  // namespace

void links_progress_step(int mode) {
  if (mode == 0) {
    g_last_step = 0;
    return;
  }
  const uint32_t since = qe_get_ticks() - g_last_step;
  // A library wait: signal 2 is served meanwhile.
  if (g_last_step != 0 && since < kStepMs && !links_station().session_started) tsleep((kStepMs - since + 9) / 10);
  g_last_step = qe_get_ticks();
}

void links_show_status(int text, const char* argument, int) {
  links_log("status text %d: %s", text, argument ? argument : "");
}

void links_show_status_window(const char*) { links_log("status window shown"); }

void links_hide_status_window() { links_log("status window hidden"); }

void links_wait_closed() {
  const long ms = links_options().msg_time_ms;
  for (const uint32_t start = qe_get_ticks(); qe_get_ticks() - start < uint32_t(ms);) tsleep(10);
}

int links_login() {
  links_write_raw(links().send_socket, "KILL", 4);
  return 0;
}

}  // namespace qe::link
