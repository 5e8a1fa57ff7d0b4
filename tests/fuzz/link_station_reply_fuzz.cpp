// Fuzz harness of the station's reply readers (-DQE_FUZZ=ON): the object
// server's reply to a request of the station's programs, stored into a
// caller's argument area or its bulk module. Byte 0 picks the reply number;
// byte 1: bit 0 the other byte order, bit 1 the rest goes raw instead of as
// chunk frames, bit 2 a small argument area, bits 3-5 the bytes asked (248);
// bytes 2-3 the reply record's length; then the record, then the rest.
// Seeds: the replies of tests/link/station/links_requests_client_test.cpp.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "link/frames/link_log.h"
#include "link/station/links_frames.h"
#include "link/station/links_replies.h"
#include "link/station/links_station.h"

using namespace qe::link;

namespace {

constexpr int32_t kReplies[] = {165, 188, 198, 202, 206, 207, 212, 228, 229, 240, 241, 242, 243,
                                244, 245, 246, 247, 248, 249, 250, 252, 253, 254, 255};
constexpr int32_t kChunk = 216;
constexpr size_t kChunkPiece = 2000;

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A frame from QeLinkC: the length head, two flag bytes, task word 0, then
// the record.
Bytes frame(int32_t command, const uint8_t* data, size_t n, const uint32_t* more = nullptr) {
  Bytes body;
  put32(body, 0);
  put32(body, uint32_t(command));
  if (more) put32(body, *more);
  body.insert(body.end(), data, data + n);
  char head[16];
  std::snprintf(head, sizeof head, "%06zu", body.size() + 2);
  Bytes f(head, head + 6);
  f.insert(f.end(), {0, 0});
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 60000) return 0;
  const int32_t number = kReplies[data[0] % (sizeof kReplies / sizeof kReplies[0])];
  const uint8_t mode = data[1];
  const size_t record = std::min(size_t(data[2] | data[3] << 8), size - 4);
  const uint8_t* rest = data + 4 + record;
  const size_t rest_size = size - 4 - record;

  Bytes stream = frame(number, data + 4, record);
  if (mode & 2) {
    stream.insert(stream.end(), rest, rest + rest_size);
  } else {
    for (size_t at = 0; at < rest_size || at == 0; at += kChunkPiece) {
      const size_t n = std::min(kChunkPiece, rest_size - at);
      const uint32_t more = at + n < rest_size;
      const Bytes f = frame(kChunk, rest + at, n, &more);
      stream.insert(stream.end(), f.begin(), f.end());
      if (rest_size == 0) break;
    }
  }

  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  const int room = int(stream.size()) * 2 + 4096;
  ::setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  link_keep_running(true);
  if (::send(sv[1], stream.data(), stream.size(), MSG_NOSIGNAL) != ssize_t(stream.size())) {
    ::close(sv[0]);
    ::close(sv[1]);
    return 0;
  }
  ::shutdown(sv[1], SHUT_WR);

  links_station().session_started = true;  // no paced progress steps
  links().swap = mode & 1;
  links_setup(sv[0], sv[0], nullptr);
  links().shutting_down = false;
  // The caller's block and argument area, exactly as large as they are, so
  // that the sanitizers see any write past them.
  std::vector<uint8_t> module(sizeof(task_module), 0);
  std::vector<uint8_t> area(mode & 4 ? 64 : 4096, 0);
  const int32_t asked = 4096 * ((mode >> 3) & 7);
  std::memcpy(area.data() + 12, &asked, 4);
  ReplyCaller who;
  who.module = reinterpret_cast<task_module*>(module.data());
  who.args = area.data();
  who.size = area.size();
  who.name = "fuzz";
  int32_t task = 0;
  if (links_next_command(&task, int32_t(0x80000401)) == number) links_store_reply(number, 1, who);
  links_setup(-1, -1, nullptr);
  ::close(sv[0]);
  ::close(sv[1]);
  return 0;
}
