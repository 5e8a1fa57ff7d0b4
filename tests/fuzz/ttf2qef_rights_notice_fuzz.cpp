// Fuzz harness (libFuzzer): any bytes as the font file whose rights notice the
// converter shows. Seeds: the installed font files.
#include <cstdint>
#include <vector>

#include "tools/ttf2qef/rights_notice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)qe::ttf2qef::find_rights_notice(std::vector<uint8_t>(data, data + size));
  return 0;
}
