// The station's TCP connection to QeLinkC: address, socket, a non-blocking
// connect with its retries, and the switch back to a blocking link.
#include "link/station/links_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "library/connection/connect.h"
#include "library/core/signals.h"
#include "library/files/files.h"
#include "library/trace/trace.h"
#include "link/station/links_connect.h"
#include "link/station/links_frames.h"
#include "link/station/links_options.h"
#include "link/station/links_station.h"
#include "link/station/links_status.h"

namespace qe::link {
namespace {

constexpr int kStateTerminate = -5, kStateAgain = -4, kStateCancel = -3, kStateSuccess = -2;
constexpr int kRefusedRetries = 20;
constexpr uint32_t kAskUserAfterMs = 2000;
constexpr uint32_t kSessionPortRetryMs = 2000;
constexpr long kTcpChunk = 50000;

bool in_progress(int e) { return e == EINPROGRESS || e == EALREADY || e == EAGAIN; }

bool retryable(int e) {
  return e == ENETDOWN || e == ENETUNREACH || e == ETIMEDOUT || e == ECONNREFUSED || e == EHOSTDOWN ||
         e == EHOSTUNREACH;
}

std::string state_text(int state) {
  switch (state) {
    case kStateTerminate: return "CONNECT_TERMINATE";
    case kStateAgain: return "CONNECT_AGAIN";
    case kStateCancel: return "CONNECT_CANCEL";
    case kStateSuccess: return "CONNECT_SUCCESS";
    default: return state <= 0 ? std::to_string(state) : std::strerror(state);
  }
}

// The dotted address, else the first IPv4 address the name resolves to;
// else the resolver's error code.
int resolve(const std::string& host, in_addr* out) {
  if (::inet_pton(AF_INET, host.c_str(), out) == 1) return 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int r = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (r != 0 || !found) return r != 0 ? r : EAI_NONAME;
  *out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return 0;
}

// The host's address into the station's entry, under the host's name.
bool take_address(const std::string& host, in_addr* address) {
  LinksStation& st = links_station();
  if (const int r = resolve(host, address); r != 0) {
    links_report_error("gethostbyname", r == EAI_SYSTEM ? errno : r, r == EAI_SYSTEM ? nullptr : ::gai_strerror(r));
    links_show_status(kTextNotFound, host.c_str());
    st.status_shown = true;
    return false;
  }
  links_connect().connection_name = host;
  links_set_connection_name(host);
  std::memcpy(st.address, address, 4);
  std::memcpy(links_own_bytes() + kEntryAddress, address, 4);
  return true;
}

long service_port() {
  const LinksOptions& o = links_options();
  if (o.port > 0) return o.port;
  if (const servent* s = ::getservbyname("varnok", "tcp")) return ntohs(uint16_t(s->s_port));
  return link_port();
}

void close_socket(int& s) {
  if (s == -1) return;
  LinksStation& st = links_station();
  if (st.path_id != -1) _qe_path_free(-1, s);
  st.path_id = -1;
  ::close(s);
  s = -1;
}

void set_blocking(int s, bool blocking) {
  const int flags = ::fcntl(s, F_GETFL);
  if (flags == -1 || ::fcntl(s, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == -1) {
    if (!blocking) links_report_error("ioctlsocket(FIONBIO)", errno);
  }
}

void tune(int s, bool report) {
  const int on = 1;
  if (::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0 && report)
    links_report_error("setsockopt(TCP_NODELAY)", errno);
  if (::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 && report)
    links_report_error("setsockopt(SO_KEEPALIVE)", errno);
}

// A new socket for the host; -1 after reporting the failure.
int open_socket(const std::string& host, bool first) {
  const LinksOptions& o = links_options();
  LinksStation& st = links_station();
  // Drawn only by a status text or a progress step 1,500 ms after the start:
  // an attempt that succeeds sooner never shows it.
  if (!o.nologo && !o.nomsg && !o.monitor && !links_status().prepared) links_prepare_status_window("");
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s == -1) {
    links_report_error("socket", errno);
    return -1;
  }
  std::u16string wide(host.begin(), host.end());
  st.path_id = _qe_path_add(reinterpret_cast<const qe_wchar*>(wide.c_str()), -1, s);
  links_set_task_text("connecting socket");
  tune(s, first);
  set_blocking(s, false);
  links_show_status(kTextConnecting);
  return s;
}

enum class Pending { kConnected, kError, kQuiet };

// Asks the socket until the connect completes; `error` gets its error.
Pending await_connect(int s, const sockaddr_in& to, int* error) {
  const LinksOptions& o = links_options();
  LinksStation& st = links_station();
  for (;;) {
    const int state = GetSocketState(s);
    if (state == kStateSuccess) return Pending::kConnected;
    if (state == kStateCancel) return Pending::kQuiet;
    if (state == kStateTerminate) {
      *error = EIO;
      return Pending::kError;
    }
    if (state > 0) {
      *error = state;
      return Pending::kError;
    }
    const uint32_t age = qe_get_ticks() - st.attempt_ms;
    if (age >= kAskUserAfterMs && links_poll_user() == -2) return Pending::kQuiet;
    // The Windows stack would time out on its own; this one too, but later.
    if (o.limit_ms > 0 && age > uint32_t(o.limit_ms)) {
      *error = ETIMEDOUT;
      return Pending::kError;
    }
    links_progress_step(1);
    qe_write_protoA("\fconnect(%d,0x%x,&d)", s, unsigned(to.sin_addr.s_addr));
    tsleep(2);  // paces the asks; signal 2 is served meanwhile
  }
}

}  // namespace

int GetSocketState(int s) {
  qe_write_protoA("\fGetSocketState()");
  pollfd p{s, POLLOUT, 0};
  int result = 0;
  const int ready = ::poll(&p, 1, 0);
  int socket_error = 0;
  socklen_t len = sizeof socket_error;
  if (ready < 0) {
    links_report_error("select", errno);
    result = kStateTerminate;
  } else if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &socket_error, &len) != 0) {
    links_report_error("getsockopt(SO_ERROR)", errno);
    result = kStateTerminate;
  } else {
    qe_write_protoA("getsockopt(%d,SOL_SOCKET,SO_ERROR,&socket_error,4); socket_error=%ld", s, long(socket_error));
    if (socket_error != 0)
      result = socket_error;
    else if (ready > 0 && (p.revents & POLLOUT))
      result = kStateSuccess;
  }
  qe_write_protoA("\x9dGetSocketState() = %s", state_text(result).c_str());
  return result;
}

