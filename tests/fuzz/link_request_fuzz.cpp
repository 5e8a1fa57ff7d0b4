// Fuzz harness of the readers that open a display link (-DQE_FUZZ=ON): byte 0
// picks QeLinkC's connection-request reader (bit 0 clear; bit 1: the listener)
// or the station's answer reader (bit 0 set; bit 1: "-port=" given); the
// rest arrives on the link, then the peer closes. Seeds: the requests and
// answers of tests/link/objectserver/linkc_connect_test.cpp and
// tests/link/station/links_connect_test.cpp.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "link/frames/link_log.h"
#include "link/objectserver/linkc_connect.h"
#include "link/objectserver/linkc_frames.h"
#include "link/station/links_connect.h"
#include "link/station/links_frames.h"

using namespace qe::link;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 60000) return 0;
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  link_keep_running(true);
  if (::send(sv[1], data + 1, size - 1, MSG_NOSIGNAL) != ssize_t(size - 1)) return 0;
  ::shutdown(sv[1], SHUT_WR);
  if (data[0] & 1) {
    links().shutting_down = false;
    links().swap = false;
    links_setup(sv[0], sv[0], nullptr);
    links_connect() = LinksConnect{};
    links_connect().port_given = data[0] & 2;
    links_read_reply();
    // The reader closes the link itself when it gives up or reconnects.
    if (links().recv_socket == -1) sv[0] = -1;
    links_setup(-1, -1, nullptr);
  } else {
    linkc().ending = false;
    linkc_settings() = LinkcSettings{};
    linkc_settings().role = data[0] & 2 ? LinkcRole::kListener : LinkcRole::kPortSession;
    linkc_settings().hosts_table_used = false;
    linkc_setup(sv[0], nullptr);
    ConnectRequest request;
    linkc_read_connect_request(sv[0], &request, "10.0.0.7");
  }
  if (sv[0] >= 0) ::close(sv[0]);
  ::close(sv[1]);
  return 0;
}
