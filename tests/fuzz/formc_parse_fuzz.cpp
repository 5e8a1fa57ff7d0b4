// Fuzz harness of the form description's reader (libFuzzer, -DQE_FUZZ=ON):
// any input is read without a fault, and a description that is refused names
// a place inside it. Run with
//   build-fuzz/bin/formc_parse_fuzz -max_total_time=60 tests/tools/formc/fixtures
#include <cstdint>
#include <string>

#include "tools/formc/form_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto r = qe::formc::parse_form("fuzz.form", text);
  if (!r.ok && r.error.rfind("fuzz.form:", 0) != 0) __builtin_trap();
  if (r.ok && r.form.resource.empty()) __builtin_trap();
  return 0;
}
