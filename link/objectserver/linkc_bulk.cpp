#include "link/objectserver/linkc_bulk.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "link/objectserver/linkc_forward.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_session.h"

namespace qe::link {

namespace {

constexpr long kPaletteAt = 54;       // behind the file and info headers
constexpr long kPixelsAt = 1078;      // behind 256 palette entries
constexpr long kBitCountAt = 28;
constexpr long kSerialPiece = 5000;

}  // namespace

bool linkc_read_ack(int reason) {
  LinkcLink& l = linkc();
  if (l.ending) return false;
  uint8_t ack = 1;
  if (linkc_read_exact(l.socket, &ack, 1, 10) == 1) return true;
  // Whatever ended the read, the transfer's own reason is logged too.
  linkc_shutdown(reason);
  return false;
}

void GreyPalette::reduce(uint8_t* p, long n, bool first) {
  long from = 0;
  if (first) {
    uint16_t bits = 0;
    if (n >= kPixelsAt + 1) std::memcpy(&bits, p + kBitCountAt, 2);
    active = n >= kPixelsAt + 1 && bits == 8;
    if (!active) return;
    uint8_t* entry = p + kPaletteAt;
    std::array<uint32_t, 256> seen{};
    for (int i = 0; i < 256; ++i) {
      uint8_t* e = entry + 4 * i;
      if (e[0] == e[1] && e[1] == e[2]) {
        const uint8_t v = uint8_t(std::min((e[0] + 8) & ~0xf, 255));
        e[0] = e[1] = e[2] = v;
      }
      std::memcpy(&seen[size_t(i)], e, 4);
      alias[size_t(i)] = uint8_t(i);
      for (int j = 0; j < i; ++j) {
        if (alias[size_t(j)] != j || seen[size_t(j)] != seen[size_t(i)]) continue;
        alias[size_t(i)] = uint8_t(j);
        std::memset(e, 0, 4);
        break;
      }
    }
    from = kPixelsAt;
  }
  if (!active) return;
  for (long k = from; k < n; ++k) p[k] = alias[p[k]];
}

bool linkc_send_bulk_block(int32_t command, const void* data, long size) {
  LinkcLink& l = linkc();
  linkc_send_frame();
  const bool serial = l.socket == -1;
  const long piece = serial ? kSerialPiece : std::max(long(l.send.size()) - 100 - kLinkcSendHead - 12, 1L);
  const auto* p = static_cast<const uint8_t*>(data);
  GreyPalette grey;
  std::vector<uint8_t> copy;
  for (long at = 0; at < size || (at == 0 && size == 0); at += piece) {
    const long n = std::min(piece, size - at);
    const uint8_t* part = p + at;
    if (serial && command == 128) {
      copy.assign(part, part + n);
      grey.reduce(copy.data(), n, at == 0);
      part = copy.data();
    }
    link_put_u32(uint32_t(command));
    link_put_u32(uint32_t(n));
    link_put_u32(at + n < size ? 1 : 0);
    linkc_put(part, n);
    linkc_send_frame();
    if (l.ending) return false;
    if (size == 0) break;
  }
  return linkc_forward_state().no_ack || linkc_read_ack(kReasonBulkBlockAck);
}

void linkc_send_chunk_frames(const void* data, long size, long piece) {
  const auto* p = static_cast<const uint8_t*>(data);
  piece = std::max(piece, 1L);
  long at = 0;
  do {
    const long n = std::min(piece, size - at);
    link_put_u32(uint32_t(kChunkFrameCommand));
    link_put_u32(at + n < size ? 1 : 0);
    linkc_put(p + at, n);
    linkc_send_frame();
    at += n;
  } while (at < size && !linkc().ending);
}

}  // namespace qe::link
