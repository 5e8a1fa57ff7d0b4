// Texts of objects, pool entries and system kinds, shared by the get handlers,
// the set handlers and the drawing code.
#pragma once
#include <cstdint>
#include <string>

#include "object.h"

namespace qe {

// The UTF-16 text of object (tree, number), of pool entry `number` (tree -2 or
// -6) or of system kind `number` (tree -1); index picks a line or entry. Owned
// by the server; a temporary copy lives until the next call. Null with the
// error word set when there is none.
const char16_t* get_text_of(int32_t number, int32_t tree, int32_t index);
// The language text of a window-menu or button kind; null with 0x0716AC02.
const char16_t* system_text(int32_t kind);
// The language text of a dialogue button type (OK, CANCEL, CONTINUE, YES, NO),
// which has no text of its own; null for other types.
const char16_t* standard_button_text(int16_t type);
// The language-table slot of a system-text kind, -1 for none; START is the
// server's own language's.
inline constexpr int32_t kSystemTextStart = -77;
int32_t system_text_slot(int32_t kind);
// The first entry-text slot of a state object and its entry count.
char16_t** entry_text_block(int32_t tree, int32_t number, int32_t* count);
// Index of the character-class table whose class character is `c`, -1 none.
int32_t find_char_class(char16_t c);
// Whether `name` is an entry of `table` (n slots) other than `excluded`.
bool name_in_table(char* const* table, int32_t n, const char* name, int32_t excluded);
// Whether `name` names an entry of a text, icon, bitmap or font pool other than id `excluded`.
bool name_in_pool(const char* name, int32_t excluded);
// The installation directory (command 107's answer), found once and kept:
// the library's search, else the directory above the server program's own.
const std::string& get_rscpath();
// A text as replies carry it: form feeds become tabs.
std::u16string reply_form(const char16_t* text);

// The mark bytes a list of `lines` lines has.
inline int32_t mark_bytes(int32_t lines) { return lines > 0 ? lines / 8 + 1 : 0; }

}  // namespace qe
