// Value formats of spin controls and coordinate texts.
#include "value_format.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qe {
namespace {

constexpr size_t kFormatMax = 39;
constexpr size_t kNumberMax = 79;

std::string narrow_part(const char16_t*& p, size_t max) {
  std::string out;
  for (; *p && *p != u';'; ++p)
    if (out.size() < max) out += static_cast<char>(*p & 0xff);
  if (*p == u';') ++p;
  return out;
}

enum class Kind { none, floating, integer, long_integer };

// The kind of the one conversion in `f`; none for zero, several or others.
Kind conversion_kind(const std::string& f) {
  Kind kind = Kind::none;
  int conversions = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    if (i + 1 < f.size() && f[i + 1] == '%') {
      ++i;
      continue;
    }
    ++i;
    while (i < f.size() && std::strchr("-+ #0", f[i])) ++i;
    size_t digits = 0;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i, ++digits;
    if (i < f.size() && f[i] == '.') {
      ++i;
      while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i, ++digits;
    }
    if (digits > 4) return Kind::none;  // widths beyond reason
    bool is_long = false;
    if (i < f.size() && f[i] == 'l') ++i, is_long = true;
    if (i >= f.size()) return Kind::none;
    const char k = f[i];
    if (!is_long && (k == 'e' || k == 'f' || k == 'g')) kind = Kind::floating;
    else if (k == 'd' || k == 'i') kind = is_long ? Kind::long_integer : Kind::integer;
    else return Kind::none;
    ++conversions;
  }
  return conversions == 1 ? kind : Kind::none;
}

}  // namespace

ValueFormat parse_value_format(const char16_t* text) {
  ValueFormat v;
  if (!text) return v;
  const char16_t* p = text;
  v.format = narrow_part(p, kFormatMax);
  const std::string offset = narrow_part(p, kNumberMax);
  const std::string factor = narrow_part(p, kNumberMax);
  if (!offset.empty()) v.offset = std::strtod(offset.c_str(), nullptr);
  if (!factor.empty()) v.factor = std::strtod(factor.c_str(), nullptr);
  return v;
}

std::string format_value(const std::string& format, double value) {
  char buffer[256];
  switch (conversion_kind(format)) {
    case Kind::floating:
      std::snprintf(buffer, sizeof buffer, format.c_str(), value);
      break;
    case Kind::long_integer:
      std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<long>(value));
      break;
    case Kind::integer:
      std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<int>(static_cast<long>(value)));
      break;
    default:
      if (format.empty()) return {};
      std::snprintf(buffer, sizeof buffer, "%.0f", value);
  }
  return buffer;
}

}  // namespace qe
