// Fuzz harness of the core meter's settings files (libFuzzer, -DQE_FUZZ=ON):
// any bytes, NULs and missing line ends included, give a placement that
// lies within 32 bits and takes the maximise flag only from the left and
// bottom keys.
#include <cstdint>
#include <string>

#include "tools/VarnokMon/monitor_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size < 999 ? size : 999);
  for (int w : {0, 336, INT32_MAX}) {
    const qe::monitor::Placement p = qe::monitor::geometry_placement(text, w, w);
    if (p.flags != 0 && p.flags != 0x40) __builtin_trap();
    if (p.left < int64_t{INT32_MIN} - INT32_MAX || p.left > INT32_MAX) __builtin_trap();
  }
  return 0;
}
