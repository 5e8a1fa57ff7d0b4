// Edit texts, combo boxes and spin controls: the shown part of the value with
// its selection and the input method's composition, in the field's box.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// 1 drawn, 0 not (under the edit drawing lock, in value-box state 2, for an
// invisible field, or without memory for the display text). Flags bit
// 0x8000000 goes on to the text box. h_pos follows the cursor: 4 characters
// at a time to the left, one to the right.
int32_t draw_edit_field(obj_rec* obj, int32_t flags = 0);

// The field draw_edit_field is drawing now, null none.
obj_rec*& field_being_drawn();

// Whether a registered input-method task ("ZaRAV") has both of its state
// bits 0x3 set, so that a composition string may be shown.
bool input_method_ready();

}  // namespace qe
