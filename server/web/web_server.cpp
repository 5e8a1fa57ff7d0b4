#include "web_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "http.h"
#include "library/core/signals.h"
#include "library/trace/debug_channel.h"
#include "server/core/main_loop.h"
#include "server/core/server.h"
#include "server/objects/lookup.h"
#include "server/forms/new_design.h"
#include "server/objects/language_tables.h"
#include "web_commands.h"
#include "web_display.h"
#include "web_pending.h"
#include "web_clients.h"
#include "web_output.h"
#include "web_state.h"
#include "web_sessions.h"
#include "websocket.h"
#include "white_list.h"

namespace qe {
namespace {

constexpr int kFlagAddingToDisplay = 280;
constexpr int kFlagBrowserJoined = 236;
// Connections taken from the kernel's queue in one pass, at most.
constexpr int kAcceptsPerPass = 256;
// The close of a browser that sent nothing for the idle bound: status 1001.
constexpr uint8_t kStatusGoingAway[] = {0x03, 0xE9};

// A connection whose request has not come in whole yet.
struct Pending {
  int fd = -1;
  uint32_t peer = 0;
  uint32_t since = 0;
  std::string request;
};

struct Listener {
  int fd = -1;
  int port = 0;
  std::vector<Pending> pending;
  int deferred = -1;  // a mirror browser held back for a slot
  uint32_t deferred_peer = 0;
  uint32_t deferred_since = 0;
};

Listener& listener() {
  static Listener l;
  return l;
}

void proto(const std::string& line) { write_server_proto(0, line.c_str()); }

size_t connections() {
  const Listener& l = listener();
  return web_clients().size() + l.pending.size() + (l.deferred >= 0 ? 1 : 0) + lingering_connections().size();
}

// Connections of `address` not yet proven a browser: requests not yet whole,
// answers still going out, WebSockets that have sent no frame yet.
int unproven(uint32_t address) {
  const Listener& l = listener();
  int n = l.deferred >= 0 && l.deferred_peer == address ? 1 : 0;
  for (const Pending& p : l.pending) n += p.peer == address;
  for (const Lingering& c : lingering_connections()) n += c.answer && c.address == address;
  for (const WebClient& c : web_clients()) n += !c.heard && c.address == address;
  return n;
}

uint32_t address_of(const sockaddr_in& a) { return a.sin_addr.s_addr; }

void accept_new() {
  Listener& l = listener();
  if (l.fd < 0) return;
  for (int n = 0; n < kAcceptsPerPass; ++n) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    int fd = accept4(l.fd, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    // One address cannot fill the table with connections that do nothing.
    if (connections() >= kMaxWebConnections || unproven(address_of(a)) >= web_state().unproven_per_address) {
      close(fd);
      continue;
    }
    l.pending.push_back(Pending{fd, address_of(a), qe_get_ticks(), {}});
  }
}

// A mirror browser may not need a login that nothing checks yet.
bool mirror_needs_login() {
  std::string text;
  int fd = load_white_list(text);
  if (fd < 0) return false;
  uint32_t flags = 0;
  std::optional<WhiteListEntry> e = parse_white_list(text, std::nullopt, nullptr, flags);
  close_and_free(fd, text);
  return e && (!e->user.empty() || !e->password.empty());
}

// A handshaken WebSocket: a session, a mirror browser, or one held back.
void websocket_opened(int fd, uint32_t peer) {
  WebState& w = web_state();
  Listener& l = listener();
  if (w.requested_program) {
    if (w.session_instance)
      httpd_add_client(fd, kWebProgramRefused);
    else
      httpd_start_session(fd);
    w.requested_program.reset();
    return;
  }
  std::vector<WebClient>& clients = web_clients();
  bool full = !clients.empty() && static_cast<int64_t>(clients.size()) == w.display_slots;
  std::string text = peer_text(peer);
  bool same_address = std::any_of(clients.begin(), clients.end(), [&](const WebClient& c) { return c.peer == text; });
  if (full && same_address && l.deferred < 0) {
    l.deferred = fd;
    l.deferred_peer = peer;
    l.deferred_since = qe_get_ticks();
    return;
  }
  httpd_add_client(fd, kWebMirror);
}

// Collects a pending connection's request; handshakes it once it is whole.
void serve_pending(size_t index) {
  Listener& l = listener();
  Pending& p = l.pending[index];
  char buf[4096];
  bool closed = false;
  for (;;) {
    ssize_t n = recv(p.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      p.request.append(buf, static_cast<size_t>(n));
      if (p.request.size() > kMaxRequestBytes) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    break;
  }
  bool whole = p.request.find("\r\n\r\n") != std::string::npos || p.request.find("\n\n") != std::string::npos;
  if (!whole && !closed && p.request.size() <= kMaxRequestBytes) return;
  Pending taken = std::move(p);
  l.pending.erase(l.pending.begin() + static_cast<long>(index));
  if (!whole || taken.request.size() > kMaxRequestBytes) {
    close(taken.fd);
    return;
  }
  web_state().peer_address = taken.peer;
  Outbox answer;
  if (httpd_answer_request(taken.fd, taken.request, &answer.bytes) != kHandshakeWebSocket) {
    // A file goes out as the browser takes it; the server does not wait for it.
    linger_then_close(taken.fd, std::move(answer), taken.peer, true);
    return;
  }
  // The upgrade's answer is short and the connection has written nothing yet:
  // it goes out whole at once, before any frame or a session's hand-over.
  if (flush_outbox(taken.fd, answer) != Flushed::kAll) {
    close_connection(taken.fd);
    return;
  }
  websocket_opened(taken.fd, taken.peer);
}

// Frames the browsers may still send in this service of the web display: a
// client's request waits at most for so many.
int& frame_budget() {
  static int budget = INT_MAX;
  return budget;
}

void read_client(int fd) {
  current_connection() = fd;
  for (int n = 0; n < kFramesPerPass && frame_budget() > 0 && find_web_client(fd); ++n) {
    if (!ws_frame_buffered() && httpd_socket_readable() != 1) break;
    int opcode = 0;
    std::optional<std::string> payload = ws_read_frame(opcode);
    if (opcode == kWsGone || opcode == kWsIncomplete) break;
    --frame_budget();
    if (payload) {
      if (WebClient* c = find_web_client(fd)) c->last_activity = qe_get_ticks();
      httpd_command(payload->c_str());
    } else if (opcode == kWsClose) {
      if (current_connection() == fd) httpd_close_client(fd);
      break;
    }
  }
  current_connection() = -1;
}

void expire(uint32_t now) {
  Listener& l = listener();
  for (size_t i = 0; i < l.pending.size();) {
    if (ticks_since(now, l.pending[i].since) > kRequestMs) {
      close(l.pending[i].fd);
      l.pending.erase(l.pending.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  std::vector<int> fds;
  for (const WebClient& c : web_clients()) fds.push_back(c.fd);
  for (int fd : fds) {
    current_connection() = fd;
    ws_check_incomplete_frame(now);
  }
  current_connection() = -1;
}

// A browser that has sent nothing, not even an acknowledgement, for the idle
// bound is gone or was never one. One whose frames wait to be read (`ready`)
// is not idle.
void drop_idle_clients(uint32_t now, const std::vector<int>& ready) {
  std::vector<int> idle;
  for (const WebClient& c : web_clients())
    if (ticks_since(now, c.last_heard) > web_state().idle_ms && std::count(ready.begin(), ready.end(), c.fd) == 0)
      idle.push_back(c.fd);
  for (int fd : idle) {
    if (!find_web_client(fd)) continue;
    current_connection() = fd;
    qe_dll_printf("WebSocket: %s sent nothing, connection closed\n", ws_log_prefix().c_str());
    ws_send_frame(kWsClose, kStatusGoingAway, sizeof kStatusGoingAway);
    if (current_connection() == fd) httpd_close_client(fd);
  }
  current_connection() = -1;
}

void ping_silent_clients(uint32_t now) {
  int pings = 0;
  for (WebClient& c : web_clients()) {
    if (ticks_since(now, c.last_activity) > kPingMs) {
      c.last_activity = now;
      ++pings;
    }
  }
  while (pings-- > 0) httpd_msg(0, 41, 0);
}

const char* option_value(int argc, char** argv, const char* prefix) {
  size_t n = std::strlen(prefix);
  for (int i = 1; i < argc && std::strcmp(argv[i], "-e") != 0; ++i)
    if (std::strncmp(argv[i], prefix, n) == 0) return argv[i] + n;
  return nullptr;
}

uint32_t peer_of(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return 0;
  return address_of(a);
}

}  // namespace

bool httpd_listen(const std::string& where) {
  Listener& l = listener();
  std::string address = "127.0.0.1", port = where;
  if (size_t colon = where.rfind(':'); colon != std::string::npos) {
    address = where.substr(0, colon);
    port = where.substr(colon + 1);
  }
  char* end = nullptr;
  long p = std::strtol(port.c_str(), &end, 10);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(p));
  if (port.empty() || *end || p < 0 || p > 65535 || inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
    qe_dll_printf("Sarvint9: -httpd=%s: an address and port are expected\n", where.c_str());
    return false;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  socklen_t len = sizeof a;
  // A long queue: connections that are closed at once must not crowd others
  // out of the kernel's queue, where the kernel would drop them meanwhile.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, SOMAXCONN) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    qe_dll_printf("Sarvint9: can't listen on %s, %s\n", where.c_str(), std::strerror(errno));
    if (fd >= 0) close(fd);
    return false;
  }
  l.fd = fd;
  l.port = ntohs(a.sin_port);
  web_state().display_on = true;
  qe_dll_printf("WebSocket: listening on %s:%d\n", address.c_str(), l.port);
  return true;
}

int httpd_port() { return listener().port; }

void httpd_close_listener() {
  Listener& l = listener();
  for (const Pending& p : l.pending) close(p.fd);
  if (l.deferred >= 0) close(l.deferred);
  if (l.fd >= 0) close(l.fd);
  close_lingering();
  l = Listener{};
}

void start_web_display(int argc, char** argv) {
  if (const char* where = option_value(argc, argv, "-httpd=")) httpd_listen(where);
  main_loop_hooks().web_display = httpd_main_loop_pass;
  bool session = false;
  for (int i = 1; i < argc && std::strcmp(argv[i], "-e") != 0; ++i)
    if (std::strcmp(argv[i], "-httpdcmd") == 0) session = true;
  if (!session) return;
  // The listening server handed this browser over as descriptor 0, its
  // handshake answered.
  WebState& w = web_state();
  w.display_on = true;
  w.session_instance = true;
  w.peer_address = peer_of(0);
  // The connection moves off descriptor 0, so that the programs this instance
  // starts do not hold the browser's connection open.
  int fd = fcntl(0, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) fd = 0;
  if (fd != 0) {
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, 0);
      close(null);
    }
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  httpd_add_client(fd, kWebMirror);
}

int httpd_socket_readable() {
  int fd = current_connection();
  if (fd < 0) return -1;
  pollfd p{fd, POLLIN, 0};
  int r = poll(&p, 1, 0);
  if (r < 0 && errno != EINTR)
    qe_dll_printf("select(%d) failed, errno=%d, \"%s\"\n", fd, errno, std::strerror(errno));
  return r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) ? 1 : -1;
}

int httpd_poll() {
  Listener& l = listener();
  WebState& w = web_state();
  uint32_t now = qe_get_ticks();
  if (l.deferred >= 0 && (static_cast<int64_t>(web_clients().size()) < w.display_slots || ticks_since(now, l.deferred_since) > kDeferredMs)) {
    int fd = l.deferred;
    l.deferred = -1;
    w.peer_address = l.deferred_peer;
    httpd_add_client(fd, kWebMirror);
  }
  if (!w.display_on) return 0;
  accept_new();
  expire(now);
  serve_lingering(now, w.idle_ms);
  flush_web_clients();
  ping_silent_clients(now);

  std::vector<pollfd> set;
  for (const WebClient& c : web_clients()) set.push_back(pollfd{c.fd, POLLIN, 0});
  size_t first_pending = set.size();
  for (const Pending& p : l.pending) set.push_back(pollfd{p.fd, POLLIN, 0});
  bool buffered = false;
  for (const WebClient& c : web_clients()) {
    current_connection() = c.fd;
    buffered = buffered || ws_frame_buffered();
  }
  current_connection() = -1;
  int r = set.empty() ? 0 : poll(set.data(), set.size(), 0);
  if (r < 0) {
    if (errno != EINTR) qe_dll_printf("select() failed, \"%s\"\n", std::strerror(errno));
    return 0;
  }
  if (r == 0 && !buffered) {
    drop_idle_clients(now, {});
    return 0;
  }

  std::vector<int> ready_clients, ready_pending;
  for (size_t i = 0; i < set.size(); ++i) {
    bool readable = set[i].revents != 0;
    if (i < first_pending) {
      current_connection() = set[i].fd;
      if (readable || ws_frame_buffered()) ready_clients.push_back(set[i].fd);
      current_connection() = -1;
    } else if (readable) {
      ready_pending.push_back(set[i].fd);
    }
  }
  // Each pass starts with another browser: a budget spent early falls on each in turn.
  static size_t first_reader = 0;
  if (!ready_clients.empty())
    std::rotate(ready_clients.begin(), ready_clients.begin() + static_cast<long>(first_reader++ % ready_clients.size()),
                ready_clients.end());
  for (int fd : ready_clients)
    if (find_web_client(fd)) read_client(fd);
  // After the reading: what came in while the server was busy elsewhere counts.
  drop_idle_clients(now, ready_clients);
  for (int fd : ready_pending) {
    auto it = std::find_if(l.pending.begin(), l.pending.end(), [&](const Pending& p) { return p.fd == fd; });
    if (it != l.pending.end()) serve_pending(static_cast<size_t>(it - l.pending.begin()));
  }
  return 1;
}

void httpd_add_client(int fd, int kind) {
  WebState& w = web_state();
  int saved = state_flag(kFlagAddingToDisplay, 1);
  int64_t before = static_cast<int64_t>(web_clients().size());
  WebClient& c = append_web_client(fd, w.peer_address);
  const std::string peer = c.peer;
  current_connection() = fd;
  w.clients_present = w.adding_client = w.client_init = true;
  set_state_flag(kFlagBrowserConnected);
  int one = 1;
  if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) qe_dll_printf("setsockopt(TCP_NODELAY) failed\n");
  qe_dll_printf("WebSocket: connection request from %s\n", peer.c_str());
  proto("WebSocket: connection request from " + peer);

