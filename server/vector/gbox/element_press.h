// Operating the named elements of a graphic box with the pointer: sliders
// and push elements, with live redrawing and value reports.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct gbox_name_entry;

// True for a graphic box with a named element that has a value range and exactly two values.
bool has_button_element(const obj_rec* object);
// Reports the entry's position (h) and value (f); -89 under handle 0x2000.
// The current value.
int32_t post_element_event(obj_rec* object, const gbox_name_entry& entry);
// The press at (x, y) (screen) on the box's work area: drags the entry under
// it until the buttons are up; -1.
int32_t operate_elements(obj_rec* object, int32_t x, int32_t y);

}  // namespace qe
