// Stand-ins: the display events reported to browsers.
#include "standin_web.h"

#include "library/core/signals.h"
#include "web_clients.h"
#include "web_state.h"
#include "websocket.h"

#include <string>
#include <vector>

namespace qe {

// The commands of the events the web server itself reports, each with its
// number: "<cmd=\"%ld\" A=\"" and the text.
int httpd_msg(intptr_t, int32_t code, intptr_t) {
  static long number = 0;
  const char* text = code == 41 ? "ping\"/>"
                     : code == 42 ? "E0\"/>"
                     : code == 43 ? "E1\"/>"
                     : code == 44 ? "E2\"/>"
                     : code == 47 ? "V\"/>"
                                  : nullptr;
  WebState& w = web_state();
  if (!text || (!w.adding_client && !w.clients_present) || web_clients().empty()) return 0;
  std::string command = "<cmd=\"" + std::to_string(++number) + "\" A=\"" + text;
  if (w.client_init || code == 47) {
    ws_send_frame(kWsText, command.data(), command.size());
    return 0;
  }
  std::vector<int> ready;
  for (const WebClient& c : web_clients())
    if (c.ready) ready.push_back(c.fd);
  for (int fd : ready) {
    WebClient* c = find_web_client(fd);
    if (!c) continue;
    c->last_activity = qe_get_ticks();
    current_connection() = fd;
    ws_send_frame(kWsText, command.data(), command.size());
  }
  current_connection() = -1;
  return 0;
}

void httpd_throttle(int) {}
void httpd_command(const char*) {}
void discard_pending_commands() {}

}  // namespace qe
