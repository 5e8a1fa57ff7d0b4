// 16-bit texts in test messages.
#ifndef QE_TESTS_SERVER_TEXT_UNIT_TEXT_H
#define QE_TESTS_SERVER_TEXT_UNIT_TEXT_H

#include <cstdio>
#include <string>

namespace qe::test {

// "0915 094D " for u"\u0915\u094D": failures then show every unit.
inline std::string hex(const std::u16string& s) {
  std::string out;
  char buf[8];
  for (char16_t c : s) {
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

}  // namespace qe::test

#endif
