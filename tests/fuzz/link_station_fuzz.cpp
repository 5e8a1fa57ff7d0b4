// Fuzz harness of the station's dispatcher and bulk receiver (-DQE_FUZZ=ON;
// the regular build replays crafted inputs through it in
// tests/link/station/links_station_inputs_test.cpp): byte 0 picks the byte
// order and whether the rest is one frame body of records for the dispatcher
// (its first word the command) or chunk frames for the bulk receiver, whose
// kind byte 1 picks. No server: the library's calls fail as for a lost one,
// the link ends where the input does, and the records' readers must stay in
// bounds.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <vector>

#include "link/frames/link_log.h"
#include "link/station/links_bulk.h"
#include "link/station/links_dispatch.h"
#include "link/station/links_frames.h"
#include "link/station/links_station.h"

using namespace qe::link;

namespace {

void dispatch_all(const uint8_t* data, size_t size) {
  LinksLink& l = links();
  std::memcpy(l.receive.data(), data, size);
  l.in = FrameCursor{l.receive.data(), long(size), 0, l.swap};
  while (l.in.left() >= 4 && !l.shutting_down) {
    const int32_t command = int32_t(l.in.get_u32() & 0xff);
    links_dispatch_request(command, 1, 1);
  }
}

void receive_bulk(int peer, const uint8_t* data, size_t size) {
  // The input as frames of at most 200 bytes each, then the end of the link.
  for (size_t at = 0; at < size; at += 200) {
    const size_t n = std::min<size_t>(200, size - at);
    char head[16];
    std::snprintf(head, sizeof head, "%06zu", n + 2);
    std::vector<uint8_t> f(head, head + 6);
    f.insert(f.end(), {0, 0});
    f.insert(f.end(), data + at, data + at + n);
    if (::send(peer, f.data(), f.size(), MSG_NOSIGNAL) < 0) break;
  }
  ::shutdown(peer, SHUT_WR);
  static const BulkKind kinds[] = {BulkKind::kText16, BulkKind::kListUnits, BulkKind::kElements,
                                   BulkKind::kLengthTexts, BulkKind::kBitmap, BulkKind::kRaw};
  BulkTarget t;
  t.kind = kinds[data[0] % 6];
  t.capacity = 4096;
  links_receive_bulk(t);
}

// The file service acts on the records' paths: relative ones land in a
// scratch directory, and so does the user directory of the resource cache.
char g_scratch[] = "/tmp/qe_link_station_fuzz_XXXXXX";

void scratch_directory() {
  static const bool made = [] {
    if (::mkdtemp(g_scratch) && ::chdir(g_scratch) == 0) {
      ::setenv("USER_PATH", g_scratch, 1);
      std::atexit([] { std::filesystem::remove_all(g_scratch); });
    }
    return true;
  }();
  (void)made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 60000) return 0;
  scratch_directory();
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  link_keep_running(true);
  links_setup(sv[0], sv[0], nullptr);
  links().swap = data[0] & 1;
  links_station().session_started = true;
  if (data[0] & 2) {
    receive_bulk(sv[1], data + 1, size - 1);
  } else {
    // Whatever a record waits for on the link finds its end at once.
    ::shutdown(sv[1], SHUT_WR);
    dispatch_all(data + 1, size - 1);
  }
  ::close(sv[0]);
  ::close(sv[1]);
  return 0;
}