  // Start-page entries let mirror browsers past the slots only while the
  // mirror display is on at all.
  bool room = before < w.display_slots || (w.start_page_entries != 0 && w.display_slots > 0);
  bool login = kind == kWebMirror && !w.session_instance && mirror_needs_login();
  bool accepted = kind == kWebMirror && (w.session_instance || (room && !login));
  int32_t event = 47;
  if (accepted) {
    // Ready once the whole display has gone to it alone.
    browsers_to_welcome().push_back(fd);
    set_state_flag(kFlagBrowserJoined);
  } else {
    qe_dll_printf("WebSocket: Access denied!\n");
    proto("\x0c" "HttpdAccessDenied(" + peer + ")");
    // Only a full table means "too many users"; a login refuses the display itself.
    event = kind == kWebProgramRefused || login || w.display_slots < 1 ? 44 : 43;
  }
  httpd_msg(0, event, 0);
  w.adding_client = w.client_init = false;
  state_flag(kFlagAddingToDisplay, saved ? 1 : 0);
  // A refused browser keeps no place in the table: it leaves once its EXIT is out.
  if (!accepted && current_connection() == fd) drop_web_client(fd);
  current_connection() = -1;
}

void httpd_serve_between_commands() {
  if (!web_state().display_on) return;
  errno = 0;
  frame_budget() = kFramesPerService;
  for (int i = 0; i < kPassesPerCommand && frame_budget() > 0 && httpd_poll() == 1; ++i) {
  }
  frame_budget() = INT_MAX;
  httpd_throttle(0);
}

void httpd_main_loop_pass() {
  if (!web_state().display_on && listener().deferred < 0) return;
  // A browser greeted in the last pass with no API command since.
  welcome_new_browsers();
  frame_budget() = kFramesPerService;
  httpd_poll();
  frame_budget() = INT_MAX;
}

std::vector<int>& browsers_to_welcome() {
  static std::vector<int> fds;
  return fds;
}

void welcome_new_browsers() {
  if (!test_state_flag(kFlagBrowserJoined)) return;
  clear_state_flag(kFlagBrowserJoined);
  std::vector<int> fds;
  fds.swap(browsers_to_welcome());
  if (fds.empty()) {
    // A program's first design request marked the start, no greeting: the
    // redraw for all ends the marks, or the next request would not mark again.
    proto("\x0c" "HttpdInit()");
    (void)new_design(static_cast<const char*>(nullptr));
    proto("\x9d" "HttpdInit() done");
    return;
  }
  WebState& w = web_state();
  for (int fd : fds) {
    if (!find_web_client(fd)) continue;
    proto("\x0c" "HttpdInit()");
    current_connection() = fd;
    w.client_init = true;
    // The new browser has no object's place: parts go whole until it has.
    forget_placed_objects();
    const int saved = state_flag(kFlagBrowserRedraw, 1);
    (void)new_design(static_cast<const char*>(nullptr));
    state_flag(kFlagBrowserRedraw, saved);
    w.client_init = false;
    if (WebClient* c = find_web_client(fd)) c->ready = 1;
    current_connection() = -1;
    proto("\x9d" "HttpdInit() done");
  }
}

}  // namespace qe
