// Text on the system clipboard: copying an edit field's or a list text's
// selection, pasting into them.
#pragma once
#include <cstdint>
#include <string>

namespace qe {

struct obj_rec;

// Pastes the clipboard's text into `object` (an edit field takes its first
// line as typed keys, a list text inserts it at its cursor); without an
// object the text goes to `text`. The number of characters, 0 when the
// clipboard holds no text.
int32_t clipboard_paste(obj_rec* object, std::u16string* text);

}  // namespace qe
