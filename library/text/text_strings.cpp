// 16-bit string functions and small 8-bit helpers.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "library/text/text_internal.h"

namespace qe {

void lower_in_place(char* text) {
  for (; *text; ++text)
    if (std::isupper(static_cast<unsigned char>(*text))) *text = static_cast<char>(*text + 32);
}

}  // namespace qe

extern "C" {

QE_API int unicode_len(const qe_wchar* text) {
  const qe_wchar* p = text;
  while (*p) ++p;
  return static_cast<int>(p - text);
}

QE_API qe_wchar* unicode_cpy(qe_wchar* dst, const qe_wchar* src) {
  while ((*dst = *src++) != 0) ++dst;
  return dst;
}

QE_API qe_wchar* unicode_cat(qe_wchar* dst, const qe_wchar* src) {
  return unicode_cpy(dst + unicode_len(dst), src);
}

QE_API qe_wchar* unicode_ncpy(qe_wchar* dst, const qe_wchar* src, int n) {
  int i = 0;
  for (; i < n && src[i]; ++i) dst[i] = src[i];
  // A source of exactly n units gets no terminator.
  if (i < n || src[i]) dst[i] = 0;
  return dst + i;
}

QE_API int unicode_cmp(const qe_wchar* a, const qe_wchar* b) {
  // With a null text the pointers are compared; only their order is given,
  // since a 64-bit difference does not fit the result.
  if (!a || !b) return a == b ? 0 : (a < b ? -1 : 1);
  while (*a && *a == *b) ++a, ++b;
  return static_cast<int>(*a) - static_cast<int>(*b);
}

QE_API int unicode_ncmp(const qe_wchar* a, const qe_wchar* b, int n) {
  if (n <= 0) return 0;
  return std::memcmp(a, b, 2 * static_cast<size_t>(n));
}

QE_API int unicode_ansi_cmp(const qe_wchar* text, const char* ansi) {
  for (;; ++text, ++ansi) {
    const int unit = *text;
    const int byte = static_cast<signed char>(*ansi);
    if (unit != byte || unit == 0) return unit - byte;
  }
}

QE_API long wcs_to_l(const qe_wchar* text) {
  char digits[100];
  int n = 0;
  for (; n < 99; ++n) {
    const qe_wchar u = text[n];
    if (u != '\t' && u != ' ' && u != '+' && u != '-' && (u < '0' || u > '9')) break;
    digits[n] = static_cast<char>(u);
  }
  digits[n] = 0;
  return std::atol(digits);
}

}  // extern "C"
