// Fuzz harness of the display link's frame readers (-DQE_FUZZ=ON): byte 0
// picks the end (bit 0: the station) and the other byte order (bit 1); the
// rest arrives on the link, then the peer closes. Seeds: the frames of
// tests/link/frames_exchange_test.cpp.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "link/frames/link_log.h"
#include "link/objectserver/linkc_frames.h"
#include "link/station/links_frames.h"

using namespace qe::link;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 60000) return 0;
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  link_keep_running(true);
  if (::send(sv[1], data + 1, size - 1, MSG_NOSIGNAL) != ssize_t(size - 1)) return 0;
  ::close(sv[1]);
  const bool station = data[0] & 1;
  char16_t wide[16];
  char narrow[16];
  int32_t task = 0;
  if (station) {
    links().swap = data[0] & 2;
    links_setup(sv[0], sv[0], nullptr);
    while (!links().shutting_down && links_next_command(&task, 1) != -2) {
      links_get_text16(wide, 16);
      links_get_text8_wide(wide, 16);
      links_get_text8(narrow, 16);
      links_peek_u32();
      links_get_u16();
    }
  } else {
    linkc().swap = data[0] & 2;
    linkc_setup(sv[0], nullptr);
    while (!linkc().ending) {
      linkc_next_item(&task, 1);
      link_get_u16();
      link_get_bytes(narrow, 16);
    }
  }
  ::close(sv[0]);
  return 0;
}
