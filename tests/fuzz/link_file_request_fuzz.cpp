// Fuzz harness of QeLinkC's file service (-DQE_FUZZ=ON): byte 0 picks one of
// the requests that only read or answer (bit 7: the other byte order), the
// rest is the request's record. Requests that would change files or start
// programs are left out: a fuzzer must not write where its paths point.
// Seeds: the records of tests/link/objectserver/linkc_remote_files_test.cpp.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/frames/link_log.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_remote_files.h"
#include "link/objectserver/linkc_session.h"
#include "link/objectserver/linkc_tasks.h"

using namespace qe::link;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int32_t kCommands[] = {198, 212, 215, 228, 229, 242, 243, 246, 247, 248, 249, 254, 255};
  if (size < 1 || size > 60000) return 0;
  // Replies carry their data in pieces of the area's argument size.
  static const bool area = [] {
    ::setenv("QEDISPLAY", ("fuzzrf" + std::to_string(::getpid())).c_str(), 1);
    char name[] = "QeLinkC";
    char* argv[] = {name, nullptr};
    linkc_create_api_area(1, argv);
    return true;
  }();
  (void)area;
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  ::fcntl(sv[1], F_SETFL, O_NONBLOCK);
  link_keep_running(true);
  linkc().ending = false;
  linkc_setup(sv[0], nullptr);
  linkc_session().started = true;
  std::vector<uint8_t> record(data + 1, data + size);
  record.push_back(0);
  linkc().in = FrameCursor{record.data(), long(size - 1), 0, (data[0] & 0x80) != 0};
  linkc_station_request(kCommands[(data[0] & 0x7f) % (sizeof kCommands / sizeof kCommands[0])]);
  char sink[65536];
  while (::read(sv[1], sink, sizeof sink) > 0) {}
  linkc_setup(-1, nullptr);
  ::close(sv[0]);
  ::close(sv[1]);
  return 0;
}
