// The layout editor's model: what a key edit does to the tables, and the
// character viewer's start offset.
#pragma once

#include "tools/QeKeyboard/key_tables.h"

namespace qe {

// Value for set_key_char: toggle the dead mark.
constexpr int kToggleDead = -1;

// Stores `value` for `object` at `level` (0 clears, -1 toggles the dead mark of
// an entry holding a dead character). Returns the entry as it is now, or -1
// when the object shows no key.
int set_key_char(KeyboardLayout& layout, int level, int object, int value);

// Popup entries of a right click on a key.
enum class KeyMenuChoice { Select = 0, ToggleDead = 2, Delete = 4 };

// The viewer's page offset: Greek and Cyrillic start at their block.
long viewer_start_offset(long offset);
// After a choice the viewer reopens at the chosen character's page of 128.
long viewer_offset_after(char16_t chosen);

// The chosen character from a -57 answer's object value; 0 when the value is
// no character.
char16_t viewer_answer(long value);

}  // namespace qe
