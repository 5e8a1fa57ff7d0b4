#include "platform/x11/x11_text.h"

#include <cstdint>

namespace qe::platform {
namespace {

void put_utf16(std::u16string& out, uint32_t cp) {
  if (cp < 0x10000) {
    out += char16_t(cp);
    return;
  }
  cp -= 0x10000;
  out += char16_t(0xd800 + (cp >> 10));
  out += char16_t(0xdc00 + (cp & 0x3ff));
}

}  // namespace

std::string utf8_from_utf16(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < s.size() && s[i + 1] >= 0xdc00 && s[i + 1] < 0xe000)
      c = 0x10000 + ((c - 0xd800) << 10) + (s[++i] - 0xdc00);
    else if (c >= 0xd800 && c < 0xe000)
      c = 0xfffd;
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xc0 | c >> 6);
      out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += char(0xe0 | c >> 12);
      out += char(0x80 | ((c >> 6) & 0x3f));
      out += char(0x80 | (c & 0x3f));
    } else {
      out += char(0xf0 | c >> 18);
      out += char(0x80 | ((c >> 12) & 0x3f));
      out += char(0x80 | ((c >> 6) & 0x3f));
      out += char(0x80 | (c & 0x3f));
    }
  }
  return out;
}

// The lead byte fixes the length and the range of the first continuation
// byte; that rules out overlong forms, surrogates and values above U+10FFFF.
// A sequence that breaks off gives one U+FFFD for what was read of it.
std::u16string utf16_from_utf8(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t c = uint8_t(s[i]);
    if (c < 0x80) {
      out += char16_t(c);
      ++i;
      continue;
    }
    int need = 0;
    uint32_t cp = 0;
    uint8_t lo = 0x80, hi = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
      need = 1, cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      need = 2, cp = c & 0x0f;
      if (c == 0xe0) lo = 0xa0;
      if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      need = 3, cp = c & 0x07;
      if (c == 0xf0) lo = 0x90;
      if (c == 0xf4) hi = 0x8f;
    } else {
      out += u'\xfffd';
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      const uint8_t b = j < s.size() ? uint8_t(s[j]) : 0;
      if (j >= s.size() || b < lo || b > hi) {
        ok = false;
        break;
      }
      cp = cp << 6 | (b & 0x3f);
      lo = 0x80, hi = 0xbf;
    }
    if (ok) put_utf16(out, cp);
    else out += u'\xfffd';
    i = j;
  }
  return out;
}

std::string latin1_from_utf16(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    out += c < 0x100 ? char(c) : '?';
    // A surrogate pair is one character.
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < s.size() && s[i + 1] >= 0xdc00 && s[i + 1] < 0xe000) ++i;
  }
  return out;
}

std::u16string utf16_from_latin1(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char c : s) out += char16_t(uint8_t(c));
  return out;
}

}  // namespace qe::platform
