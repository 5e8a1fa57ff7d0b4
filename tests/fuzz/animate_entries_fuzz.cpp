// Fuzz harness of the reader of element-list blocks that the library takes
// from a server (libFuzzer). Built with -DQE_FUZZ=ON (tests/fuzz). The data is
// copied so that the sanitizer sees every read past its end.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "library/vectors/graphic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  int count = -1;
  qe_animate_entry* entries = qe::read_animate_entries(copy.data(), long(copy.size()), &count);
  if ((entries == nullptr) != (count == 0)) std::abort();
  qe_animate_entries_free(entries, count);
  return 0;
}
