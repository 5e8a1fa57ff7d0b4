// Keys and values of the server's small configuration texts (language files):
// "KEY:value" entries, ',' or a line end closing a value, '*' commenting a key.
#pragma once
#include <cstdint>
#include <string>

namespace qe {

// The 1-based position of `key` in `text` from position `start` on; 0 when absent.
int32_t find_key_in_wtext(int32_t start, const char16_t* text, const char* key);
// Copies the value at `*pos` (0-based) into `out` up to NUL, CR, LF or ','; a ':'
// drops what came before it. `*pos` moves past a closing ',' only. Its length.
int32_t parse_config_value(const char16_t* text, int32_t* pos, std::u16string* out);
// The value of the first entry of `key` that no '*' comments out; `fallback`
// (8-bit, may be null) when there is none or it is empty.
void read_config_key(std::u16string* out, const char* fallback, const char16_t* text, const char* key);

}  // namespace qe
