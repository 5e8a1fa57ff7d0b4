// Fuzz harness of the API monitor's profile reader (libFuzzer, -DQE_FUZZ=ON):
// the input is an ".api" file; what it gives is walked and decoded as the
// monitor does. Run with
//   build-fuzz/bin/taskmgr_profile_fuzz -max_total_time=60
#include <cstdint>

#include "tools/QeTaskMgr/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qe::taskmgr::Profile p;
  if (qe::taskmgr::read_profile_bytes(data, size, &p) != 0) return 0;
  qe::taskmgr::TraceDecoder decoder([](int) { return std::u16string(u"%s %ld %s %d"); });
  decoder.start(p.snapshots.empty() ? 0 : p.snapshots[0].count(), p.snapshots.size() < 2);
  qe::taskmgr::LineStore lines;
  if (p.snapshots.empty()) p.snapshots.push_back({});
  qe::taskmgr::walk_trace(p.trace.data(), p.trace.size(), 255, [&](const qe::taskmgr::TraceRecord& r) {
    decoder.decode_trace_record(lines, static_cast<int32_t>(r.tick - p.start_tick), r, p.snapshots, p.tick_unit);
    return true;
  });
  return 0;
}
