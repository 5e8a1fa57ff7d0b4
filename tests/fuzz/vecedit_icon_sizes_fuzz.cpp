// Fuzz harness of what QeVecEdit reads from icon files of other writers: the
// size bits of the directory and the vector object carried by the last entry
// (libFuzzer). Built with -DQE_FUZZ=ON (tests/fuzz). The data is copied so
// that the sanitizer sees every read past its end.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "editors/vecedit/vecedit_icons.h"
#include "library/vectors/vector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  const int info = qe::vecedit::vecedit_icon_sizes(copy.data(), static_cast<long>(copy.size()));
  if (info & ~0x3FF) std::abort();
  if (vector_object* o = qe_vector_object_structur_get(copy.data(), static_cast<long>(copy.size())))
    qe_vector_object_free(o);
  return 0;
}
