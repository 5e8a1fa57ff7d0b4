// Fuzz harness of the dialogue text sections (libFuzzer), as read from ".hin"
// files. Built with -DQE_FUZZ=ON (tests/fuzz). The first byte picks the section
// number and the buffer size; the rest is the text, one byte per unit, so that
// markers, digits and line ends come often.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/core/dialog_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t number = data[0] & 0x0f;
  const int32_t buffer_size = data[1] & 0x1f;
  const std::u16string text(data + 2, data + size);
  std::vector<char16_t> buffer(size_t(buffer_size) + 1, 0x5555);
  const int32_t length = qe::copy_dialog_section(text, number, buffer.data(), buffer_size, 0);
  if (length > int32_t(text.size())) std::abort();
  // The terminator stays inside the buffer; the guard unit behind it is untouched.
  if (buffer[size_t(buffer_size)] != 0x5555) std::abort();
  if (length / 2 > 0 && buffer_size > 0) {
    const int32_t later = qe::copy_dialog_section(text, number, buffer.data(), buffer_size, length / 2);
    if (later < 0 || later >= buffer_size) std::abort();
  }
  const std::u16string body(text.begin(), text.begin() + long(text.size() / 3));
  // The section set is there afterwards.
  const std::u16string next = qe::with_dialog_section(text, number, body);
  qe::DialogSection s;
  if (!qe::find_dialog_section(next, number, &s)) std::abort();
  return 0;
}
