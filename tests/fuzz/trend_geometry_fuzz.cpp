// Fuzz harness of the trend demonstration's geometry record (libFuzzer,
// -DQE_FUZZ=ON): only 20 bytes with a size a window can have are taken, and
// what is taken writes back to the same bytes.
#include <cstdint>
#include <cstring>

#include "tools/QeTrend/trend_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qe::trend::TrendGeometry g;
  if (!qe::trend::read_geometry(data, size, &g)) return 0;
  if (size != 20 || g.width <= 0 || g.height <= 0) __builtin_trap();
  const auto back = qe::trend::geometry_bytes(g);
  if (std::memcmp(back.data(), data, 20) != 0) __builtin_trap();
  return 0;
}
