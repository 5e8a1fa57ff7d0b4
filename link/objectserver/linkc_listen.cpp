// QeLinkC's listening socket and the accept loop of the listener and of a
// port session.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "library/core/programs.h"
#include "library/trace/trace.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_program.h"
#include "link/objectserver/linkc_session.h"
#include "link/objectserver/linkc_tasks.h"

namespace qe::link {
namespace {

constexpr int kBacklog = 5;
constexpr long kRequestBytes = 4000;
constexpr int kPortTries = 100;

long listen_port() {
  const LinkcProgram& p = linkc_program();
  if (p.port != -1) return p.port;
  if (const servent* s = ::getservbyname("varnok", "tcp")) return ntohs(uint16_t(s->s_port));
  return kDefaultListenPort;
}

void set_option(int fd, int level, int name, const char* failure) {
  const int one = 1;
  if (::setsockopt(fd, level, name, &one, sizeof one) != 0 && failure) linkc_socket_error(failure, errno);
}

// Whether a session could listen on the port now.
bool bindable(long port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  set_option(fd, SOL_SOCKET, SO_REUSEADDR, nullptr);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// The peer's port read with its bytes exchanged, as the station suggests it;
// one a user cannot listen on gives the next counted port.
long session_port(const sockaddr_in& peer) {
  LinkcProgram& p = linkc_program();
  const long suggested = peer.sin_port;  // the network-order bytes read as a little-endian number
  if (suggested == 0) linkc_log("no suggestion for a new port");
  if (suggested >= 1024 && bindable(suggested)) return suggested;
  for (int k = 0; k < kPortTries; ++k) {
    p.last_port = p.last_port >= 65535 ? 29126 : p.last_port + 1;
    if (bindable(p.last_port)) break;
  }
  return p.last_port;
}

void take_peer(const sockaddr_in& peer) {
  LinkcProgram& p = linkc_program();
  const auto* b = reinterpret_cast<const uint8_t*>(&peer.sin_addr.s_addr);
  std::copy(b, b + 4, p.peer_bytes);
  char text[20];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  p.peer = text;
}

// The session buffers: the output frame grows with the largest transfer.
void prepare_link(int socket) {
  const long largest = linkc().largest_transfer;
  long c = largest > 10000 ? largest + 10000 : 11000;
  c = std::max(c, 2 * kRequestBytes + 1000);
  linkc_setup(socket, nullptr, c + 512, kRequestBytes + 1000);
  linkc().largest_transfer = kLinkcMaxSlice;
}

}  // namespace

int linkc_listen() {
  qe_write_protoA("socket(AF_INET,SOCK_STREAM,0)");
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    linkc_socket_error("socket() failed", errno);
    return -1;
  }
  const long port = listen_port();
  set_option(fd, SOL_SOCKET, SO_REUSEADDR, nullptr);
  qe_write_protoA("bind(%ld,sockaddr={addr=INADDR_ANY,family=AF_INET,port=%ld},%ld)", long(fd), port, 16L);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    linkc_socket_error("bind() failed", errno);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    return -1;
  }
  set_option(fd, SOL_SOCKET, SO_REUSEADDR, nullptr);
  set_option(fd, IPPROTO_TCP, TCP_NODELAY, "setsockopt(TCP_NODELAY)");
  set_option(fd, SOL_SOCKET, SO_KEEPALIVE, "setsockopt(SO_KEEPALIVE)");
  qe_write_protoA("listen(%ld,5)", long(fd));
  if (::listen(fd, kBacklog) != 0) {
    linkc_socket_error("listen() failed", errno);
    ::close(fd);
    return -1;
  }
  std::printf("%s: Listening on port \"%d\"\n", "QeLinkC", int(port));
  return fd;
}

int linkc_accept_loop(int listen_socket) {
  LinkcProgram& p = linkc_program();
  for (;;) {
    reap_started_programs();
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    qe_write_protoA("accept(%ld,0x%x,%ld)", long(listen_socket), 0u, long(length));
    const int s = ::accept4(listen_socket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (s < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      linkc_socket_error("accept() failed", errno);
      std::exit(1);
    }
    if (peer.sin_port == 0) {
      length = sizeof peer;
      if (::getpeername(s, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        linkc_socket_error("getpeername() failed", errno);
    }
    qe_write_protoA("accept() = %ld, port=%ld", long(s), long(ntohs(peer.sin_port)));
    const long port = linkc_settings().role == LinkcRole::kListener ? session_port(peer) : 0;
    take_peer(peer);
    prepare_link(s);
    if (linkc_read_connect_request(s, &p.request, p.peer.c_str()) < 0) {
      linkc_log("port attacked from \"%s\"", p.peer.c_str());
      ::close(s);
      continue;
    }
    if (linkc_after_request(s, uint32_t(port))) return s;
    ::close(s);
  }
}

}  // namespace qe::link
