// Fuzz harness of the soft keyboard's layout reader (libFuzzer, -DQE_FUZZ=ON):
// a refused file leaves the tables alone; an accepted one writes back whole.
#include <cstdint>

#include "tools/QeKeyboard/layout_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qe::KeyboardLayout l = qe::builtin_us_layout();
  if (!qe::decode_keyboard_layout(data, size, size, l)) {
    if (l.tables != qe::builtin_us_layout().tables) __builtin_trap();
    return 0;
  }
  if (qe::encode_keyboard_layout(l).size() != qe::kLayoutFileSize) __builtin_trap();
  return 0;
}