TcpResult links_connect_tcp(const std::string& host, long session_port) {
  const LinksOptions& o = links_options();
  LinksStation& st = links_station();
  links_progress_step(0);
  links_log("Connection type: TCP/IP");
  links_log("IP-address or name: %s", host.c_str());
  links().chunk = kTcpChunk;
  const uint32_t began = qe_get_ticks();
  bool first = true, first_other = true;
  int refused_retries = 0;
  int s = -1;
  for (;;) {
    links_progress_step(1);
    in_addr address{};
    if (!take_address(host, &address)) return TcpResult::kEnd;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = address;
    const long port = session_port > 0 ? session_port : service_port();
    to.sin_port = htons(uint16_t(port));
    if (s == -1 && (s = open_socket(host, first)) == -1) return TcpResult::kEnd;
    if (o.port <= 0 && session_port <= 0) {
      const uint8_t* a = st.address;
      links_log("Try to connect to %d.%d.%d.%d via port %ld", a[0], a[1], a[2], a[3], port);
    }
    qe_write_protoA("\fconnect(%d,0x%x,&d)", s, unsigned(address.s_addr));
    st.attempt_ms = qe_get_ticks();
    int error = 0;
    Pending outcome = Pending::kConnected;
    const bool session_retry = session_port > 0 && qe_get_ticks() - began < kSessionPortRetryMs;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
      error = errno;
      // A refusal the Linux stack reports at once is what an asked socket reports.
      if (in_progress(error)) {
        outcome = await_connect(s, to, &error);
      } else if (error == ECONNREFUSED) {
        outcome = Pending::kError;
      } else {
        close_socket(s);
        if (retryable(error) && (o.limit_ms == 0 || session_retry)) continue;
        if (first_other) links_report_error("connect2", error);
        first_other = false;
        if (o.limit_ms != 0) return TcpResult::kEnd;
        tsleep(13);
        continue;
      }
    }
    if (outcome == Pending::kQuiet) {
      close_socket(s);
      st.quiet_end = true;
      return TcpResult::kEnd;
    }
    if (outcome == Pending::kConnected) {
      qe_write_protoA("\x9dreturn = %ld", 0L);
      set_blocking(s, true);
      st.socket = s;
      links_setup(s, s, nullptr);
      links_log("connect() successful");
      return TcpResult::kConnected;
    }
    if (first) links_report_error("connect", error);
    first = false;
    close_socket(s);
    if (o.port > 0 && error == ECONNREFUSED && refused_retries < kRefusedRetries) {
      ++refused_retries;
      tsleep(10);
    } else if (retryable(error) && (o.limit_ms == 0 || session_retry)) {
      for (int i = 0; i < 10; ++i) links_progress_step(1);
    } else {
      return TcpResult::kEnd;
    }
    links_log("\x9dTry to connect again");
  }
}

}  // namespace qe::link
