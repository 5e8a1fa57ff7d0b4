// Fuzz harness of QeLibGen's name reader (libFuzzer, -DQE_FUZZ=ON): the input
// is a library source; every name read is written into a source again, and
// that source must give back the same names. Run with
//   build-fuzz/bin/libgen_names_fuzz -max_total_time=60 tests/tools/QeLibGen/fixtures
#include <cstdint>
#include <string>
#include <vector>

#include "tools/QeLibGen/libgen_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> names = qe::read_library_names(text);
  std::vector<qe::LibComponent> components;
  for (const std::string& n : names)
    if (qe::valid_component_name(n)) components.push_back(qe::make_component(n, {}, false));
  std::vector<std::string> kept;
  for (const auto& c : components) kept.push_back(c.name);
  if (qe::read_library_names(qe::library_source(components)) != kept) __builtin_trap();
  return 0;
}
