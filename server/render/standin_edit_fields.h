// Stand-in of the edit-field geometry until it is worked out with the
// scroll bars: where the text line of a field sits.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// Where the field's text line sits, in window coordinates, with the field's
// font current: the x of its first shown character, the line's top row and
// the text rectangle inside the frame.
struct EditFieldText {
  int32_t x = 0, top = 0;
  QeRect box{};
};
EditFieldText edit_field_text_place(const obj_rec* obj);

}  // namespace qe
