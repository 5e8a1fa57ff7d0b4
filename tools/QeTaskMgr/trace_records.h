// The records of an API trace as the monitor reads them: from the live trace
// area (this machine's order) or from a profile written in either order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace qe::taskmgr {

inline constexpr uint32_t kRecordMarker = 0xFFEEDDCC;
inline constexpr uint32_t kSwappedMarker = 0xCCDDEEFF;  // the marker of the other byte order
inline constexpr size_t kRecordHead = 12;

inline uint32_t load32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void store32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

// Payload bytes that follow the header of a record of this kind.
size_t record_payload_size(int kind, int count);

// One record, its header words already in this machine's order.
struct TraceRecord {
  const uint8_t* bytes = nullptr;  // the marker
  size_t offset = 0;               // of the marker in the walked buffer
  bool swapped = false;
  int kind = 0;
  int task = 0;
  int partner = 0;  // command number (kind 0), partner task (8..11)
  int count = 0;
  uint32_t tick = 0;
  size_t payload_size = 0;

  const uint8_t* payload() const { return bytes + kRecordHead; }
  // Payload word i; bytes beyond the payload read as 0.
  int32_t word(size_t i) const {
    if (4 * i >= payload_size) return 0;
    uint8_t b[4] = {};
    for (size_t k = 0; k < 4 && 4 * i + k < payload_size; ++k) b[k] = payload()[4 * i + k];
    uint32_t v = load32(b);
    return static_cast<int32_t>(swapped ? swap32(v) : v);
  }
  // Payload 16-bit unit i (the units of a swapped profile are swapped each).
  char16_t unit(size_t i) const {
    const uint8_t* p = payload() + 2 * i;
    return swapped ? static_cast<char16_t>(p[0] << 8 | p[1]) : static_cast<char16_t>(p[0] | p[1] << 8);
  }
};

// Header fields of the record at `p` (at least kRecordHead bytes, a marker first).
TraceRecord read_record_head(const uint8_t* p);

enum class WalkEnd { kDone, kTaskLimit, kCut, kStopped };

// Walks `size` bytes: bytes without a marker are stepped over one by one; a
// record whose task is not below `max_tasks`, or whose payload runs past the
// end, ends the walk. `visit` returns false to stop. `stop_offset` gets the
// offset the walk ended at.
WalkEnd walk_trace(const uint8_t* data, size_t size, int max_tasks,
                   const std::function<bool(const TraceRecord&)>& visit, size_t* stop_offset = nullptr);

// A walk that only steps over the records: their number.
size_t count_trace_records(const uint8_t* data, size_t size, int max_tasks);

}  // namespace qe::taskmgr
