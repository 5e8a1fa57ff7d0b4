// Fuzz harness of the spin-control text (libFuzzer): the split into format
// and numbers, and the format check whose accepted formats the server prints
// a double with. Built with -DQE_FUZZ=ON (tests/fuzz); two bytes a unit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/treeed/dialogs/spin_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  const size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  std::u16string format;
  double first = 0, second = 0;
  qe::treeed::parse_spin_text(text.c_str(), &format, &first, &second);
  if (format.size() > text.size() && !text.empty()) std::abort();
  const std::u16string shown = qe::treeed::shown_spin_format(format);
  if (shown.empty()) std::abort();
  if (!qe::treeed::spin_format_ok(shown)) return 0;
  // An accepted format prints one double, whatever its value.
  std::string narrow;
  for (char16_t c : shown) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  std::vector<char> out(1 << 16, 0);
  for (double v : {first, second, 1e308, -1e-308}) {
    const int n = std::snprintf(out.data(), out.size(), narrow.c_str(), v);
    if (n < 0 || static_cast<size_t>(n) >= out.size()) std::abort();
  }
  return 0;
}
