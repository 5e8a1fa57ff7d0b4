#include "link/frames/frame_format.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "library/compression/gzip.h"

namespace qe::link {
namespace {

// Both ends code bodies in the stream set-up 13 (short member, no checksum)
// at the current level; another user of the process's stream may have
// replaced it meanwhile.
constexpr int kBodyStreamFlags = GZIP_ALLOC | GZIP_EXTERNAL_BUF | GZIP_NO_CRC;

void ensure_body_stream() {
  if (gzip_ctrl(0, 0) != kBodyStreamFlags) gzip_ctrl(kBodyStreamFlags, -1);
}

bool has_gzip_magic(const uint8_t* p, long n) { return n >= 2 && p[0] == 0x1F && p[1] == 0x8B; }

}  // namespace

bool header_has_kill_marker(const uint8_t* header) {
  for (const char* slice : {"KILL", "ILLK", "LLKI"})
    for (size_t at = 0; at + 4 <= kFrameDigits; ++at)
      if (std::memcmp(header + at, slice, 4) == 0) return true;
  return false;
}

long header_length(const uint8_t* header) {
  long n = 0;
  for (size_t i = 0; i < kFrameDigits; ++i) {
    if (header[i] < '0' || header[i] > '9') return -1;
    n = n * 10 + (header[i] - '0');
  }
  return n;
}

void write_frame_header(uint8_t* header, long n, BodyKind kind) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06ld", n);
  std::memcpy(header, digits, kFrameDigits);
  header[6] = 0;
  header[7] = kind;
}

void tune_keepalive(int socket) {
  const int on = 1, idle_s = 60, interval_s = 10, probes = 6;
  ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idle_s, sizeof idle_s);
  ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval_s, sizeof interval_s);
  ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

uint32_t load_u32(const uint8_t* p, bool swap) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return swap ? __builtin_bswap32(v) : v;
}

uint16_t load_u16(const uint8_t* p, bool swap) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return swap ? __builtin_bswap16(v) : v;
}

void store_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void store_u16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

long compress_body(const uint8_t* in, long n, uint8_t* out, long capacity) {
  if (n <= 0 || capacity <= 0) return 0;
  ensure_body_stream();
  long status = 0;
  const long size = gzip_compress(&status, n, in, n, out, capacity);
  return size >= 1 && has_gzip_magic(out, size) ? size : 0;
}

long decompress_body(const uint8_t* in, long n, uint8_t* out, long capacity) {
  if (!has_gzip_magic(in, n) || capacity <= 0) return -1;
  ensure_body_stream();
  // One byte more than asked for: a member that fills it is too large.
  long status = 0;
  const long size = gzip_decompress(&status, n, in, n, out, capacity + 1);
  if (size < 1 || size > capacity || (status & GZIP_ERROR)) return -1;
  return size;
}

}  // namespace qe::link
