#include "editors/treeed/dialogs/spin_text.h"

#include <cstdio>
#include <cstdlib>

namespace qe::treeed {
namespace {

// The number up to the next ';' (or the end) from `at`, and where it ended.
double read_number(const std::u16string& text, size_t* at, double empty_value) {
  char digits[kSpinNumberChars + 1] = {};
  size_t n = 0, i = *at;
  for (; i < text.size() && text[i] != u';'; ++i)
    if (n < kSpinNumberChars) digits[n++] = static_cast<char>(text[i] & 0xFF);
  *at = i < text.size() ? i + 1 : i;
  digits[n] = 0;
  if (n == 0) return empty_value;
  return std::strtod(digits, nullptr);
}

bool digit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

void parse_spin_text(const char16_t* text, std::u16string* format, double* first, double* second) {
  const std::u16string t = text ? text : u"";
  if (t.empty()) {
    if (format) *format = u"%.0f";
    if (first) *first = 0;
    if (second) *second = 1;
    return;
  }
  const size_t semicolon = t.find(u';');
  if (format) *format = t.substr(0, semicolon);
  size_t at = semicolon == std::u16string::npos ? t.size() : semicolon + 1;
  const double a = read_number(t, &at, 0);
  const double b = read_number(t, &at, 1);
  if (first) *first = a;
  if (second) *second = b;
}

std::u16string shown_spin_format(const std::u16string& format) { return format.empty() ? u"%g" : format; }

bool spin_format_ok(const std::u16string& f) {
  int conversions = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] == u';') return false;
    if (f[i] != u'%') continue;
    if (++i < f.size() && f[i] == u'%') continue;
    while (i < f.size() && (f[i] == u'-' || f[i] == u'+' || f[i] == u' ' || f[i] == u'#' || f[i] == u'0')) ++i;
    int width = 0;
    while (i < f.size() && digit(f[i])) ++i, ++width;
    if (width > 2) return false;
    if (i < f.size() && f[i] == u'.') {
      int precision = 0;
      ++i;
      while (i < f.size() && digit(f[i])) ++i, ++precision;
      if (precision > 2) return false;
    }
    if (i >= f.size()) return false;
    const char16_t c = f[i];
    if (c != u'f' && c != u'e' && c != u'E' && c != u'g' && c != u'G') return false;
    ++conversions;
  }
  return conversions == 1;
}

std::u16string spin_number_text(double value) {
  char b[64];
  const int n = std::snprintf(b, sizeof b, "%g", value);
  return std::u16string(b, b + (n > 0 && n < static_cast<int>(sizeof b) ? n : 0));
}

}  // namespace qe::treeed
