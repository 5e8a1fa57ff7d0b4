#include "web_clients.h"

#include <unistd.h>

#include <algorithm>

#include "library/core/signals.h"
#include "library/trace/debug_channel.h"
#include "server/core/tasks.h"
#include "server/objects/lookup.h"
#include "web_pending.h"
#include "web_server.h"
#include "web_state.h"

namespace qe {

std::vector<WebClient>& web_clients() {
  static std::vector<WebClient> clients;
  return clients;
}

int& current_connection() {
  static int fd = -1;
  return fd;
}

WebClient* find_web_client(int fd) {
  for (WebClient& c : web_clients())
    if (c.fd == fd) return &c;
  return nullptr;
}

WebClient& append_web_client(int fd, uint32_t peer_address) {
  WebClient c;
  c.fd = fd;
  c.peer = peer_text(peer_address);
  c.address = peer_address;
  c.last_activity = c.last_heard = qe_get_ticks();
  web_clients().push_back(std::move(c));
  return web_clients().back();
}

bool drop_web_client(int fd) {
  std::vector<WebClient>& clients = web_clients();
  if (clients.empty()) return false;
  Outbox unsent;
  uint32_t address = 0;
  auto gone = std::remove_if(clients.begin(), clients.end(), [&](WebClient& c) {
    if (c.fd != fd) return false;
    qe_dll_printf("WebSocket: connection closed from %s\n", c.peer.c_str());
    discard_pending_commands();
    unsent.add(c.output.bytes.data() + c.output.sent, c.output.waiting());
    address = c.address;
    return true;
  });
  bool removed = gone != clients.end();
  clients.erase(gone, clients.end());
  // A descriptor used again is a new browser: it is not welcomed for this one.
  std::vector<int>& welcome = browsers_to_welcome();
  welcome.erase(std::remove(welcome.begin(), welcome.end(), fd), welcome.end());
  if (fd >= 0 && fd == current_connection()) {
    linger_then_close(fd, std::move(unsent), address, false);
    current_connection() = -1;
  }
  if (clients.empty()) {
    clients.shrink_to_fit();
    web_state().clients_present = false;
    clear_state_flag(kFlagBrowserConnected);
  }
  return removed;
}

void httpd_close_client(int fd) {
  bool removed = drop_web_client(fd);
  // Only a session instance lives for its browser; a mirror browser that
  // leaves does not end the display it mirrored.
  if (removed && web_state().display_on && web_state().session_instance) server_shutdown();
}

void flush_web_clients() {
  std::vector<int> failed;
  for (WebClient& c : web_clients())
    if (c.output.waiting() && flush_outbox(c.fd, c.output) == Flushed::kFailed) failed.push_back(c.fd);
  for (int fd : failed) {
    current_connection() = fd;
    httpd_close_client(fd);
  }
  current_connection() = -1;
}

std::string ws_log_prefix() {
  const WebClient* c = find_web_client(current_connection());
  return c ? c->peer : std::string();
}

}  // namespace qe
