// Display-link throughput over loopback TCP: typical command records from
// QeLinkC's frame sender to the station's next-command loop, plain and
// compressed, beside plain socket writes and reads of the same bytes and
// zlib's deflate of the frame bodies. MB/s of record bytes.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "link/objectserver/linkc_frames.h"
#include "link/station/links_frames.h"

using namespace qe::link;

namespace {

constexpr int kFrames = 20000, kPerFrame = 16, kRecord = 48;

void tcp_pair(int fd[2]) {
  const int l = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(l, 1);
  ::getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
  fd[0] = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(fd[0], reinterpret_cast<sockaddr*>(&a), sizeof a);
  fd[1] = ::accept(l, nullptr, nullptr);
  ::close(l);
}

// Command 20 on an object: id, position, size, flags and a short text.
void record(int i, uint8_t* out) {
  const int32_t words[] = {20, 1000 + i % 50, 10 * (i % 80), 8 * (i % 60), 120, 24, 0x11};
  std::memcpy(out, words, sizeof words);
  std::snprintf(reinterpret_cast<char*>(out) + 28, 20, "Pump %04d running", i % 1000);
}

template <class F>
double mb_per_s(F&& run) {
  const auto t0 = std::chrono::steady_clock::now();
  run();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return double(kFrames) * kPerFrame * kRecord / s / 1e6;
}

double link_run(bool compress) {
  int fd[2];
  tcp_pair(fd);
  linkc_setup(fd[0], nullptr);
  linkc().compress = compress;
  links_setup(fd[1], fd[1], nullptr);
  const double rate = mb_per_s([] {
    std::thread sender([] {
      uint8_t r[kRecord];
      for (int f = 0; f < kFrames; ++f) {
        for (int k = 0; k < kPerFrame; ++k) {
          record(f * kPerFrame + k, r);
          linkc_put(r, kRecord);
        }
        linkc_send_frame();
      }
    });
    uint8_t r[kRecord];
    int32_t task = 0;
    for (int n = 0; n < kFrames * kPerFrame; ++n) {
      if (links_next_command(&task, 1) != 20) std::fprintf(stderr, "lost a record\n");
      links_get_bytes(r, kRecord - 4);
    }
    sender.join();
  });
  for (int f : fd) ::close(f);
  return rate;
}

void frame_body(int f, std::vector<uint8_t>& body) {
  body.resize(kPerFrame * kRecord);
  for (int k = 0; k < kPerFrame; ++k) record(f * kPerFrame + k, body.data() + k * kRecord);
}

double socket_run() {
  int fd[2];
  tcp_pair(fd);
  const double rate = mb_per_s([&] {
    std::thread sender([&] {
      std::vector<uint8_t> body;
      for (int f = 0; f < kFrames; ++f) {
        frame_body(f, body);
        ::send(fd[0], body.data(), body.size(), 0);
      }
    });
    std::vector<uint8_t> in(kPerFrame * kRecord);
    for (int f = 0; f < kFrames; ++f) ::recv(fd[1], in.data(), in.size(), MSG_WAITALL);
    sender.join();
  });
  for (int f : fd) ::close(f);
  return rate;
}

double deflate_run() {
  std::vector<uint8_t> body, out(compressBound(kPerFrame * kRecord));
  z_stream z{};
  deflateInit(&z, Z_DEFAULT_COMPRESSION);
  const double rate = mb_per_s([&] {
    for (int f = 0; f < kFrames; ++f) {
      frame_body(f, body);
      deflateReset(&z);
      z.next_in = body.data();
      z.avail_in = uInt(body.size());
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      deflate(&z, Z_FINISH);
    }
  });
  deflateEnd(&z);
  return rate;
}

}  // namespace

int main() {
  std::printf("link frames, plain:      %8.1f MB/s\n", link_run(false));
  std::printf("link frames, compressed: %8.1f MB/s\n", link_run(true));
  std::printf("plain socket send/recv:  %8.1f MB/s\n", socket_run());
  std::printf("zlib deflate of bodies:  %8.1f MB/s\n", deflate_run());
  return 0;
}
