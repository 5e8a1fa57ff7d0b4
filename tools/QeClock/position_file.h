// Small position and settings files of the clock, the core meter and the
// power-supply demonstration: KEY:value or Key=value lines in the user directory.
#pragma once
#include <string>

// The number after the first occurrence of `key` in `text` (up to its first NUL):
// from the key's second character on, the first ':' or '=' is the separator and
// the decimal digits directly behind it, with an optional '-', are the value.
// -1 when the key or a separator is missing; 0 without digits or when they do
// not fit 32 bits.
long cfg_get_number(const char* text, const char* key);

namespace qe::clock {

// The whole file when `path` names a readable regular file (a directory or a
// device counts as no file); at most `limit` bytes are kept.
bool read_settings_text(const std::string& path, std::string* text, size_t limit = 1 << 16);

// Writes `text` to `path` with mode 0600, replacing an old file; false on failure.
bool write_settings_text(const std::string& path, const std::string& text);

}  // namespace qe::clock
