// Fuzz harness of QeList's make-message formatter (libFuzzer, -DQE_FUZZ=ON):
// the input's lines run through one state; counts only grow.
#include <cstdint>
#include <string>

#include "tools/QeList/list_clicks.h"
#include "tools/QeList/make_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qe::MakeState st;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const long e = st.errors, w = st.warnings;
    (void)qe::format_make_line(st, line);
    (void)qe::make_message_source(line);
    if (st.errors < e || st.warnings < w) __builtin_trap();
    start = end + 1;
  }
  return 0;
}
