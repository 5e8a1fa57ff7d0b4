// Fuzz harness of the element stream a client sends with commands 9 and 73
// (libFuzzer, -DQE_FUZZ=ON with clang): the first byte counts the elements,
// the rest is one chunk.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/vector/gbox/element_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<qe::StreamElement> out;
  // A copy of exactly the chunk's size, so reads past it are caught.
  const std::vector<uint8_t> chunk(data + 1, data + size);
  (void)qe::parse_element_chunk(chunk.data(), data[0], chunk.size(), false, &out);
  (void)qe::parse_element_chunk(chunk.data(), data[0], chunk.size(), true, &out);
  return 0;
}
