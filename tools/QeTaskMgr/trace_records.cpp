#include "tools/QeTaskMgr/trace_records.h"

namespace qe::taskmgr {

size_t record_payload_size(int kind, int count) {
  switch (kind) {
    case 0: case 16:
      return 4 * static_cast<size_t>(count);
    case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15:
    case 19: case 20: case 21: case 32: case 33: case 34: case 35: case 43: case 44: case 45:
    case 49: case 87: case 88: case 91: case 92: case 93: case 94:
      return 12;
    case 50: case 51:
      return 4;
    case 47: case 48:
      return 0;
    default:
      return static_cast<size_t>(count);
  }
}

TraceRecord read_record_head(const uint8_t* p) {
  TraceRecord r;
  r.bytes = p;
  r.swapped = load32(p) == kSwappedMarker;
  uint32_t w = load32(p + 4);
  if (r.swapped) w = swap32(w);
  r.kind = static_cast<int>(w & 0xff);
  r.task = static_cast<int>(w >> 8 & 0xff);
  r.partner = static_cast<int>(w >> 16 & 0xff);
  r.count = static_cast<int>(w >> 24);
  r.tick = r.swapped ? swap32(load32(p + 8)) : load32(p + 8);
  r.payload_size = record_payload_size(r.kind, r.count);
  return r;
}

namespace {

template <typename Visit>
WalkEnd walk(const uint8_t* data, size_t size, int max_tasks, Visit&& visit, size_t* stop_offset) {
  size_t at = 0;
  WalkEnd end = WalkEnd::kDone;
  while (data && at + 4 <= size) {
    uint32_t m = load32(data + at);
    if (m != kRecordMarker && m != kSwappedMarker) {
      ++at;
      continue;
    }
    // A record cut by the buffer's end is not read into.
    if (at + kRecordHead > size) {
      end = WalkEnd::kCut;
      break;
    }
    TraceRecord r = read_record_head(data + at);
    r.offset = at;
    if (r.task >= max_tasks) {
      end = WalkEnd::kTaskLimit;
      break;
    }
    if (r.payload_size > size - at - kRecordHead) {
      end = WalkEnd::kCut;
      break;
    }
    if (!visit(r)) {
      end = WalkEnd::kStopped;
      break;
    }
    at += kRecordHead + r.payload_size;
  }
  if (stop_offset) *stop_offset = at;
  return end;
}

}  // namespace

WalkEnd walk_trace(const uint8_t* data, size_t size, int max_tasks,
                   const std::function<bool(const TraceRecord&)>& visit, size_t* stop_offset) {
  return walk(data, size, max_tasks, visit, stop_offset);
}

size_t count_trace_records(const uint8_t* data, size_t size, int max_tasks) {
  size_t n = 0;
  walk(data, size, max_tasks, [&](const TraceRecord&) { return ++n, true; }, nullptr);
  return n;
}

}  // namespace qe::taskmgr
