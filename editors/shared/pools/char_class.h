// The valid-character tables of the user character classes of edit fields:
// 256 16-bit characters, entry c the character input c becomes, 0 refused.
#pragma once
#include <string>
#include <vector>

namespace qe::pools {

// Shown in place of a refused character.
constexpr char16_t kRefusedMark = u'\u00B7';

// The 96 characters the editor shows for entries 0x20..0x7F; a class with
// nothing in entries 1..255 shows as the identity.
std::u16string char_class_field(const char16_t* table);
// Writes an edited field back into entries 0x20..0x7F (the mark, or a field
// too short, refusing); entries 0x80 and above keep their values.
void apply_char_class_field(char16_t* table, const std::u16string& field);

// Each position of the field is one character's mapping, so no key may
// shorten it: DELETE marks the position at `caret` refused and moves right,
// backspace only moves left; the caret stays within the field. The field and
// caret after `key` (8 backspace, 127 DELETE; other keys change nothing).
struct ClassFieldStep {
  std::u16string field;
  int caret;
};
ClassFieldStep char_class_key(std::u16string field, int caret, int key);

// The names a new font entry never offers: the built-in fonts, then the
// descriptions of the loaded font-pool table (as 8-bit text).
std::vector<std::string> font_exclusions();

}  // namespace qe::pools
