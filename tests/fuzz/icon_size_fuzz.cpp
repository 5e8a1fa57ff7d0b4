// Fuzz harness of the size check of icon files and vector objects that a
// client installs as a desktop or notification icon (libFuzzer). Built with
// -DQE_FUZZ=ON (tests/fuzz). The data is copied so that the sanitizer sees
// every read past its end.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "server/render/icon_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  const long n = qe::checked_icon_size(copy.data(), copy.size());
  if (n < 0 || size_t(n) > size) std::abort();
  return 0;
}
