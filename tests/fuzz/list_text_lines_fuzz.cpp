// Fuzz harness of QeList's text reader (libFuzzer, -DQE_FUZZ=ON): any bytes
// give lines or a refusal; no line holds a line end.
#include <cstdint>
#include <string_view>

#include "tools/QeList/text_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto lines = qe::read_text_lines(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lines)
    for (const std::u16string& l : *lines)
      if (l.find_first_of(u"\r\n") != std::u16string::npos) __builtin_trap();
  (void)qe::module_text(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
