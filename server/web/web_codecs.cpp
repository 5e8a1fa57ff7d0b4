#include "web_codecs.h"

#include "library/trace/debug_channel.h"
#include "sha1.h"

namespace qe {

bool websocket_accept_key(std::string& text) {
  std::optional<Sha1Digest> d = sha1(text);
  if (!d) {
    qe_dll_printf("ViZuduz: can't compute SHA1\n");
    return false;
  }
  text.assign(reinterpret_cast<const char*>(d->data()), d->size());
  return true;
}

void base64_encode(std::string& text) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((text.size() + 2) / 3 * 4);
  size_t i = 0;
  auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(text[k])); };
  for (; i + 3 <= text.size(); i += 3) {
    uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  size_t rest = text.size() - i;
  if (rest) {
    uint32_t v = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  text = std::move(out);
}

size_t utf8_put_char(char* out, const char16_t* units, size_t count) {
  size_t n = 0;
  auto put = [&](uint32_t b) { out[n++] = static_cast<char>(b); };
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      bool pair = c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
      if (pair) {
        c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00u);
      } else {
        c = 0xFFFD;
      }
    }
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | c >> 6), put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      put(0xE0 | c >> 12), put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
    } else {
      put(0xF0 | c >> 18), put(0x80 | ((c >> 12) & 0x3F)), put(0x80 | ((c >> 6) & 0x3F)), put(0x80 | (c & 0x3F));
    }
  }
  return n;
}

std::string utf8_from_wide(const char16_t* text) {
  if (!text) return {};
  size_t len = 0;
  while (text[len]) ++len;
  std::string out(3 * len, '\0');
  out.resize(utf8_put_char(out.data(), text, len));
  return out;
}

}  // namespace qe
