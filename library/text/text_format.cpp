// The library's printf engine for 16-bit output.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "library/text/text_internal.h"

namespace {

enum Flag : unsigned {
  kLeft = 1,       // "-"
  kPlus = 2,       // "+"
  kSpace = 4,      // " "
  kSpecial = 8,    // "#"
  kZeroPad = 16,   // "0"
  kSigned = 32,    // d, i
  kUpper = 64,     // X
};

// Collects the output; beyond the capacity units are counted, not stored.
class Sink {
 public:
  Sink(qe_wchar* dst, size_t capacity) : dst_(dst), capacity_(capacity) {}
  void put(qe_wchar u) {
    if (count_ < capacity_) dst_[count_] = u;
    ++count_;
  }
  void pad(qe_wchar u, long n) {
    for (; n > 0; --n) put(u);
  }
  size_t count() const { return count_; }
  void finish() { dst_[count_ < capacity_ ? count_ : capacity_] = 0; }

 private:
  qe_wchar* dst_;
  size_t capacity_;
  size_t count_ = 0;
};

// One integer field: sign, base prefix, zero-filled digits, padding.
void number(Sink& out, uint64_t magnitude, bool negative, int base, long width, long precision, unsigned flags) {
  const char* digits = flags & kUpper ? "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ" : "0123456789abcdefghijklmnopqrstuvwxyz";
  if (base < 2 || base > 36) return;
  if (flags & kLeft) flags &= ~kZeroPad;
  const qe_wchar fill = flags & kZeroPad ? '0' : ' ';
  char sign = 0;
  if (flags & kSigned) {
    if (negative)
      sign = '-';
    else if (flags & kPlus)
      sign = '+';
    else if (flags & kSpace)
      sign = ' ';
  }
  if (sign) --width;
  if (flags & kSpecial) width -= base == 16 ? 2 : base == 8 ? 1 : 0;
  char tmp[66];
  int n = 0;
  if (magnitude == 0) tmp[n++] = '0';
  for (; magnitude; magnitude /= static_cast<unsigned>(base)) tmp[n++] = digits[magnitude % static_cast<unsigned>(base)];
  if (n > precision) precision = n;
  width -= precision;
  if (!(flags & (kZeroPad | kLeft))) out.pad(' ', width), width = 0;
  if (sign) out.put(static_cast<qe_wchar>(sign));
  if (flags & kSpecial) {
    if (base == 8) {
      out.put('0');
    } else if (base == 16) {
      out.put('0');
      out.put(static_cast<qe_wchar>(digits[33]));
    }
  }
  if (!(flags & kLeft)) out.pad(fill, width), width = 0;
  out.pad('0', precision - n);
  while (n > 0) out.put(static_cast<qe_wchar>(tmp[--n]));
  out.pad(' ', width);
}

// A double as the platform truncates it to a 32-bit integer; values outside
// the range give the "integer indefinite" 0x80000000.
int32_t truncate_double(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool is_digit(qe_wchar u) { return u >= '0' && u <= '9'; }

}  // namespace

namespace qe {

int format_units(qe_wchar* dst, size_t capacity, int kind, const qe_wchar* format, va_list args) {
  Sink out(dst, capacity);
  va_list ap;
  va_copy(ap, args);
  for (const qe_wchar* f = format; f && *f; ++f) {
    if (*f != '%') {
      out.put(*f);
      continue;
    }
    unsigned flags = 0;
    for (;;) {
      const qe_wchar c = *++f;
      if (c == '-')
        flags |= kLeft;
      else if (c == '+')
        flags |= kPlus;
      else if (c == ' ')
        flags |= kSpace;
      else if (c == '#')
        flags |= kSpecial;
      else if (c == '0')
        flags |= kZeroPad;
      else
        break;
    }
    long width = -1;
    if (is_digit(*f)) {
      width = 0;
      for (; is_digit(*f); ++f) width = width < 100000 ? width * 10 + (*f - '0') : width;
    } else if (*f == '*') {
      ++f;
      width = va_arg(ap, int);
      if (width < 0) {
        width = -width;
        flags |= kLeft;
      }
    }
    long precision = -1;
    if (*f == '.') {
      ++f;
      precision = 0;
      if (is_digit(*f)) {
        for (; is_digit(*f); ++f) precision = precision < 100000 ? precision * 10 + (*f - '0') : precision;
      } else if (*f == '*') {
        ++f;
        precision = va_arg(ap, int);
        if (precision < 0) precision = 0;
      }
    }
    qe_wchar qualifier = 0;
    if (*f == 'h' || *f == 'l' || *f == 'L' || *f == 'Z') {
      qualifier = *f++;
      while (qualifier == 'l' && *f == 'l') ++f;  // "ll" is long as well
    }

    int base = 10;
    switch (*f) {
      case 'c': {
        if (!(flags & kLeft)) out.pad(' ', width - 1);
        out.put(static_cast<qe_wchar>(va_arg(ap, int)));
        if (flags & kLeft) out.pad(' ', width - 1);
        continue;
      }
      case 's': {
        const void* arg = va_arg(ap, const void*);
        std::u16string widened;
        const qe_wchar* s = u"<NULL>";
        if (arg && kind == 1) {
          const auto* text = static_cast<const char*>(arg);
          widened.resize(std::strlen(text) + 1);
          ansi_to_wcs(text, widened.data());
          s = widened.c_str();
        } else if (arg) {
          s = static_cast<const qe_wchar*>(arg);
        }
        long len = 0;
        while (s[len] && (precision < 0 || len < precision)) ++len;
        if (!(flags & kLeft)) out.pad(' ', width - len);
        for (long i = 0; i < len; ++i) out.put(s[i]);
        if (flags & kLeft) out.pad(' ', width - len);
        continue;
      }
      case 'p':
        if (width == -1) {
          width = 8;
          flags |= kZeroPad;
        }
        number(out, reinterpret_cast<uintptr_t>(va_arg(ap, void*)), false, 16, width, precision, flags);
        continue;
      case 'n':
        if (qualifier == 'l')
          *va_arg(ap, long*) = static_cast<long>(out.count());
        else
          *va_arg(ap, int*) = static_cast<int>(out.count());
        continue;
      case '%':
        out.put('%');
        continue;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        // The C library formats floating point; the field is rebuilt from the
        // parsed values so that "*" and length modifiers never reach it.
        std::string conversion = "%";
        if (flags & kLeft) conversion += '-';
        if (flags & kPlus) conversion += '+';
        if (flags & kSpace) conversion += ' ';
        if (flags & kSpecial) conversion += '#';
        if (flags & kZeroPad) conversion += '0';
        if (width >= 0) conversion += std::to_string(width);
        if (precision >= 0) {
          conversion += '.';
          conversion += std::to_string(precision);
        }
        conversion += static_cast<char>(*f);
        char text[104];
        std::snprintf(text, sizeof text, conversion.c_str(), va_arg(ap, double));
        qe_wchar wide[104];
        const int n = ansi_to_wcs(text, wide);
        for (int i = 0; i < n; ++i) out.put(wide[i]);
        continue;
      }
      case 'o':
        base = 8;
        break;
      case 'X':
        flags |= kUpper;
        [[fallthrough]];
      case 'x':
        base = 16;
        break;
      case 'd':
      case 'i':
        flags |= kSigned;
        break;
      case 'u':
        break;
      default:
        out.put('%');
        if (*f)
          out.put(*f);
        else
          --f;  // a "%" at the end
        continue;
    }

    // Integers: 32-bit unless "l" asks for a long.
    const bool is_signed = flags & kSigned;
    int64_t value;
    if (qualifier == 'l') {
      value = is_signed ? va_arg(ap, long) : static_cast<int64_t>(va_arg(ap, unsigned long));
    } else if (qualifier == 'L') {
      const int32_t v = truncate_double(va_arg(ap, double));
      value = is_signed ? int64_t{v} : int64_t{static_cast<uint32_t>(v)};
    } else if (qualifier == 'h') {
      const int v = va_arg(ap, int);
      value = is_signed ? int64_t{static_cast<int16_t>(v)} : int64_t{static_cast<uint16_t>(v)};
    } else {
      value = is_signed ? va_arg(ap, int) : static_cast<int64_t>(va_arg(ap, unsigned));
    }
    const bool negative = is_signed && value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    number(out, magnitude, negative, base, width, precision, flags);
  }
  va_end(ap);
  out.finish();
  return static_cast<int>(out.count());
}

}  // namespace qe

