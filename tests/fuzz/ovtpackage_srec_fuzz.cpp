// Fuzz harness of the S-record reader (libFuzzer, -DQE_FUZZ=ON): the input is
// one S-record file. The image keeps its size and, when read, the length stays inside it.
// Seed with the records of tests/certificates/ovtfile_test.cpp, e.g.
//   printf 'S2080000000102030AE9\n' > corpus/a
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "certificates/package/ovtfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image;
  uint32_t length = 0;
  const bool ok = qe::package::read_srec_image(data, size, image, &length) == qe::package::SrecRead::Ok;
  if (image.size() != qe::package::kSrecImageSize || (ok && length > image.size())) std::abort();
  if (ok) qe::package::mark_test_image(image);
  if (image.size() != qe::package::kSrecImageSize) std::abort();
  return 0;
}
