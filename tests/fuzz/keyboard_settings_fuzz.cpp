// Fuzz harness of the soft keyboard's settings reader (libFuzzer, -DQE_FUZZ=ON):
// what it reads formats and reads back the same (keys are found anywhere, so
// only without a layout line that could hold one).
#include <cstdint>
#include <string_view>

#include "tools/QeKeyboard/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qe::KeyboardSettings s =
      qe::parse_keyboard_settings(std::string_view(reinterpret_cast<const char*>(data), size));
  if (s.layout.find('\n') != std::string::npos) __builtin_trap();
  if (!s.layout.empty()) return 0;
  const qe::KeyboardSettings back = qe::parse_keyboard_settings(qe::format_keyboard_settings(s));
  if (back.scaling != s.scaling || back.color != s.color || back.flags != s.flags) __builtin_trap();
  return 0;
}
