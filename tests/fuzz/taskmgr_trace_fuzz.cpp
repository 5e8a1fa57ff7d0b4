// Fuzz harness of the API monitor's record walk and decoder (libFuzzer,
// -DQE_FUZZ=ON): the input is the raw trace a reading takes from the shared
// area, decoded into lines and timeline rows. Run with
//   build-fuzz/bin/taskmgr_trace_fuzz -max_total_time=60
#include <cstdint>

#include "tools/QeTaskMgr/recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qe::taskmgr::Profile p;
  qe::taskmgr::NameSnapshot s;
  s.names = {std::string("Sarvint9"), std::string("A b"), std::nullopt, std::string("\"C\"")};
  p.snapshots = {s};
  p.trace.assign(data, data + size);
  qe::taskmgr::Recording recording([](int n) { return n % 2 ? std::u16string(u"%s%s%s%d%ld") : std::u16string(); });
  recording.start_profile(p, 0xFFBF);
  qe::taskmgr::ElementSink bars(nullptr), markers(nullptr);
  recording.add_reading(p.trace.data(), p.trace.size(), bars, markers);
  return 0;
}
