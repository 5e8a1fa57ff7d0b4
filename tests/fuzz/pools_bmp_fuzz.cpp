// Fuzz harness of the pool editor's picture loading (libFuzzer, -DQE_FUZZ=ON
// with clang): the input is a picture file, tidied in memory and loaded from disk.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editors/shared/pools/pool_files.h"
#include "library/core/heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  qe::pools::tidy_bmp_palette(copy.data(), static_cast<long>(copy.size()));

  const std::string path = "/tmp/pools_bmp_fuzz_" + std::to_string(::getpid()) + ".bmp";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::u16string wide(path.begin(), path.end());
    long n = 0;
    if (void* bmp = qe::pools::load_picture_as_bmp(wide.c_str(), &n)) qe_free(bmp);
    std::remove(path.c_str());
  }
  return 0;
}
