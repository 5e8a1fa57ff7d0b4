// Fuzz harness of the manual's picture bundles (libFuzzer, -DQE_FUZZ=ON): the
// input is a .qez file; it is read as a bundle and every entry's picture
// header is looked for.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/QeManual/bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/manual_bundle_fuzz_" + std::to_string(getpid()) + ".qez";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (const qe::manual::BundleEntry& e : qe::manual::read_bundle_file(path)) {
    qe_bitmap_infoheader info{};
    qe::manual::picture_info(e, &info);
  }
  return 0;
}
