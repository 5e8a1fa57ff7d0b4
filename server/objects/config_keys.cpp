#include "server/objects/config_keys.h"

#include "library/files/dirs.h"

namespace qe {

int32_t find_key_in_wtext(int32_t start, const char16_t* text, const char* key) {
  if (!text || !key || !*key) return 0;
  const std::u16string wide(key, key + std::char_traits<char>::length(key));
  return qe_findstrW(start, reinterpret_cast<const qe_wchar*>(text), reinterpret_cast<const qe_wchar*>(wide.c_str()));
}

int32_t parse_config_value(const char16_t* text, int32_t* pos, std::u16string* out) {
  out->clear();
  int32_t at = *pos;
  for (; text[at] && text[at] != u'\r' && text[at] != u'\n' && text[at] != u','; ++at) {
    if (text[at] == u':')
      out->clear();
    else
      out->push_back(text[at]);
  }
  if (text[at] == u',') ++at;
  *pos = at;
  return int32_t(out->size());
}

void read_config_key(std::u16string* out, const char* fallback, const char16_t* text, const char* key) {
  out->clear();
  const int32_t length = int32_t(std::char_traits<char>::length(key));
  int32_t found = find_key_in_wtext(1, text, key);
  while (found > 1 && text[found - 2] == u'*') found = find_key_in_wtext(found + length, text, key);
  if (found > 0) {
    int32_t pos = found - 1 + length;
    parse_config_value(text, &pos, out);
  }
  if (out->empty() && fallback)
    for (const char* c = fallback; *c; ++c) out->push_back(char16_t(static_cast<unsigned char>(*c)));
}

}  // namespace qe
