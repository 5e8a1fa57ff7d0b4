// Fuzz harness of value texts (libFuzzer): a project's format text, the text
// value put into it and an input text read back. Built with -DQE_FUZZ=ON
// (tests/fuzz). The first byte picks the type, the second where the format
// ends; the rest after the format is the text value and the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/hmi/hmi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  data_node r{};
  r.type = data[0] % 12;
  std::memcpy(&r.value, data + 2, 8);
  const uint8_t* rest = data + 10;
  const size_t n = size - 10;
  const size_t cut = n ? data[1] * n / 256 : 0;
  std::string format(reinterpret_cast<const char*>(rest), cut);
  std::string text(reinterpret_cast<const char*>(rest) + cut, n - cut);
  format = format.c_str();  // up to the first zero, as a text would be
  text = text.c_str();
  r.attributes = format.data();
  r.text_value = text.data();
  char out[1000 + 16];
  std::memset(out, 0x5a, sizeof out);
  hmi_format_value(&r, &r.value, out);
  if (std::strlen(out) > 999 || out[1000] != 0x5a) std::abort();
  hmi_format_value(&r, nullptr, out);
  if (std::strlen(out) > 999) std::abort();
  r.text_value = nullptr;
  HMI_SetVariableFromString(&r, text.c_str());
  hmi_parse_hex(text.c_str());
  return 0;
}
