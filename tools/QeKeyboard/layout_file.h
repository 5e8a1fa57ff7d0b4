// Keyboard layout files (.kbd): a 24-byte header of six 32-bit words and four
// tables of 96 UTF-16 units, little-endian as written; the reader also takes
// the swapped byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/QeKeyboard/key_tables.h"

namespace qe {

constexpr int kLayoutHeaderSize = 24;
constexpr int kLayoutTableBytes = 192;
constexpr int kLayoutFileSize = kLayoutHeaderSize + 4 * kLayoutTableBytes;  // 792

// The file bytes for a layout.
std::vector<uint8_t> encode_keyboard_layout(const KeyboardLayout& layout);

// `data` holds the file's first bytes (header and as much of the tables as
// there is), `file_size` the whole file's length. On success the tables and
// the type are replaced; on failure `layout` is left as it was.
[[nodiscard]] bool decode_keyboard_layout(const uint8_t* data, size_t size, uint64_t file_size,
                                          KeyboardLayout& layout);

// 0 or -1; a failed read leaves `layout` alone.
int read_keyboard_layout(const char* path, KeyboardLayout& layout);
// 0 or -1 (file cannot be created). Names holding "bn.kbd" or "hi.kbd" get the
// conjunct placeholders on Shift 4..9, in `layout` too.
int write_keyboard_layout(const char* path, KeyboardLayout& layout);

// The decimal key shows "," for the German layout.
const char16_t* decimal_key_text(const char* path);

}  // namespace qe
