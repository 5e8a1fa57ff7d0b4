// Where an edit field's text goes, and whether the field holds a decimal
// number: shared by the field drawing and the edit session.
#pragma once
#include <cstdint>

#include "library/qe_types.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// The text rectangle of an edit field (type 3, 34 or 36), in window
// coordinates with the field's font current: *rect the field inside its frame
// and the pixel the text layout keeps from it; *x, *y where the line of
// `text` starts (its top row) with `offset` pixels scrolled off to the left.
// `flags` the text alignment. 0, or -1 without a field.
int32_t edit_field_text_rect(const obj_rec* o, const qe_wchar* text, int32_t flags, int32_t offset, int32_t* x,
                             int32_t* y, QeRect* rect);
// The same for the field's first shown character, nothing scrolled.
struct EditFieldPlace {
  int32_t x = 0, top = 0;
  QeRect box{};
};
EditFieldPlace edit_field_place(const obj_rec* o);
// Class 'd' throughout and a '.' or ',' in the template.
bool edit_field_is_decimal(const obj_rec* o);

}  // namespace qe
