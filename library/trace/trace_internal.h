// Layout of the trace area "QeTaskMgr" and of its records, shared by the
// record writer and the profile saver. Every word of the area and of its
// records is little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "library/core/fifo.h"
#include "library/core/state_part.h"
#include "library/trace/trace.h"

namespace qe::trace {

inline constexpr char kAreaName[] = "QeTaskMgr";

// The area: last tick, the fifo header, the records, the task snapshot.
inline constexpr size_t kLastTick = 0;
inline constexpr size_t kFifo = 4;
inline constexpr size_t kBusy = kFifo + 0;
inline constexpr size_t kUsed = kFifo + 4;
inline constexpr size_t kCapacity = kFifo + 8;
inline constexpr size_t kLockRecord = kFifo + 12;
inline constexpr size_t kData = kFifo + 60;
static_assert(kData == 64);
static_assert(QE_TRACE_AREA_SIZE - QE_TRACE_CAPACITY - kData == 1996);

// A record: marker, kind, writer, byte 6, count, tick, then the payload.
inline constexpr uint32_t kMarker = 0xFFEEDDCC;
inline constexpr size_t kHead = 12;
inline constexpr int kMaxPayload = 255;
// Less room than this counts as a full trace.
inline constexpr int32_t kFullRoom = 4020;

// Snapshot: tick, T, 1000, mask, switch byte, T name lengths, the names.
inline constexpr size_t kSnapshotHead = 20;

// Task table entry as the protocol reads it.
inline constexpr size_t kEntrySize = 428;
inline constexpr size_t kEntryNameUnits = 126;  // unit 126 belongs to the file selector
inline constexpr size_t kEntryProtoMask = 344;
inline constexpr size_t kEntryRedirected = 347;
inline constexpr size_t kEntryProtoSwitch = 349;

// The server's switch and mask when it activates the protocol.
inline constexpr uint8_t kSwitchOn = 13;
inline constexpr uint8_t kSwitchRestart = 4;  // a full trace starts again from the beginning
inline constexpr int32_t kDefaultMask = 0xFDFF;
inline constexpr int32_t kMaskMicroseconds = 1 << 15;  // profile time unit 1000

inline uint32_t get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline int32_t get_i32(const uint8_t* p) { return static_cast<int32_t>(get32(p)); }
inline void put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void append32(std::string& out, uint32_t v) {
  uint8_t b[4];
  put32(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
}

constexpr size_t round4(size_t n) { return (n + 3) & ~size_t{3}; }

// Kinds whose count byte counts int32 words, and the kinds that carry three
// words with the writer in byte 6.
bool word_kind(int kind);
bool three_word_kind(int kind);
// Payload bytes a kind carries whatever it is given; -1 when its count byte sets them.
int fixed_payload(int kind);
// Payload bytes of a record with this kind and count byte.
size_t payload_bytes(int kind, int count);

// What an area's header claims, checked against the mapping's size: the area
// is shared and may be damaged, so nothing is used before it fits.
struct AreaBounds {
  int32_t capacity = 0;
  int32_t used = 0;
  size_t snapshot = 0;       // offset of the task snapshot
  size_t snapshot_room = 0;  // bytes from there to the end
};
[[nodiscard]] bool check_area(const uint8_t* area, size_t size, AreaBounds* out);

// Size of a registered module, 0 when unknown.
size_t module_size(const char* full_name);

// A task's name (16-bit at the start of its entry) as 8-bit text.
std::string entry_name(const uint8_t* entry);

// The connected task table, its size and the switch byte (null when off).
uint8_t* connected_table(int* max_tasks);
uint8_t* switch_byte();

// The connected table and the mapped area as a part of the connection state.
StatePart state_part();

}  // namespace qe::trace

namespace qe {

// A record whose payload is `n` int32 words, with the count byte its kind
// takes: the words themselves for the word kinds, their bytes for the others.
// Results as qe_write_proto_ctrl.
QE_API int trace_words(int kind, const void* header, const int32_t* words, int n);

}  // namespace qe

namespace qe::trace {

// The display mutex on the area's lock record, and the busy word meanwhile.
class AreaLock {
 public:
  explicit AreaLock(uint8_t* area, bool busy);
  ~AreaLock();
  AreaLock(const AreaLock&) = delete;
  AreaLock& operator=(const AreaLock&) = delete;

 private:
  uint8_t* area_;
  bool busy_;
};

}  // namespace qe::trace
