// Fuzz harness of the compressed pictures of graphic-box elements
// (libFuzzer, -DQE_FUZZ=ON with clang): the input is the compressed data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/core/memory.h"
#include "server/vector/gbox/bmp_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> copy(data, data + size);
  int32_t n = 0;
  const auto len = static_cast<int32_t>(copy.size());
  qe::mem_free(qe::load_bmp_data(copy.data(), len, 0, 0, qe::kNoClip, qe::kNoClip, qe::kNoClip, qe::kNoClip, &n, false));
  qe::mem_free(qe::load_bmp_data(copy.data(), len, 0, 0, 0, 0, 8, 8, &n, false));
  qe::mem_free(qe::load_bmp_data(copy.data(), len, 0, 0, qe::kNoClip, qe::kNoClip, qe::kNoClip, qe::kNoClip, &n, true));
  return 0;
}
