// Symbol files and design files as the design editor reads them (libFuzzer,
// -DQE_FUZZ=ON): any bytes give whole images or none, never a fault. Run with
//   build-fuzz/bin/qedesign_sym_fuzz -max_total_time=60 build/CONFIG
#include <cstddef>
#include <cstdint>

#include "library/resources/design_file.h"
#include "tools/QeDesign/symbol_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const qe::qedesign::Image& image : qe::qedesign::read_symbols(data, size))
    if (image.empty() || image.size() > size + QE_DESIGN_ICON_SIZE) __builtin_trap();
  qe_design_destroy(qe_design_read(data, long(size), QE_DESIGN_READ_EDITOR, nullptr));
  return 0;
}
