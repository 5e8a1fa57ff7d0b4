// Fuzz harness of the ".qelnk" reader (libFuzzer). Built with -DQE_FUZZ=ON
// (tests/fuzz). Every object read must write back without reading freed or
// foreign memory.
#include <cstdint>
#include <vector>

#include "library/desktop/shell_objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  shell_object* o = qe::parse_shell_object(copy.data(), copy.size());
  if (o) (void)qe::encode_shell_object(*o);
  qe_shell_obj_free(o);
  return 0;
}
