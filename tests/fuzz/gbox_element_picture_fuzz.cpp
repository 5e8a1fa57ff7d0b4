// Fuzz harness of the picture data a graphic box's picture elements carry
// (libFuzzer, -DQE_FUZZ=ON with clang): BMP, PNG, JPEG, icon files, vector
// objects, gzip and LZW pictures, as a client or a file may send them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/core/memory.h"
#include "server/vector/gbox/element_images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> copy(data, data + size);
  const auto n = static_cast<int64_t>(copy.size());
  qe::mem_free(qe::decode_element_picture(copy.data(), n, false, 32, 32));
  qe::mem_free(qe::decode_element_picture(copy.data(), n, true, 32, 32));
  return 0;
}