extern "C" {

QE_API int qe_vsprintf(qe_wchar* dst, int kind, const qe_wchar* format, va_list args) {
  if (!dst) return 0;
  return qe::format_units(dst, SIZE_MAX, kind, format, args);
}

QE_API int unicode_sprintf(qe_wchar* dst, const qe_wchar* format, ...) {
  constexpr size_t kLimit = 1000;
  qe_wchar buffer[kLimit + 1];
  va_list ap;
  va_start(ap, format);
  const int produced = qe::format_units(buffer, kLimit, 0, format, ap);
  va_end(ap);
  const int n = produced < static_cast<int>(kLimit) ? produced : static_cast<int>(kLimit);
  if (dst) std::memcpy(dst, buffer, (static_cast<size_t>(n) + 1) * sizeof(qe_wchar));
  return n;
}

QE_API int wcsprintf(qe_wchar* dst, const qe_wchar* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int n = qe_vsprintf(dst, 0, format, ap);
  va_end(ap);
  return n;
}

QE_API int unicode_ansi_sprintf(qe_wchar* dst, const char* format, ...) {
  if (!dst) return 0;
  auto* narrow = reinterpret_cast<char*>(dst);
  va_list ap;
  va_start(ap, format);
  std::vsprintf(narrow, format, ap);
  va_end(ap);
  return ansi_to_unicode(narrow, dst);
}

}  // extern "C"
