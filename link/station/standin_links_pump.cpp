#include "link/station/standin_links_pump.h"

#include <algorithm>
#include <cstdint>

#include "link/station/links_frames.h"

namespace qe::link {

int links_event_pump(int) { return 0; }

long links_receive_chunks(void* address, long capacity) {
  constexpr int32_t kChunk = 216;
  auto* out = static_cast<uint8_t*>(address);
  long total = 0;
  for (;;) {
    int32_t task = 0;
    const int32_t c = links_next_command(&task, int32_t(0x80000401));
    if (c != kChunk) return -1;
    FrameCursor& in = links().in;
    const uint32_t more = in.get_u32();
    const long n = std::max(0L, std::min(in.left(), capacity - total));
    in.get_bytes(out + total, n);
    total += in.left() + n;
    in.pos = in.length;
    if (more == 0) return total;
  }
}

}  // namespace qe::link
