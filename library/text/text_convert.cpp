// 8-bit <-> 16-bit conversion under the current encoding, and the allocating
// and temporary forms.
#include <cstdint>
#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "library/text/text_internal.h"

namespace {

constexpr qe_wchar kTextCtrlW = 0xFFFF;  // 16-bit text control: 3 units follow
constexpr unsigned char kTextCtrlA = 5;  // 8-bit text control: 3 bytes follow
constexpr int kIconCtrl = 4;             // icon sequence in both forms: 7 follow
constexpr int kTextCtrlArgs = 3;
constexpr int kIconCtrlArgs = 7;
constexpr qe_wchar kEuro = 0x20AC;
constexpr unsigned char kEuroByte = 0x80;

// An inline code at src[i - 1]: writes its 8-bit form and copies its
// arguments as low bytes (a terminator among them ends the text there).
// False for any other unit.
bool narrow_inline(qe_wchar u, const qe_wchar* src, size_t& i, unsigned char* dst, size_t& o) {
  int count;
  if (u == kTextCtrlW) {
    dst[o++] = kTextCtrlA;
    count = kTextCtrlArgs;
  } else if (u == kIconCtrl) {
    dst[o++] = kIconCtrl;
    count = kIconCtrlArgs;
  } else {
    return false;
  }
  for (int k = 0; k < count && src[i]; ++k) dst[o++] = static_cast<unsigned char>(src[i++]);
  return true;
}

size_t widen_args(const unsigned char* src, size_t& i, qe_wchar* dst, size_t o, int count) {
  for (int k = 0; k < count && src[i]; ++k) dst[o++] = src[i++];
  return o;
}

int single_byte_to_unicode(const unsigned char* src, qe_wchar* dst) {
  // Backwards, so that src and dst may be the same buffer.
  const size_t n = std::strlen(reinterpret_cast<const char*>(src));
  dst[n] = 0;
  for (size_t i = n; i-- > 0;) {
    const unsigned char c = src[i];
    dst[i] = c == kTextCtrlA ? kTextCtrlW : c;
  }
  return static_cast<int>(n);
}

int unicode_to_single_byte(const qe_wchar* src, unsigned char* dst) {
  size_t i = 0, o = 0;
  while (const qe_wchar u = src[i]) {
    ++i;
    if (!narrow_inline(u, src, i, dst, o)) dst[o++] = u >= 256 ? '?' : static_cast<unsigned char>(u);
  }
  dst[o] = 0;
  return static_cast<int>(o);
}

// The multibyte decoder over a source that does not overlap dst.
int decode_multibyte(const unsigned char* s, qe_wchar* dst) {
  const bool utf8 = qe_set_utf8(-1) == 1;
  const bool raw = (qe_set_text_formating(-1) & qe::kRawText8) != 0;
  size_t i = 0, o = 0;
  while (const unsigned char c = s[i]) {
    if (!raw && c == kTextCtrlA) {
      dst[o++] = kTextCtrlW;
      ++i;
      o = widen_args(s, i, dst, o, kTextCtrlArgs);
      continue;
    }
    if (!raw && c == kIconCtrl) {
      dst[o++] = kIconCtrl;
      ++i;
      o = widen_args(s, i, dst, o, kIconCtrlArgs);
      continue;
    }
    if (utf8) {
      if (c < 0x80) {
        dst[o++] = c;
        i += 1;
      } else if (c < 0xC0) {
        i += 1;  // a continuation byte where a character should start
      } else if (c < 0xE0) {
        if (!s[i + 1]) {
          dst[o] = 0;
          return -1;
        }
        dst[o++] = static_cast<qe_wchar>((c & 0x1F) << 6 | (s[i + 1] & 0x3F));
        i += 2;
      } else if (c < 0xF0) {
        if (!s[i + 1] || !s[i + 2]) {
          dst[o] = 0;
          return -1;
        }
        dst[o++] = static_cast<qe_wchar>((c & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
        i += 3;
      } else {
        // Four-byte lead: kept as one unit of its own value; its continuation
        // bytes are then skipped as strays.
        dst[o++] = c;
        i += 1;
      }
      continue;
    }
    const int length = qe_multibyte_len(reinterpret_cast<const char*>(s + i));
    int code = 0;
    for (int k = 0; k < length; ++k) code = code << 8 | s[i + k];
    const int unit = qe_local_to_unicode(nullptr, code);
    if (length > 1 && unit == 0xFFFF) {
      for (int k = 0; k < length; ++k) dst[o++] = s[i + k];  // unmapped: byte by byte
    } else {
      dst[o++] = static_cast<qe_wchar>(unit);
    }
    i += length;
  }
  dst[o] = 0;
  return static_cast<int>(o);
}

bool overlaps(const void* a, size_t a_size, const void* b, size_t b_size) {
  const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return x < y + b_size && y < x + a_size;
}

// The temporary block shared by the temp_ converters.
void*& temp_slot() {
  static void* block = nullptr;
  return block;
}

void* replace_temp(void* block) {
  qe_free(temp_slot());
  temp_slot() = block;
  return block;
}

// An id passes through; the slot is emptied all the same.
void* pass_id_through_temp(const void* id) {
  replace_temp(nullptr);
  return const_cast<void*>(id);
}

bool is_id(const void* value) { return !_qe_addr_check(reinterpret_cast<intptr_t>(value)); }

// An id handed back in the caller's pointer type.
template <typename To>
To* as(const void* id) {
  return static_cast<To*>(const_cast<void*>(id));
}

using ToNarrow = int (*)(const qe_wchar*, char*);
using ToWide = int (*)(const char*, qe_wchar*);

// A heap block with the 8-bit form: three bytes per unit and the terminator.
char* narrow_block(const qe_wchar* text, ToNarrow convert) {
  auto* block = static_cast<char*>(qe_alloc(3L * unicode_len(text) + 1));
  if (block) convert(text, block);
  return block;
}

// The 8-bit form made in a temporary (4 bytes per unit), returned as a block
// of its exact size.
char* exact_narrow_block(const qe_wchar* text, ToNarrow convert) {
  std::string buffer(4 * static_cast<size_t>(unicode_len(text)) + 1, '\0');
  const int n = convert(text, buffer.data());
  auto* block = static_cast<char*>(qe_alloc(n + 1L));
  if (block) std::memcpy(block, buffer.data(), static_cast<size_t>(n) + 1);
  return block;
}

// A 16-bit form never has more units than the 8-bit text has bytes.
qe_wchar* wide_block(const char* text, ToWide convert) {
  auto* block = static_cast<qe_wchar*>(qe_alloc(2L * static_cast<long>(std::strlen(text)) + 2));
  if (block) convert(text, block);
  return block;
}

}  // namespace

extern "C" {

QE_API int mb_to_unicode(const char* src, qe_wchar* dst) {
  if (!dst) return 0;
  if (!src || !*src) {
    *dst = 0;
    return 0;
  }
  const size_t n = std::strlen(src);
  if (overlaps(src, n + 1, dst, 2 * (n + 1))) {
    const std::string copy(src, n);
    return decode_multibyte(reinterpret_cast<const unsigned char*>(copy.c_str()), dst);
  }
  return decode_multibyte(reinterpret_cast<const unsigned char*>(src), dst);
}

QE_API int unicode_to_mb(const qe_wchar* src, char* dst) {
  if (!dst) return 0;
  auto* out = reinterpret_cast<unsigned char*>(dst);
  size_t i = 0, o = 0;
  if (src) {
    const bool utf8 = qe_set_utf8(-1) == 1;
    const bool have_table = qe::current_code_table() != nullptr;
    while (const qe_wchar u = src[i]) {
      ++i;
      if (narrow_inline(u, src, i, out, o)) {
        continue;
      } else if (u == kEuro) {
        out[o++] = kEuroByte;
      } else if (utf8) {
        if (u < 0x80) {
          out[o++] = static_cast<unsigned char>(u);
        } else if (u < 0x800) {
          out[o++] = static_cast<unsigned char>(0xC0 | u >> 6);
          out[o++] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        } else {
          out[o++] = static_cast<unsigned char>(0xE0 | u >> 12);
          out[o++] = static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F));
          out[o++] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        }
      } else if (!have_table) {
        // Without a table nothing above 255 has a byte form.
        out[o++] = u >= 256 ? '?' : static_cast<unsigned char>(u);
      } else {
        const int local = qe_unicode_to_local(nullptr, u);
        if (local == 0xFFFF) {
          out[o++] = '?';
        } else if (local >= 256) {
          out[o++] = static_cast<unsigned char>(local >> 8);
          out[o++] = static_cast<unsigned char>(local);
        } else {
          out[o++] = static_cast<unsigned char>(local);
        }
      }
    }
  }
  out[o] = 0;
  return static_cast<int>(o);
}

QE_API int ansi_to_unicode(const char* src, qe_wchar* dst) {
  if (!dst) return 0;
  if (!src) {
    *dst = 0;
    return 0;
  }
  if (qe::multibyte_active()) return mb_to_unicode(src, dst);
  return single_byte_to_unicode(reinterpret_cast<const unsigned char*>(src), dst);
}

QE_API int ansi_to_wcs(const char* src, qe_wchar* dst) { return ansi_to_unicode(src, dst); }

QE_API int unicode_to_ansi(const qe_wchar* src, char* dst) {
  if (!dst) return 0;
  if (!src) {
    *dst = 0;
    return 0;
  }
  if (qe::multibyte_active()) return unicode_to_mb(src, dst);
  return unicode_to_single_byte(src, reinterpret_cast<unsigned char*>(dst));
}

QE_API int wcs_to_ansi(const qe_wchar* src, char* dst) { return unicode_to_ansi(src, dst); }

QE_API int mb_to_wcs(const char* src, qe_wchar* dst) { return mb_to_unicode(src, dst); }

QE_API int wcs_to_mb(const qe_wchar* src, char* dst) {
  if (!dst) return 0;
  if (!src) {
    *dst = 0;
    return 0;
  }
  // Through a temporary of 4 bytes per unit, so that src and dst may overlap.
  std::string buffer(4 * static_cast<size_t>(unicode_len(src)) + 1, '\0');
  const int n = unicode_to_mb(src, buffer.data());
  std::memcpy(dst, buffer.data(), static_cast<size_t>(n) + 1);
  return n;
}

QE_API int wcs_to_utf8(const qe_wchar* src, char* dst) {
  const int previous = qe_set_utf8(1);
  const int n = wcs_to_mb(src, dst);
  qe_set_utf8(previous);
  return n;
}

QE_API int utf8_to_wcs(const char* src, qe_wchar* dst) {
  const int previous = qe_set_utf8(1);
  const int n = mb_to_wcs(src, dst);
  qe_set_utf8(previous);
  return n;
}

QE_API int wcs_to_unicode(qe_wchar* dst, const qe_wchar* src) {
  if (!dst) return 0;
  if (!src) {
    *dst = 0;
    return 0;
  }
  const int n = unicode_len(src);
  std::memmove(dst, src, (static_cast<size_t>(n) + 1) * sizeof(qe_wchar));
  return n;
}

QE_API int unicode_to_wcs(const qe_wchar* src, qe_wchar* dst) {
  // memmove copies as if from the end when the two overlap that way.
  return wcs_to_unicode(dst, src);
}

QE_API char* alloc_ansi_from_unicode(const qe_wchar* text) {
  return is_id(text) ? as<char>(text) : narrow_block(text, unicode_to_ansi);
}

QE_API char* alloc_ansi_from_wcs(const qe_wchar* text) {
  return is_id(text) ? as<char>(text) : exact_narrow_block(text, wcs_to_ansi);
}

QE_API qe_wchar* alloc_wcs_from_ansi(const char* text) {
  return is_id(text) ? as<qe_wchar>(text) : wide_block(text, ansi_to_wcs);
}

QE_API qe_wchar* wcs_alloc_string(const qe_wchar* text) {
  if (is_id(text)) return as<qe_wchar>(text);
  const long n = unicode_len(text);
  auto* block = static_cast<qe_wchar*>(qe_alloc(2 * n + 2));
  if (block) std::memcpy(block, text, static_cast<size_t>(2 * n + 2));
  return block;
}

QE_API char* qe_alloc_mb_filename_from_wcs(const qe_wchar* name) {
  return is_id(name) ? as<char>(name) : exact_narrow_block(name, wcs_to_mb);
}

QE_API qe_wchar* qe_alloc_wcs_filename_from_mb(const char* name) {
  return is_id(name) ? as<qe_wchar>(name) : wide_block(name, mb_to_wcs);
}

// The new result is made before the old block goes, so that a temporary may
// be passed to the next temp_ call. An id passes through; the slot is emptied
// all the same.
QE_API char* temp_unicode_to_ansi(const qe_wchar* text) {
  if (is_id(text)) return as<char>(pass_id_through_temp(text));
  return static_cast<char*>(replace_temp(narrow_block(text, unicode_to_ansi)));
}

QE_API char* temp_wcs_to_ansi(const qe_wchar* text) {
  if (is_id(text)) return as<char>(pass_id_through_temp(text));
  return static_cast<char*>(replace_temp(narrow_block(text, wcs_to_ansi)));
}

QE_API qe_wchar* temp_ansi_to_wcs(const char* text) {
  if (is_id(text)) return as<qe_wchar>(pass_id_through_temp(text));
  return static_cast<qe_wchar*>(replace_temp(wide_block(text, ansi_to_wcs)));
}

QE_API qe_wchar* qe_alloc_wcs(long n) {
  if (n < 0) return nullptr;
  return static_cast<qe_wchar*>(qe_alloc(2 * n + 2));
}

}  // extern "C"
