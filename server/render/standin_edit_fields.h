// Stand-in of the edit-field drawer until value fields and edit fields are
// drawn whole: a plain edit field (type 3) shows its frame and background,
// its value merged with the template in the field's font and colours,
// clipped to the field and scrolled so that the cursor shows, and, while it
// holds the keyboard focus, a block caret (thin in insert mode) that does not
// blink. No selection, composition string, web shadow, combo or spin parts.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// 1 drawn, 0 not (invisible). Flags bit 0x8000000 goes on to the text box.
// Sets h_pos and h_length (the shown part of the display text) and h_step and
// v_step (the caret's x and y, -1 without a caret).
int32_t draw_edit_field(obj_rec* obj, int32_t flags = 0);

// Where the field's text line sits, in window coordinates, with the field's
// font current: the x of its first shown character, the line's top row and
// the text rectangle inside the frame.
struct EditFieldText {
  int32_t x = 0, top = 0;
  QeRect box{};
};
EditFieldText edit_field_text_place(const obj_rec* obj);

}  // namespace qe
