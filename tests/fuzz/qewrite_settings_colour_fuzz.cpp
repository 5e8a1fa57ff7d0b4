// Fuzz harness of QeWrite's settings reader and line colourer (libFuzzer,
// -DQE_FUZZ=ON): the input is read as a settings file, then coloured as
// UTF-16 lines with the comment state carried from line to line.
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/QeWrite/colouring.h"
#include "tools/QeWrite/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qe::write::EditorSettings s;
  qe::write::parse_settings(bytes, s);
  if (s.search.size() > qe::write::kSettingTextLimit) __builtin_trap();
  qe::write::ColourScheme scheme;
  scheme.classes = s.classes;
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text += char16_t(data[i] | data[i + 1] << 8);
  uint16_t state = 0;
  std::u16string out;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    state = qe::write::colour_text(std::u16string_view(text).substr(start, end - start), state, scheme, out);
    if (state != 0 && state != qe::write::kOpenComment) __builtin_trap();
    start = end + 1;
  }
  return 0;
}
