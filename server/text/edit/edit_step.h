// What the editing step shares with the event procedures around it.
#pragma once
#include <cstdint>
#include <string>

namespace qe {

struct obj_rec;
struct window_rec;

// Fields the editor works on: an edit field or combo box with a value and a
// template, or a spin control.
bool editable_field(const obj_rec* f);
std::u16string field_value(const obj_rec* f);
window_rec* field_window(const obj_rec* f);
// Tells the soft keyboard on top which kind of field now has the focus
// (-46, key 1 for a numeric field).
void tell_keyboard_focus(const obj_rec* f);
// The word around the cursor, ended just after the next space; the whole
// value with the cursor at or beyond its end. As {start, end}.
void word_around(const std::u16string& value, int32_t cursor, int32_t* start, int32_t* end);

}  // namespace qe
