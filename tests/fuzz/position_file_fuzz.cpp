// Fuzz harness of the position files' key search (libFuzzer, -DQE_FUZZ=ON): any
// text, with or without NUL bytes and line ends, gives -1 or a number that a
// written line reads back the same.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/QeClock/position_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* key : {"Left", "Bottom", "=", ":", ""}) {
    const long v = cfg_get_number(text.c_str(), key);
    if (v < INT32_MIN || v > INT32_MAX) __builtin_trap();
    if (v == -1 || !*key) continue;
    char line[64];
    std::snprintf(line, sizeof line, "Left=%ld\n", v);
    if (cfg_get_number(line, "Left") != v) __builtin_trap();
  }
  return 0;
}
