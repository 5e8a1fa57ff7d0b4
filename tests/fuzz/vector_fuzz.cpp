// Fuzz harness of the .qvo reader (libFuzzer), built by -DQE_FUZZ=ON with clang.
// The input is copied into a block of exactly its size, so every read past the
// end is caught.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "library/vectors/vector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  auto* copy = static_cast<uint8_t*>(std::malloc(size));
  std::memcpy(copy, data, size);
  const long checked = vector_object_size(copy, static_cast<long>(size));
  if (checked < 0 || checked > static_cast<long>(size)) std::abort();
  vector_object* object = qe_vector_object_structur_get(copy, static_cast<long>(size));
  std::free(copy);
  if (!object) return 0;
  // Whatever was read writes back to exactly the size announced, and reads again.
  const long n = qe_vector_object_saveW(nullptr, object, 0);
  if (n < 52 || n != vector_object_size(object, 0)) std::abort();
  std::vector<uint8_t> out(static_cast<size_t>(n));
  if (qe_vector_object_saveW(out.data(), object, QE_VO_SAVE_MEMORY) != n) std::abort();
  vector_object* again = qe_vector_object_structur_get(out.data(), n);
  if (!again) std::abort();
  qe_vector_object_free(again);
  qe_vector_object_free(object);
  return 0;
}
