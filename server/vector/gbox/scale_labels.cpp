#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/vector/gbox/scales.h"

namespace qe {

namespace {
constexpr int kTextRoom = 99;

bool ends_number_before_unit(char16_t c) {
  return c < 0x20 || c == ' ' || (c >= '!' && c <= '*') || c == ',' || c == '/';
}

void copy_limited(qe_wchar* out, const qe_wchar* from, const qe_wchar* to) {
  int n = 0;
  for (; from < to && n < kTextRoom; ++from) out[n++] = *from;
  out[n] = 0;
}
}  // namespace

double parse_scale_value(const qe_wchar* text, int32_t* decimals, qe_wchar* unit, qe_wchar* raw) {
  const qe_wchar* p = text;
  while (*p == ' ') ++p;
  std::string number;
  int32_t places = 0;
  bool point = false;
  for (; *p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9'); ++p) {
    if (*p == '.') point = true;
    else if (point && *p >= '0' && *p <= '9') ++places;
    if (number.size() < 400) number.push_back(char(*p));
  }
  // A separator before the unit is dropped with the blanks after it.
  if (*p && ends_number_before_unit(*p))
    for (++p; *p == ' ';) ++p;
  const qe_wchar* unit_start = p;
  while (*p && *p != ';') ++p;
  copy_limited(unit, unit_start, p);
  copy_limited(raw, text, p);
  if (decimals) *decimals = places;
  return std::strtod(number.c_str(), nullptr);
}

std::u16string format_scale_label(double value, int32_t decimals, bool both_decimal, const qe_wchar* unit) {
  std::string s;
  // Sized by a first pass: 99-digit values with 127 places fit whole.
  auto print = [&s](const char* fmt, auto... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    s.assign(size_t(n > 0 ? n : 0) + 1, '\0');
    std::snprintf(s.data(), s.size(), fmt, args...);
    s.pop_back();
  };
  // %ld only where the value fits a long; beyond that the same digits in %.0f.
  auto print_integral = [&](double v) {
    v = std::trunc(v);
    if (std::fabs(v) < 9.2e18) print("%ld", long(v));
    else print("%.0f", v);
  };
  if (decimals <= 0) {
    print_integral(value);
  } else {
    print("%.*f", int(decimals), value);
    if (!both_decimal && s.find('.') != std::string::npos) {
      if (value == std::floor(value)) {
        print_integral(value);
      } else {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
      }
    }
  }
  std::u16string out(s.begin(), s.end());
  if (unit && *unit) {
    out.push_back(u' ');
    out.append(unit);
  }
  return out;
}

}  // namespace qe
