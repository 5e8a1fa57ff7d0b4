// Fuzz harness of QeLinkC's answer readers (-DQE_FUZZ=ON): byte 0 picks the
// command whose row reads the rest, byte 1 bit 0 the other byte order, the
// rest is the station's answer body (result first), into a client of QeLinkC's own area whose address slots point into
// its argument area. Chunk frames the readers wait for find the link closed.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_answers.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_tasks.h"
#include "server/core/api_area_server.h"
#include "server/objects/task_registration.h"

using namespace qe;
using namespace qe::link;

namespace {

int32_t client_slot() {
  static const int32_t slot = [] {
    setenv("QEDISPLAY", ("linkfz" + std::to_string(getpid())).c_str(), 1);
    std::vector<char*> argv{const_cast<char*>("QeLinkC")};
    linkc_create_api_area(int(argv.size()), argv.data());
    link_keep_running(true);
    link_log_capture(true);
    register_task("client", 0x7654, -1);
    for (int32_t i = 0; i < server_area().tasks(); ++i)
      if (server_area().entry(i)->pid == 0x7654) return i;
    return -1;
  }();
  return slot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 200000) return 0;
  const int32_t slot = client_slot();
  if (slot < 0) return 0;
  int fd[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0) return 0;
  ::close(fd[1]);
  linkc_setup(fd[0], nullptr);
  link_log_taken();
  const bool swap = (data[1] & 1) != 0;
  std::vector<uint8_t> frame(data + 2, data + size);
  linkc().swap = swap;
  linkc().in = FrameCursor{frame.data(), long(frame.size()), 0, swap};
  // Slots: small numbers and addresses spread over the argument area, its end included.
  char* area = server_area().arguments(slot);
  const long d = server_area().data_size();
  intptr_t slots[14];
  for (int k = 0; k < 14; ++k) slots[k] = k % 3 == 2 ? k : server_area().pseudo(area + (d - 4) * k / 13);
  const int32_t result = int32_t(linkc().in.get_u32());
  linkc_read_answer(data[0], slot, slots, result);
  ::close(fd[0]);
  return 0;
}
